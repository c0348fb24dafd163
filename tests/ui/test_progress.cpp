// The progress window: shown only after its delay, the percentage as its rules give it, Cancel
// reported once per press run, the owner disabled while it exists, and the pump that handles what
// waits (worker messages included) without ever running idle processing.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/gui/dialog.h"
#include "platform/message.h"
#include "tests/support/gui/guitest.h"
#include "tests/ui/uitest.h"
#include "ui/progressdlg.h"
#include "ui/resources.h"

namespace
{

// Fixture for the tests that need a window: a visible main window owns each progress window, which
// disables it on Create and gives it back at its end. ProgressPercent above all needs no fixture,
// since it tests a plain function.
class Progress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallQuarnResources();
        owner.resize(400, 300);
        owner.show();
    }
    // The idle hook set by the pump test captures a local counter by reference. The empty hook
    // replaces it here, so that no later loop calls into a frame that is gone.
    void TearDown() override { SetIdleHook(IdleHook()); }

    QMainWindow owner;
};

TEST(ProgressPercent, Rules)
{
    // Positions past the end wrap, so 150 of 0..100 reads 50% and 199 reads 99%, but exactly 100
    // stays 100%. Fractions are cut: 1 of 3 gives 33%. An empty or reversed range, or a position
    // below the lower end, gives no text. The last row times 100 is far beyond 32 bits, so the
    // calculation needs a wider type.
    struct Case {
        int lower, upper, position;
        const char* text;
    } cases[] = {
        {0, 100, 0, "0%"},
        {0, 100, 50, "50%"},
        {0, 100, 100, "100%"},
        {0, 100, 150, "50%"},
        {0, 100, 199, "99%"},
        {0, 3, 1, "33%"},
        {10, 20, 15, "50%"},
        {0, 0, 5, ""},
        {10, 5, 7, ""},
        {0, 100, -1, ""},
        {0, 2000000000, 2000000000, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercentText(c.lower, c.upper, c.position).toStdString(), c.text)
            << c.lower << ".." << c.upper << " at " << c.position;
}

TEST_F(Progress, ShorterThanTheDelayIsNeverShown)
{
    // Kept outside the block because the window is gone when the block ends.
    bool everShown = false;
    {
        // The last argument is the delay in milliseconds. The loop below steps for 150 of the 400,
        // which leaves 250 as reserve on a slow machine.
        CProgressDlg progress("Loading project database...", true, false, 400);
        ASSERT_TRUE(progress.Create(&owner));
        progress.SetRange(0, 100);
        progress.SetStep(1);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 150) {
            progress.StepIt();
            everShown = everShown || progress.Window()->isVisible();
        }
    }
    EXPECT_FALSE(everShown);
}

TEST_F(Progress, ShownAfterTheDelayOrAtOnce)
{
    CProgressDlg later("Relinking all HTML files in the project...", true, true, 100);
    ASSERT_TRUE(later.Create(&owner));
    EXPECT_FALSE(later.Window()->isVisible());
    QElapsedTimer clock;
    clock.start();
    // Nothing but StepIt runs here, so it is what shows the window once the delay has passed. The
    // limit of 5000 ms turns a window that never shows into a failure instead of a hang.
    while (!later.Window()->isVisible() && clock.elapsed() < 5000)
        later.StepIt();
    EXPECT_TRUE(later.Window()->isVisible());
    // The clock starts after Create, when part of the 100 ms may already be used up, so slightly
    // less is accepted.
    EXPECT_GE(clock.elapsed(), 90);
    later.DestroyWindow();

    CProgressDlg now("Populating file list...", false, false, 0);
    ASSERT_TRUE(now.Create(&owner));
    EXPECT_TRUE(now.Window()->isVisible());
    // No bar and no percentage when asked for none; the caption shows.
    EXPECT_TRUE(now.Window()->GetDlgItem(IDC_PROGRESS_BAR)->isHidden());
    EXPECT_TRUE(now.Window()->GetDlgItem(IDC_PROGRESS_PERCENT)->isHidden());
    EXPECT_EQ(now.Window()->GetDlgItemText(IDC_PROGRESS_CAPTION), "Populating file list...");
}

TEST_F(Progress, PercentTextAndBar)
{
    CProgressDlg progress("Scanning the project database for files to retrieve or update...", true, true, 0);
    ASSERT_TRUE(progress.Create(&owner));
    // One step of 20 in a range of 200 is 10 per cent: four steps give position 80 and 40%, and
    // eleven more give 300, which is 150 per cent and shows as 50%.
    progress.SetRange(0, 200);
    progress.SetStep(20);
    auto* percent = progress.Window()->Item<QLabel>(IDC_PROGRESS_PERCENT);
    auto* bar = progress.Window()->Item<QProgressBar>(IDC_PROGRESS_BAR);
    ASSERT_TRUE(percent && bar);
    // The label's first text has a form of its own, with blanks around the digit, so it also tells
    // that no step has written to it yet.
    EXPECT_EQ(percent->text(), QStringLiteral(" 0 %"));
    for (int i = 0; i < 4; ++i)
        progress.StepIt();
    EXPECT_EQ(percent->text(), QStringLiteral("40%"));
    EXPECT_EQ(bar->value(), 80);
    const QImage shot = quarntest::SaveShot(progress.Window(), "ui-progress");
    EXPECT_TRUE(quarntest::HasContent(shot));
    for (int i = 0; i < 11; ++i)
        progress.StepIt();
    EXPECT_EQ(percent->text(), QStringLiteral("50%")); // 150 per cent
    EXPECT_EQ(progress.Position(), 300);

    // An empty range never changes the text.
    CProgressDlg empty("x", true, true, 0);
    ASSERT_TRUE(empty.Create(&owner));
    empty.SetRange(0, 0);
    for (int i = 0; i < 5; ++i)
        empty.StepIt();
    EXPECT_EQ(empty.Window()->Item<QLabel>(IDC_PROGRESS_PERCENT)->text(), QStringLiteral(" 0 %"));
}

TEST_F(Progress, CancelIsReportedOnce)
{
    CProgressDlg progress("x", true, false, 0);
    ASSERT_TRUE(progress.Create(&owner));
    auto* cancel = progress.Window()->Item<QPushButton>(IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(progress.CheckCancel());
    // Three clicks without a CheckCancel between them count as one request: the first call reports
    // it and takes it back, so the second returns false.
    cancel->click();
    cancel->click();
    cancel->click();
    EXPECT_TRUE(progress.Window()->isVisible()); // Cancel does not close it
    EXPECT_TRUE(progress.CheckCancel());
    EXPECT_FALSE(progress.CheckCancel());
    // Enter does nothing (OK never closes it), Esc is Cancel.
    progress.Window()->SendCommand(IDOK);
    EXPECT_TRUE(progress.Window()->isVisible());
    EXPECT_FALSE(progress.CheckCancel());
}

TEST_F(Progress, OwnerDisabledWhileItExists)
{
    {
        CProgressDlg progress("x", true, false, 0);
        ASSERT_TRUE(progress.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
        // OwnerDisabled tells whether this window did the disabling. With an owner that was
        // disabled before, it is false and the end of the window leaves the owner alone.
        EXPECT_TRUE(progress.OwnerDisabled());
        // The window of its own stays usable while its owner is disabled.
        EXPECT_TRUE(progress.Window()->isEnabled());
        EXPECT_TRUE(progress.Window()->GetDlgItem(IDCANCEL)->isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
    // An owner that was disabled already stays so.
    owner.setEnabled(false);
    {
        CProgressDlg progress("x", true, false, 0);
        ASSERT_TRUE(progress.Create(&owner));
        EXPECT_FALSE(progress.OwnerDisabled());
    }
    EXPECT_FALSE(owner.isEnabled());
    owner.setEnabled(true);
}

TEST_F(Progress, PumpHandlesMessagesButNeverIdle)
{
    int idle = 0;
    SetIdleHook([&](LONG) {
        ++idle;
        return false;
    });
    // Proves first that an ordinary loop does reach the hook. Without this the unchanged counter
    // at the end would show nothing.
    quarntest::RunLoopUntil([&] { return idle > 0; }, 2000);
    ASSERT_GT(idle, 0);
    // A worker's blocking message is answered from inside the pump.
    std::atomic<int> handled{0};
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER + 5)
            ++handled;
        return 1;
    });
    ASSERT_NE(target, 0u);
    std::atomic<LRESULT> answer{0};
    // SendMessage blocks the worker until this thread handles the message. Joining before the pump
    // has run would leave both threads waiting for each other.
    std::thread worker([&] { answer = SendMessage(target, WM_USER + 5, 0, 0); });
    // No loop runs between this copy and the progress window, so a higher count at the end can
    // come only from its pump.
    const int before = idle;
    {
        CProgressDlg progress("x", true, true, 0);
        ASSERT_TRUE(progress.Create(&owner));
        progress.SetRange(0, 1000);
        progress.SetStep(1);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 600) {
            progress.CheckCancel();
            progress.StepIt();
        }
    }
    worker.join();
    EXPECT_EQ(handled.load(), 1);
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(idle, before);
    DestroyMessageTarget(target);
}

} // namespace
