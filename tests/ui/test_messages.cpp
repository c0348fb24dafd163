// Messages to the user: the run's final message as composed, recorded for the scheduler and shown
// once per run; boxes only for a watched, unminimised window; the self-closing message window,
// its size around the text and its timer; the version text.
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <string>

#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "tests/ui/uitest.h"
#include "ui/messages.h"

namespace
{

using quarntest::UiTest;

// ShowRunMessage composes the final text from the document, records it with its error value in the
// application, and then decides whether anyone is there to see it. The tests set up that situation
// through the window's state and the start arguments, then look at three places: the recorded
// result, the boxes the base class collects, and the modal windows a driver is handed. Recording
// does not depend on showing, so a message nobody saw can still be read from the application.
class Messages : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        WriteProfileInt("Proxy", "Checked", 1);
    }

    // The window shown and active, as a user at the screen would have it.
    void Activate()
    {
        // Shown before it is activated, since a hidden window cannot be the active one. Without an
        // active window the messages would take the unwatched path.
        Frame()->show();
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(quarntest::WaitUntil([&] { return QApplication::activeWindow() == Frame(); }, 5000));
    }

    std::string Recorded() const { return app->m_lastRunResult.GetString(); }
};

TEST(TimedMessageArea, WrapsPast460Pixels)
{
    // Past 460 the width is fixed and the height grows by the whole widths it holds, plus one: 920
    // / 460 + 1 = 3 lines of 13 give 39. At 461 it is 1 + 1 = 2 lines, thus 26, and exactly 460
    // stays as it is.
    EXPECT_EQ(TimedMessageTextArea(QSize(920, 13)), QSize(460, 39));
    EXPECT_EQ(TimedMessageTextArea(QSize(461, 13)), QSize(460, 26));
    EXPECT_EQ(TimedMessageTextArea(QSize(460, 13)), QSize(460, 13));
    EXPECT_EQ(TimedMessageTextArea(QSize(120, 26)), QSize(120, 26));
}

TEST(Version, Text)
{
    EXPECT_STREQ(GetVersionString().GetString(), "Version 1.29.1981");
}

TEST_F(Messages, RunMessageComposedAndRecorded)
{
    ASSERT_TRUE(Start());
    Activate();
    CQuarnDoc* doc = app->GetDocument();
    // With append set the counts follow the text, or a fixed sentence when nothing was requested.
    // Without it the first response is told instead, if there was a request and a response was
    // captured. Status 304 has a sentence of its own in place of the server's text.
    struct Case {
        const char* name;
        bool append;
        DWORD requests;
        WORD firstStatus;
        const char* firstText;
        std::string expected;
    } cases[] = {
        {"counts", true, 12, 0, "",
         std::string("Done:") + "  12 files were requested, 9 were received, and 4 were saved to disk"},
        {"no request", true, 0, 0, "", std::string("Done:") + QuarnString(7112)},
        {"no counts, nothing captured", false, 3, 0, "", "Done:"},
        {"no counts, no request", false, 0, 404, "HTTP/1.0 404", "Done:"},
        {"304", false, 3, 304, "HTTP/1.0 304 Not Modified", std::string("Done:") + QuarnString(7227)},
        {"first response", false, 3, 404, "HTTP/1.0 404 Not Found\r\n",
         "Done:  The first response from http://127.0.0.1/x said:\r\n\r\nHTTP/1.0 404 Not Found\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // A run shows one final message. The mark is cleared for each row, or the rows after the
        // first would record nothing.
        app->m_runMessageShown = 0;
        doc->m_requestCount = c.requests;
        // These two stay the same for all rows. Together with the 12 requests of the first row
        // they give its 12, 9 and 4.
        doc->m_successCount = 9;
        doc->m_newFileCount = 4;
        doc->m_firstResponseStatus = c.firstStatus;
        doc->m_firstResponseAddr.Assign("http://127.0.0.1/x");
        doc->m_firstResponseText.Assign(c.firstText);
        ShowRunMessage("Done:", c.append, false, 1);
        EXPECT_EQ(Recorded(), c.expected);
        // The last argument of the call is kept as the run's error value, next to the text.
        EXPECT_EQ(app->m_lastRunError, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.expected);
        EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
    }
}

TEST_F(Messages, OneFinalMessagePerRun)
{
    ASSERT_TRUE(Start());
    Activate();
    ShowRunMessage("first", false, false, 1);
    // Without clearing the mark, the second call changes neither the text nor the error value: it
    // passes 0 and the 1 stays.
    ShowRunMessage("second", false, true, 0);
    EXPECT_EQ(Recorded(), "first");
    EXPECT_EQ(app->m_lastRunError, 1);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Messages, MinimisedWindowGetsNoBoxButTheResultIsKept)
{
    ASSERT_TRUE(Start());
    Frame()->showMinimized();
    // The message checks the window's state at the moment of the call, so the minimising must have
    // taken effect.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return Frame()->isMinimized(); }, 5000));
    ShowRunMessage("Project Completed:", false, true, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Recorded(), "Project Completed:");
}

TEST_F(Messages, NoDocumentAppendsNoFilesRead)
{
    // Made without Start(), so there is neither a document nor a main window. The text falls back
    // to the sentence used for a run without requests.
    app = std::make_unique<quarntest::TestApp>();
    ShowRunMessage("Project Completed:", true, false, 0);
    EXPECT_EQ(Recorded(), std::string("Project Completed:") + QuarnString(7112));
    // No window: recorded, nothing shown.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Messages, HiddenScheduledRunShowsNothing)
{
    setenv("QUARN_SHOWCMD", "0", 1);
    ASSERT_TRUE(Start({"/s9"}));
    unsetenv("QUARN_SHOWCMD");
    EXPECT_FALSE(Frame()->isVisible());
    int windows = 0;
    // Counts modal windows, so that a self-closing message would be noticed as well as a box.
    SetModalDriver([&](QDialog*) { ++windows; });
    ShowRunMessage("Project Stopped by User:", true, false, 0);
    ShowInfoMessage("an information");
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Recorded(), std::string("Project Stopped by User:") + QuarnString(7112));
}

TEST_F(Messages, AttendedInformationIsABox)
{
    ASSERT_TRUE(Start());
    Activate();
    // The tags must arrive in the box as they were given.
    ShowInfoMessage("plain <b>text</b>");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "plain <b>text</b>");
    EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(Messages, UnattendedMessagesCloseByThemselves)
{
    // This argument makes the run unattended, which turns boxes into windows that close by
    // themselves.
    ASSERT_TRUE(Start({"/e"}));
    Activate();
    // The driver copies what is needed while the window is open. Afterwards the pointer is just
    // compared with null, as the window may be gone.
    CTimedMessageDlg* shown = nullptr;
    QSize dialogSize;
    QRect textRect;
    // Starts as the opposite of what is expected, so a label that was never found cannot pass the
    // check.
    Qt::TextFormat format = Qt::RichText;
    QElapsedTimer clock;
    SetModalDriver([&](QDialog* window) {
        shown = dynamic_cast<CTimedMessageDlg*>(window);
        if (!shown)
            return;
        dialogSize = window->size();
        if (auto* label = shown->Item<QLabel>(IDC_TIMED_TEXT)) {
            textRect = label->geometry();
            format = label->textFormat();
        }
        const QImage shot = quarntest::SaveShot(window, "ui-timed-message");
        EXPECT_TRUE(quarntest::HasContent(shot));
    });
    clock.start();
    const CString text = "Project Completed:  Restarting in 1 seconds.  A text from outside stays <b>plain</b> "
                         "however long it is, and wraps onto more lines when it is wider than the window allows.";
    // Returns when the window has closed, so the clock around it measures how long the window
    // stayed. The 1 is its time in seconds.
    ShowTimedMessage(text, 1);
    const qint64 elapsed = clock.elapsed();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(boxes.empty());
    // Closed by its own timer after about a second.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 8000);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(textRect.topLeft(), QPoint(60, 20));
    EXPECT_LE(textRect.width(), 460);
    // The text begins at 60, 20, so the added 80 and 60 leave 20 to its right and 40 below. A text
    // 460 wide gives a window 540 wide.
    EXPECT_EQ(dialogSize, QSize(textRect.width() + 80, textRect.height() + 60));

    // An information message while unattended is the timed form too.
    Activate();
    shown = nullptr;
    SetModalDriver([&](QDialog* window) {
        shown = dynamic_cast<CTimedMessageDlg*>(window);
        if (shown)
            shown->EndDialog(0); // as Esc would
    });
    ShowInfoMessage("an information");
    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Messages, TimedMessageNeedsAWatchedWindow)
{
    ASSERT_TRUE(Start({"/e"}));
    int windows = 0;
    SetModalDriver([&](QDialog*) { ++windows; });
    Frame()->showMinimized();
    ASSERT_TRUE(quarntest::WaitUntil([&] { return Frame()->isMinimized(); }, 5000));
    // Minimised and then hidden: either state alone is enough to keep the window from opening.
    ShowTimedMessage("nobody sees this", 1);
    Frame()->hide();
    ShowTimedMessage("nobody sees this either", 1);
    EXPECT_EQ(windows, 0);
}

TEST_F(Messages, StatusText)
{
    ASSERT_TRUE(Start());
    SetStatusText("Project saved...");
    // Checked without a refresh in between, as a text set this way goes to the pane at once.
    EXPECT_EQ(Frame()->GetPaneText(0), QStringLiteral("Project saved..."));
    SetStatusTextF("Parsing HTML files (%i) ...", 3);
    EXPECT_EQ(Frame()->GetPaneText(0), QStringLiteral("Parsing HTML files (3) ..."));
}

} // namespace
