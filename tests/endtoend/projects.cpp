/*
 * Builds, changes and reads back project files through CQuarnDoc, and composes wizard scripts as
 * plain text. Each project function works on a document of its own, so the file at path is all
 * they share and a change lasts only once OnSaveDocument has succeeded. The script functions run
 * nothing themselves.
 */
#include "tests/endtoend/projects.h"

#include "platform/gui/propsheet.h"
#include "project/projectversion.h"
#include "project/quarndoc.h"
#include "project/startaddrdata.h"
#include "project/stringtable.h"
#include "ui/propids.h"
#include "ui/wizard.h"

namespace e2etest
{

bool MakeProject(const std::string& path, const std::string& address)
{
    CQuarnDoc doc;
    CStartAddrData start;
    start.m_address = address.c_str();
    start.m_depth = 50;
    if (doc.AddStartingAddress(start) < 0)
        return false;
    doc.m_settings.SetNumber(PS_SERVER_WAIT, 0);
    return doc.OnSaveDocument(path.c_str());
}

bool LinkUnretrievedToInternet(const std::string& path)
{
    CQuarnDoc doc;
    if (!doc.OnOpenDocument(path.c_str()))
        return false;
    doc.m_settings.SetNumber(PS_UNRETRIEVED_LINKS, 1);
    return doc.OnSaveDocument(path.c_str());
}

int ProjectRecordCount(const std::string& path)
{
    CQuarnDoc doc;
    return doc.OnOpenDocument(path.c_str()) ? doc.m_db.GetRecordCount() : -1;
}

bool ProjectStart(const std::string& path, std::string& address, int& depth)
{
    CQuarnDoc doc;
    // The count is checked before entry 0 is read; on false, address and depth keep the caller's
    // values.
    if (!doc.OnOpenDocument(path.c_str()) || doc.m_db.StartAddrs().GetCount() < 1)
        return false;
    address = StartAddrDataOf(doc.m_db, 0).m_address.GetString();
    depth = doc.m_db.StartAddrs()[0].GetDepth();
    return true;
}

namespace
{

std::string Id(unsigned id)
{
    return std::to_string(id);
}

} // namespace

std::string WizardScript(const std::string& address, int depth, const std::string& path)
{
    const std::string next = "click " + Id(ID_WIZNEXT) + "\n";
    // A page line precedes the steps for its controls, because the scripted user searches the page
    // it last waited for. Values go in unescaped, so a line break in address or path would begin
    // another step.
    return "page " + Id(IDD_WIZ_STEP1) + "\nclick " + Id(IDC_WIZ_KIND + WIZ_BROWSABLE_COPY) + "\n" + next + "page " +
           Id(IDD_WIZ_STEP2) + "\ntext " + Id(IDC_WIZ_ADDRESS) + " " + address + "\ntext " + Id(IDC_WIZ_DEPTH) + " " +
           std::to_string(depth) + "\n" + next + "page " + Id(IDD_WIZ_STEP3) + "\n" + next + "page " +
           Id(IDD_WIZ_STEP4) + "\nclick " + Id(ID_WIZFINISH) + "\nsave " + path + "\n";
}

std::string WizardCancelScript()
{
    return "page " + Id(IDD_WIZ_STEP1) + "\nclick " + Id(IDCANCEL) + "\n";
}

unsigned WizardStepTemplate(int step)
{
    const unsigned steps[] = {IDD_WIZ_STEP1, IDD_WIZ_STEP2, IDD_WIZ_STEP3, IDD_WIZ_STEP4};
    // Steps count from 1: step 4 reads steps[3], while 0 or 5 gives 0.
    return step >= 1 && step <= 4 ? steps[step - 1] : 0;
}

std::string MainProgramText(unsigned id)
{
    return QuarnString(id);
}

std::string DamagedProjectBytes()
{
    std::string bytes;
    // Lowest byte first on any host: 0x01020304 would become 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((PROJECT_FILE_VERSION >> (8 * i)) & 0xFF);
    return bytes + std::string(100, '\x01');
}

} // namespace e2etest
