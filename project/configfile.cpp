// Configuration files: a project's settings record without its database, written and read in
// the record's own archive form.
#include <cerrno>
#include <cstdlib>

#include "platform/archive.h"
#include "platform/fileops.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"

namespace
{

// The values that belong to the project, not to its configuration.
const SettingField* const g_projectOwnFields[] = {
    &PS_LAST_START, &PS_PAGES_READ,        &PS_FILES_RETRIEVED,    &PS_BYTES_RECEIVED,
    &PS_AUTOSAVE,   &PS_AUTOSAVE_INTERVAL, &PS_SHORT_NAME_COUNTER,
};

} // namespace

void CQuarnDoc::SaveConfiguration(const CProjectSettings& settings, const char* path)
{
    CProjectSettings copy = settings;
    CMemFile mem(4096);
    {
        CArchive ar(&mem, CArchive::store, 4096);
        copy.Serialize(ar);
        ar.Close();
    }
    size_t size = static_cast<size_t>(mem.GetLength());
    BYTE* bytes = mem.Detach();
    // Owner only, like the project files it comes from: the record names the user's sites, folders
    // and keywords.
    bool ok = fileops::WriteFileAtomic(path, bytes, size, 0600);
    int err = errno;
    std::free(bytes);
    if (!ok)
        throw CFileException(CFileException::OsErrorToCause(err), err, path);
}

void CQuarnDoc::LoadConfiguration(const char* path)
{
    CFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
    // Read into a copy: a short or foreign file must leave the project's settings as they were.
    CProjectSettings loaded;
    {
        CArchive ar(&file, CArchive::load, 4096);
        if (!loaded.Serialize(ar))
            throw CArchiveException(CArchiveException::endOfFile, path);
        if (ar.GetBytesLeft() != 0)
            throw CArchiveException(CArchiveException::badSchema, path);
        ar.Abort();
    }
    for (const SettingField* f : g_projectOwnFields)
        loaded.SetNumber(*f, m_settings.GetNumber(*f));
    m_settings = loaded;
}

void CQuarnDoc::OnSaveProjectConfiguration()
{
    CString filter = QuarnString(IDS_CONFIG_FILTER);
    filter += " (*.cfg)|*.cfg||";
    CString path;
    if (!m_host || !m_host->AskFileName(true, QuarnString(IDS_CONFIG_SAVE_TITLE), filter, "cfg", path))
        return;
    try {
        SaveConfiguration(m_settings, path);
    } catch (const CException& e) {
        m_host->ReportException(e);
    }
}

void CQuarnDoc::OnLoadProjectConfiguration()
{
    if (IsRunning() || !m_host)
        return;
    if (!m_host->AskOkCancel(QuarnString(IDS_CONFIG_LOAD_WARNING)))
        return;
    CString filter = QuarnString(IDS_CONFIG_FILTER);
    filter += "(*.cfg)|*.cfg|";
    filter += QuarnString(IDS_ALL_FILES);
    filter += "(*.*)|*.*||";
    CString path;
    if (!m_host->AskFileName(false, QuarnString(IDS_CONFIG_LOAD_TITLE), filter, "cfg", path))
        return;
    try {
        LoadConfiguration(path);
    } catch (const CException& e) {
        m_host->ReportException(e);
    }
}
