// Support for the tests of the Project Properties sheet, the category editor and the wizard: the
// program's resources, message boxes answered and recorded, a document with a project folder, and
// controls found by (page, id).
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/popupmenu.h"
#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"
#include "tests/support/gui/guitest.h"
#include "tests/support/testenv.h"
#include "ui/resources.h"

namespace quarntest
{

struct ShownMessage {
    std::string text;
    unsigned type;
};

class PropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallQuarnResources();
        SetMessageBoxHook([this](const QString& text, unsigned type) {
            messages.push_back({text.toStdString(), type});
            return answer;
        });
        fake.doc.SetPathName(dir.File("site.kvd").c_str());
        fake.doc.SetTitleString("site.kvd");
        folder = dir.File("site/");
    }
    void TearDown() override
    {
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
        SetPopupMenuHook(PopupMenuHook());
    }

    CQuarnDoc& Doc() { return fake.doc; }
    // A record of the address with the content type (1 a page) and status, with a local-file
    // number.
    int AddRecord(const std::string& address, WORD type = 1, WORD status = 200)
    {
        CUrl url(address.c_str(), theDefaultUrl, false);
        const int i = Doc().m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr);
        if (i < 0)
            std::abort();
        Rec(i).SetTypeNumber(type);
        Rec(i).SetStatus(status);
        Doc().AssignLocalFileNumber(Rec(i));
        return i;
    }
    CAddrRec& Rec(int i)
    {
        CAddrRec* r = Doc().m_db.GetRecord(i);
        if (!r)
            std::abort();
        return *r;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownMessage& m : messages)
            texts.push_back(m.text);
        return texts;
    }

    TempDir dir;
    std::string folder;
    docfake::FakeDoc fake;
    std::vector<ShownMessage> messages;
    int answer = IDOK;
};

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

inline QAbstractButton* Button(QWidget* page, uint32_t id)
{
    return Control<QAbstractButton>(page, id);
}
inline QLineEdit* Edit(QWidget* page, uint32_t id)
{
    return Control<QLineEdit>(page, id);
}
inline QPlainTextEdit* Lines(QWidget* page, uint32_t id)
{
    return Control<QPlainTextEdit>(page, id);
}

} // namespace quarntest
