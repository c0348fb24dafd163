// A project for the tests of the starting-address and selection commands: a document with a path
// in a temporary folder, wired to recording stand-ins for the host (with a scripted Starting
// Address Properties dialog), the tree, the file list and the clipboard, and helpers that build a
// database by hand.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/url.h"
#include "platform/fileops.h"
#include "project/quarndoc.h"
#include "project/startaddrdata.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

namespace starttest
{

struct StartHost : docfake::FakeHost {
    // The dialog: what it was preset with, and what the user does (null: Cancel).
    struct Shown {
        CStartAddrData data;
        bool editable;
    };
    std::vector<Shown> dialogs;
    std::function<bool(CStartAddrData&)> user;
    std::vector<std::string> plainQuestions, yesNoQuestions;
    bool answerYes = true;
    bool relinkRequested = false;
    int closes = 0;

    bool EditStartAddress(CStartAddrData& data, bool editable) override
    {
        dialogs.push_back({data, editable});
        return user && user(data);
    }
    bool AskOkCancelPlain(const CString& text) override
    {
        plainQuestions.emplace_back(text.GetString());
        return answerOk;
    }
    bool AskYesNo(const CString& text) override
    {
        yesNoQuestions.emplace_back(text.GetString());
        return answerYes;
    }
    bool IsRelinkRequested() override { return relinkRequested; }
    void PostClose() override { ++closes; }
};

struct StartTree : docfake::FakeTree {
    int redraws = 0;
    std::vector<std::pair<int, int>> images;
    void Redraw() override { ++redraws; }
    bool SetAddressImage(int index, int image) override
    {
        images.emplace_back(index, image);
        return true;
    }
    int Parent(int index) const
    {
        const Item* item = Find(index);
        return item ? item->parent : -2;
    }
};

struct StartList : docfake::FakeFileList {
    struct Fill {
        int index;
        bool open, onlyNew;
    };
    std::vector<int> removed;
    std::vector<Fill> fills;
    std::vector<std::pair<int, int>> images;
    void RemoveAddress(int index) override { removed.push_back(index); }
    void FillFolder(int index, bool open, bool onlyNew) override { fills.push_back({index, open, onlyNew}); }
    bool SetAddressImage(int index, int image) override
    {
        images.emplace_back(index, image);
        return true;
    }
};

struct FakeClipboard : CDocClipboard {
    CBuf text, block;
    bool hasText = false;
    bool writable = true;
    int puts = 0;
    bool Put(const CBuf& t, const CBuf& b) override
    {
        ++puts;
        if (!writable)
            return false;
        text = t, block = b, hasText = true;
        return true;
    }
    bool HasText() override { return hasText; }
    bool Get(CBuf& t, CBuf& b) override
    {
        if (!hasText)
            return false;
        t = text, b = block;
        return true;
    }
    std::string Text() const { return std::string(text.GetData(), static_cast<size_t>(text.GetLength())); }
    std::string Block() const { return std::string(block.GetData(), static_cast<size_t>(block.GetLength())); }
};

struct StartDoc {
    quarntest::TempDir dir{"quarn-starts"};
    StartHost host;
    StartTree tree;
    StartList list;
    FakeClipboard clipboard;
    CQuarnDoc doc;

    StartDoc()
    {
        doc.SetHost(&host);
        doc.SetTree(&tree);
        doc.SetFileList(&list);
        doc.SetClipboard(&clipboard);
        doc.SetPathName((dir.Path() + "/site.kvd").c_str());
    }
    std::string Folder() const { return dir.Path() + "/site/"; }

    // Adds an address below referrer (ADDR_NONE: a root without a starting address) with a
    // status, content type and link kind.
    int Add(const char* text, int referrer, WORD status = 200, WORD type = 1, BYTE kind = 1)
    {
        CUrl url(text, theDefaultUrl, false);
        bool isNew = false;
        const int index = doc.m_db.Add(url, kind, static_cast<WORD>(referrer), &isNew);
        EXPECT_GE(index, 0) << text;
        if (index >= 0) {
            doc.m_db.GetRecord(index)->SetStatus(status);
            doc.m_db.GetRecord(index)->SetTypeNumber(type);
        }
        return index;
    }
    // A root with its starting address.
    int AddRoot(const char* text, BYTE boundary = 1, const char* title = "", const char* password = "")
    {
        const int index = Add(text, ADDR_NONE);
        doc.m_db.StartAddrs().Add(CStartAddr(0, boundary, "user", password, title, 4, 1, static_cast<DWORD>(index)));
        return index;
    }
    // Gives the record a local-file number and stores a file at its path; returns the path.
    std::string Store(int index, const std::string& body)
    {
        CActiveAddrDb active(doc.m_db);
        CAddrRec& rec = Rec(index);
        doc.AssignLocalFileNumber(rec);
        const std::string path(rec.GetLocalPath().GetText());
        fileops::MakeFolderPath(path.substr(0, path.rfind('/')).c_str());
        EXPECT_TRUE(quarntest::WriteFile(path, body)) << path;
        return path;
    }
    // Puts every record that belongs there into the tree, as loading does.
    void ShowAll()
    {
        CActiveAddrDb active(doc.m_db);
        for (int i = 0; i < doc.m_db.GetRecordCount(); ++i)
            doc.ShowInTree(Rec(i), false, false);
    }
    CAddrRec& Rec(int i) { return *doc.m_db.GetRecord(i); }
    int Find(const char* text)
    {
        CUrl url(text, theDefaultUrl, false);
        return doc.m_db.Find(url);
    }
    CGrowArray<CStartAddr>& Starts() { return doc.m_db.StartAddrs(); }
};

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

} // namespace starttest
