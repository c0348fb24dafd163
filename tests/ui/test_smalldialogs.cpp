// The small dialogs through the program's commands, driven by control id: About (the picture
// with the version drawn over it), Technical Support (the version, this system's facts, the
// support page and mail address and the messages when no program opens them) and Free Space
// Limit (a text that is no integer refused, the value taken and applied to the run's check).
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/gui/desktop.h"
#include "platform/profile.h"
#include "project/quarndoc.h"
#include "tests/ui/uitest.h"
#include "ui/aboutpicture.h"
#include "ui/dialogres.h"
#include "ui/smalldlgs.h"

namespace
{

using quarntest::Control;
using quarntest::SaveShot;

// A desktop that records the addresses it is asked to open and answers as told.
struct RecordingDesktop : CDesktop {
    std::vector<std::string> opened;
    bool opens = true;
    RecordingDesktop() { SetDesktop(this); }
    ~RecordingDesktop() override { SetDesktop(nullptr); }
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return opens;
    }
};

class SmallDialogs : public quarntest::UiTest
{
protected:
    // Runs the command; the driver gets each modal window it opens.
    void RunCommand(uint32_t id, const std::function<void(CDialog*)>& drive)
    {
        int driven = 0;
        SetModalDriver([&](QDialog* window) {
            ++driven;
            auto* dialog = dynamic_cast<CDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            drive(dialog);
            if (window->isVisible())
                window->reject();
        });
        Frame()->ExecuteCommand(id);
        SetModalDriver(ModalDriver());
        EXPECT_EQ(driven, 1);
    }
    static void Click(CDialog* dialog, uint32_t id)
    {
        if (auto* button = Control<QPushButton>(dialog, id))
            button->click();
    }
    static void Type(CDialog* dialog, uint32_t id, const char* text)
    {
        if (auto* edit = Control<QLineEdit>(dialog, id))
            edit->setText(QString::fromUtf8(text));
    }
};

TEST_F(SmallDialogs, AboutPaintsThePictureAndTheVersionOverIt)
{
    ASSERT_TRUE(Start());
    bool closed = false;
    RunCommand(ID_APP_ABOUT, [&](CDialog* dialog) {
        auto* about = dynamic_cast<CAboutDlg*>(dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->TemplateId(), IDD_ABOUTBOX);
        EXPECT_TRUE(about->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(about->size(), QSize(420, 236));
        EXPECT_TRUE(about->Palette().IsAttached());
        EXPECT_EQ(about->Palette().Entries().size(), 256u);
        QPushButton* ok = Control<QPushButton>(about, IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), QStringLiteral("ok"));
        EXPECT_TRUE(about->rect().contains(ok->geometry()));

        const QImage shot = SaveShot(about, "about");
        const std::vector<BYTE>& dib = AboutBitmap();
        const QImage picture = DibToImage(dib.data(), dib.size());
        // The picture as it is, away from the version and the button.
        for (int y = 0; y < 60; y += 3)
            for (int x = 0; x < 420; x += 7)
                ASSERT_EQ(shot.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        // The version in white where the picture has no white.
        const QRect text(CAboutDlg::VERSION_X, CAboutDlg::VERSION_Y, 120, 16);
        int white = 0, whiteBefore = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x) {
                white += shot.pixel(x, y) == qRgb(255, 255, 255);
                whiteBefore += picture.pixel(x, y) == qRgb(255, 255, 255);
            }
        EXPECT_EQ(whiteBefore, 0);
        EXPECT_GT(white, 20);
        ok->click();
        closed = !about->isVisible();
    });
    EXPECT_TRUE(closed);
}

TEST_F(SmallDialogs, TechnicalSupportShowsTheVersionAndThisSystem)
{
    ASSERT_TRUE(Start());
    RecordingDesktop desktop;
    RunCommand(ID_TECHNICAL_SUPPORT, [&](CDialog* dialog) {
        EXPECT_EQ(dialog->TemplateId(), IDD_TECH_SUPPORT);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Technical Support"));
        QLineEdit* version = Control<QLineEdit>(dialog, IDC_SUPPORT_VERSION);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("Version 1.29.1981"));
        EXPECT_TRUE(version->isReadOnly());
        QLabel* system = Control<QLabel>(dialog, IDC_SUPPORT_SYSTEM);
        ASSERT_NE(system, nullptr);
        EXPECT_TRUE(system->text().contains(QSysInfo::kernelType())) << system->text().toStdString();
        EXPECT_TRUE(system->text().contains(QSysInfo::kernelVersion()));
        EXPECT_TRUE(system->text().contains(QString::fromLatin1(qVersion())));
        SaveShot(dialog, "technical-support");

        Click(dialog, IDC_SUPPORT_WEB);
        Click(dialog, IDC_SUPPORT_MAIL);
        EXPECT_TRUE(boxes.empty());
        desktop.opens = false;
        Click(dialog, IDC_SUPPORT_WEB);
        Click(dialog, IDC_SUPPORT_MAIL);
        EXPECT_TRUE(dialog->isVisible());
        Click(dialog, IDOK);
        EXPECT_FALSE(dialog->isVisible());
    });
    const std::string web = QUARN_SUPPORT_WEB, mail = std::string("mailto:") + QUARN_SUPPORT_MAIL;
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{web, mail, web, mail}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Tarnwick Quarn cannot find your browser, or cannot open it at this time.  Try opening "
                             "it directly from your desktop's menu, and then enter this address--\n\n" +
                                 web);
    EXPECT_EQ(boxes[1].text, "Tarnwick Quarn cannot find your mail program, or cannot open it to send mail at this "
                             "time.  Try opening it directly from your desktop's menu, and then mail us at " +
                                 std::string(QUARN_SUPPORT_MAIL) + ".");
}

TEST_F(SmallDialogs, TheDesktopWithoutABrowserGetsTheMessage)
{
    // The offscreen desktop opens nothing: the real path ends in the message. (On a desktop with a
    // browser the address would really open.)
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform";
    ASSERT_TRUE(Start());
    RunCommand(ID_TECHNICAL_SUPPORT, [&](CDialog* dialog) { Click(dialog, IDC_SUPPORT_WEB); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.find("Tarnwick Quarn cannot find your browser"), 0u);
}

TEST_F(SmallDialogs, FreeSpaceLimitTakesAnIntegerForTheRunsCheck)
{
    quarntest::TempDir dir("quarn-free-space");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_freeSpaceMB, 24);
    RunCommand(ID_FREE_SPACE_LIMIT, [&](CDialog* dialog) {
        EXPECT_EQ(dialog->TemplateId(), IDD_FREE_SPACE);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Free Space Limit"));
        QLineEdit* edit = Control<QLineEdit>(dialog, IDC_FREE_SPACE_MB);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("24"));
        SaveShot(dialog, "free-space-limit");
        Type(dialog, IDC_FREE_SPACE_MB, "abc");
        Click(dialog, IDOK);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Please enter an integer.");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->LastFailedId(), IDC_FREE_SPACE_MB);
        Type(dialog, IDC_FREE_SPACE_MB, " 2000000000 ");
        Click(dialog, IDOK);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(app->m_freeSpaceMB, 2000000000);

    // The run asks its host for the limit: no disk has two thousand terabytes free.
    CQuarnDoc* doc = app->GetDocument();
    doc->SetPathName((dir.Path() + "/site.kvd").c_str());
    ASSERT_EQ(::mkdir((dir.Path() + "/site").c_str(), 0700), 0);
    CDocHost* host = Frame();
    EXPECT_EQ(host->GetFreeSpaceMB(), 2000000000);
    EXPECT_TRUE(doc->IsFreeSpaceShort(host->GetFreeSpaceMB()));

    // Cancel keeps the value; zero turns the check off.
    RunCommand(ID_FREE_SPACE_LIMIT, [&](CDialog* dialog) {
        Type(dialog, IDC_FREE_SPACE_MB, "7");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(app->m_freeSpaceMB, 2000000000);
    RunCommand(ID_FREE_SPACE_LIMIT, [&](CDialog* dialog) {
        Type(dialog, IDC_FREE_SPACE_MB, "0");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(host->GetFreeSpaceMB(), 0);
    EXPECT_FALSE(doc->IsFreeSpaceShort(host->GetFreeSpaceMB()));
    RunCommand(ID_FREE_SPACE_LIMIT, [&](CDialog* dialog) {
        Type(dialog, IDC_FREE_SPACE_MB, "1");
        Click(dialog, IDOK);
    });
    EXPECT_FALSE(doc->IsFreeSpaceShort(host->GetFreeSpaceMB()));
    // The profile gets it at exit.
    Finish();
    EXPECT_EQ(GetProfileInt("User", "FreeSpace", 99), 1u);
}

} // namespace
