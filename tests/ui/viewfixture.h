// Support for the tests of the address tree, the file list and the shell: a project document
// over a database built by the test, glued to a real tree and file list (with a recording host
// for its progress windows), and a desktop that records what it is asked instead of starting
// programs.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "platform/gui/desktop.h"
#include "platform/gui/msgbox.h"
#include "project/quarndoc.h"
#include "project/startaddr.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"
#include "ui/filelist.h"
#include "ui/filerows.h"
#include "ui/pagetree.h"
#include "ui/resources.h"

namespace viewtest
{

// What the desktop was asked, in order, as "call argument".
class FakeDesktop : public CDesktop
{
public:
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> runs; // argument vectors of Run
    std::vector<std::string> runFolders;
    bool answer = true;                        // what the calls answer
    int runError = 0;                          // what Run answers
    std::map<std::string, CDesktopEntry> apps; // by extension with its dot

    FakeDesktop() { SetDesktop(this); }
    ~FakeDesktop() override { SetDesktop(nullptr); }

    bool OpenFile(const std::string& path) override { return Record("OpenFile " + path); }
    bool OpenUrl(const std::string& url) override { return Record("OpenUrl " + url); }
    bool OpenFileWith(const std::string& path) override { return Record("OpenFileWith " + path); }
    bool ShowProperties(const std::string& path) override { return Record("ShowProperties " + path); }
    bool ShowFolder(const std::string& path) override { return Record("ShowFolder " + path); }
    int Run(const std::vector<std::string>& argv, const std::string& folder) override
    {
        runs.push_back(argv);
        runFolders.push_back(folder);
        return runError;
    }
    bool DefaultApplicationFor(const std::string& fileName, CDesktopEntry& entry) override
    {
        const size_t dot = fileName.rfind('.');
        auto it = apps.find(dot == std::string::npos ? std::string() : fileName.substr(dot));
        if (it == apps.end())
            return false;
        entry = it->second;
        return true;
    }

private:
    bool Record(const std::string& call)
    {
        calls.push_back(call);
        return answer;
    }
};

// A desktop entry with actions (id, name, exec).
inline CDesktopEntry App(const std::string& name, const std::string& exec,
                         const std::vector<CDesktopAction>& actions = {})
{
    CDesktopEntry e;
    e.id = name + ".desktop";
    e.name = name;
    e.exec = exec;
    e.actions = actions;
    return e;
}

// Message boxes answered and recorded.
struct Boxes {
    std::vector<std::pair<std::string, unsigned>> shown;
    int answer = IDNO;
    Boxes()
    {
        SetMessageBoxHook([this](const QString& text, unsigned type) {
            shown.emplace_back(text.toStdString(), type);
            return answer;
        });
    }
    ~Boxes() { SetMessageBoxHook(MessageBoxHook()); }
};

// The program's resources, in place before any view is made.
struct InstalledResources {
    InstalledResources() { InstallQuarnResources(); }
};

// A document with its database, glued to a tree and a file list of their own.
struct Views : InstalledResources {
    docfake::FakeHost host;
    CQuarnDoc doc;
    CPageTree tree;
    CFileList list;
    Views()
    {
        ResetFileSortDirections();
        doc.SetHost(&host);
        doc.SetTree(&tree);
        doc.SetFileList(&list);
        list.SetReportView(true);
    }
    ~Views()
    {
        doc.SetTree(nullptr);
        doc.SetFileList(nullptr);
    }
    // Adds an address with its status, content type and link kind.
    int Add(const std::string& text, int referrer, WORD status = 200, WORD type = 1, BYTE kind = 1)
    {
        CUrl url(text.c_str(), theDefaultUrl, false);
        bool isNew = false;
        const int index = doc.m_db.Add(url, kind, static_cast<WORD>(referrer), &isNew);
        EXPECT_GE(index, 0) << text;
        if (index >= 0) {
            Rec(index).SetStatus(status);
            Rec(index).SetTypeNumber(type);
        }
        return index;
    }
    void AddStart(int index, const char* title = "", BYTE boundary = 0)
    {
        doc.m_db.StartAddrs().Add(CStartAddr(0, boundary, "", "", title, 3, 0, static_cast<DWORD>(index)));
    }
    CAddrRec& Rec(int i) { return *doc.m_db.GetRecord(i); }
    // Every record into the tree, as loading does.
    void ShowAll()
    {
        for (int i = 0; i < doc.m_db.GetRecordCount(); ++i)
            doc.ShowInTree(Rec(i), false, false);
    }
    std::vector<int> Rows() const
    {
        std::vector<int> out;
        for (int i = 0; i < list.GetRowCount(); ++i)
            out.push_back(static_cast<int>(list.GetRowData(i)));
        return out;
    }
    std::vector<int> Children(int index) const
    {
        std::vector<int> out;
        for (HTREEITEM c = tree.GetChildItem(index < 0 ? nullptr : tree.FindAddressItem(index)); c;
             c = tree.GetNextSiblingItem(c))
            out.push_back(static_cast<int>(tree.GetItemData(c)));
        return out;
    }
};

} // namespace viewtest
