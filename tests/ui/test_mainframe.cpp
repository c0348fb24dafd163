// The main window: its bars, panes and splitter as created; the connection states as the
// ThreadBar and the status bar show them (a table of texts and images, also sent from a worker
// thread); placement and layout kept in the profile; the tray, where there is one; dropped
// project files; the view commands and the commands nobody handles.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>
#include <thread>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "platform/gui/desktop.h"
#include "platform/gui/splitter.h"
#include "platform/gui/toolbar.h"
#include "platform/profile.h"
#include "project/quarndoc.h"
#include "tests/ui/uitest.h"
#include "ui/filelist.h"

namespace
{

using quarntest::UiTest;

// Each test writes the profile values it needs, calls Start() to build the program and its main
// window, acts on the frame or the document, and reads back what the bars and panes show. States
// handed to OnConnState are kept per slot first and reach the screen with RefreshFromWorkers, so a
// check of button images or pane texts needs that call in between. Finish() closes the program and
// writes its settings back, which lets a test start it again and see what was kept.
class MainWindow : public UiTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the profile key is chosen before the write, so that the
        // value lands under this key.
        UiTest::SetUp();
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        WriteProfileInt("Proxy", "Checked", 1);
    }

    // A connection as a worker has it, never started.
    std::unique_ptr<CConnection> Connection(const char* address, int slot)
    {
        // The slot goes into the request and again into the connection itself. It counts from 0,
        // while the texts on the screen count from 1.
        CConnectionRequest request;
        request.url = CUrl(address, theDefaultUrl, false);
        request.slot = slot;
        auto conn = std::make_unique<CConnection>(request, CProxySettings(), &theConnectionManager);
        conn->m_slot = slot;
        return conn;
    }
};

TEST_F(MainWindow, BarsPanesAndSplitterAsCreated)
{
    // Stored before Start(), because the splitter takes its width from the profile while the
    // window is created. 240 lies within the limits and comes through unchanged.
    WriteProfileInt("Settings", "Splitter", 240);
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame->ToolBar(), nullptr);
    EXPECT_EQ(frame->ToolBar()->windowTitle(), QStringLiteral("Toolbar"));
    CToolBar* threads = frame->ThreadBar();
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->windowTitle(), QStringLiteral("Thread Bar"));
    ASSERT_EQ(threads->GetButtonCount(), 10);
    for (int i = 0; i < 10; ++i) {
        // Button ids run in slot order: slot 0 is 32900 and slot 9 is 32909. Image 0 is the idle
        // picture.
        EXPECT_EQ(threads->GetItemID(i), 32900u + i);
        EXPECT_EQ(threads->GetButtonImage(i), 0);
        EXPECT_EQ(frame->SlotText(i), "Idle");
    }
    // Docked on the tool bar's row, to its right.
    EXPECT_EQ(frame->toolBarArea(threads), Qt::TopToolBarArea);
    EXPECT_FALSE(frame->toolBarBreak(threads));
    EXPECT_EQ(frame->Panes().GetCount(), 5);
    // At least the 90 pixels, and the widest count fits.
    for (int i = 1; i < 5; ++i) {
        // Pane 0 is left out here: it is the message pane. The other four are measured with their
        // own font, so the check holds whatever font the desktop gives.
        QLabel* pane = frame->Panes().Pane(i);
        EXPECT_GE(pane->width(), 90);
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(QStringLiteral("888888888 bytes/sec")), pane->width());
    }
    EXPECT_EQ(frame->GetPaneText(1), QStringLiteral("Idle"));
    EXPECT_EQ(frame->Splitter()->GetColumnWidth(0), 240);
    EXPECT_TRUE(frame->IsPulseTimerSet());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Untitled - Tarnwick Quarn"));
    frame->show();
    quarntest::WaitUntil([&] { return frame->isVisible(); }, 2000);
    // Measured a second time because showing the window lays it out anew, and that must not move
    // the splitter.
    EXPECT_EQ(frame->Splitter()->GetColumnWidth(0), 240);
    const QImage shot = quarntest::SaveShot(frame, "ui-main-before-run");
    EXPECT_TRUE(quarntest::HasContent(shot));
}

TEST_F(MainWindow, SplitterWidthClamped)
{
    // Pairs of stored and shown width. 40 is raised to 100 and 900 is cut to 550, while the limits
    // themselves pass unchanged.
    const std::pair<int, int> cases[] = {{40, 100}, {900, 550}, {100, 100}, {550, 550}};
    for (const auto& [stored, shown] : cases) {
        WriteProfileInt("Settings", "Splitter", static_cast<uint32_t>(stored));
        ASSERT_TRUE(Start());
        EXPECT_EQ(Frame()->Splitter()->GetColumnWidth(0), shown) << stored;
        // Closing writes the width in use, not the one read: after a start with 900 the profile
        // holds 550.
        Finish();
        EXPECT_EQ(GetProfileInt("Settings", "Splitter", 0), static_cast<uint32_t>(shown));
    }
    // Deleted after the loop, since each Finish() stores the value again. With no value at all the
    // width is 200, which differs from both limits.
    RegStoreDeleteValue(HKEY_CURRENT_USER, ProfileSectionKey("Settings"), "Splitter");
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->Splitter()->GetColumnWidth(0), 200);
}

TEST_F(MainWindow, ConnectionStatesAsTheThreadBarShowsThem)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CQuarnDoc* doc = app->GetDocument();
    // One row is one state of a connection with the text and image it must give. Without an
    // announced length the image stays 3 and the text has no percentage. With one, the image steps
    // up by quarters from 4: 100 of 1000 bytes gives 4, 500 gives 6, 750 gives 7, and 1000 or even
    // 1500 stay at 7, though the text then says 150%.
    struct Case {
        const char* name;
        const char* address;
        int state;
        bool modified, probe, waiting;
        DWORD expected, received;
        const char* text;
        int image;
    } cases[] = {
        {"connecting", "http://127.0.0.1/a/b.html", CONN_CONNECTING, false, false, false, 0, 0,
         "Connecting to 127.0.0.1", 1},
        {"first response", "http://site.example/", CONN_CONNECTING, false, false, true, 0, 0,
         "Establishing connection via site.example; please wait...", 1},
        {"requesting", "http://h/dir/page.htm", CONN_REQUESTING, false, false, false, 0, 0, "Requesting page.htm", 2},
        {"no file name", "http://h/dir/", CONN_REQUESTING, false, false, false, 0, 0, "Requesting index.htm", 2},
        {"checking", "http://h/x.gif", CONN_REQUESTING, true, false, false, 0, 0, "Checking x.gif", 2},
        {"pinging", "http://h/map.cgi", CONN_RECEIVING, false, true, false, 0, 0, "Pinging map.cgi", 3},
        {"receiving", "http://h/x.gif", CONN_RECEIVING, false, false, false, 0, 0, "Receiving x.gif", 3},
        {"progress, no length", "http://h/x.gif", CONN_PROGRESS, false, false, false, 0, 5000,
         "Receiving x.gif: 5000 bytes", 3},
        {"updating, no length", "http://h/x.gif", CONN_PROGRESS, true, false, false, 0, 5000,
         "Updating x.gif: 5000 bytes", 3},
        {"first quarter", "http://h/big.zip", CONN_PROGRESS, false, false, false, 1000, 100,
         "Receiving big.zip: 100 bytes (10%)", 4},
        {"half", "http://h/big.zip", CONN_PROGRESS, false, false, false, 1000, 500,
         "Receiving big.zip: 500 bytes (50%)", 6},
        {"three quarters", "http://h/big.zip", CONN_PROGRESS, true, false, false, 1000, 750,
         "Updating big.zip: 750 bytes (75%)", 7},
        {"all", "http://h/big.zip", CONN_PROGRESS, false, false, false, 1000, 1000,
         "Receiving big.zip: 1000 bytes (100%)", 7},
        {"more than announced", "http://h/big.zip", CONN_PROGRESS, false, false, false, 1000, 1500,
         "Receiving big.zip: 1500 bytes (150%)", 7},
    };
    // The rows share one frame and slot 3, so what a row finds on the screen was left there by the
    // row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto conn = Connection(c.address, 3);
        // A time other than 0 marks a file that is being compared with an older copy: the text
        // then says Checking or Updating instead of Requesting or Receiving.
        conn->m_modifiedSince = CTime(c.modified ? 1000000 : 0);
        // Probe coordinates other than 0 turn Receiving into Pinging.
        conn->m_probeX = c.probe ? 15 : 0;
        conn->m_probeY = c.probe ? 15 : 0;
        conn->m_contentLength = c.expected;
        conn->m_received = c.received;
        // This flag belongs to the document, not to the connection, so it is set again for each
        // row. Otherwise the second row's waiting text would carry over to later ones.
        doc->m_waitingFirstResponse = c.waiting ? 1 : 0;
        // Taken before the call, so that the checks after it can tell an untouched screen from one
        // that was already updated.
        const int shownBefore = frame->ThreadBar()->GetButtonImage(3);
        const QString paneBefore = frame->GetPaneText(0);
        // Called directly on the GUI thread, in place of the message a worker would cause. The
        // slot's text and image are ready as soon as it returns.
        EXPECT_EQ(frame->OnConnState(conn.get(), c.state), 0);
        EXPECT_EQ(frame->SlotText(3), c.text);
        EXPECT_EQ(frame->SlotImage(3), c.image);
        // Nothing on the screen moves while the worker waits for the handler.
        EXPECT_EQ(frame->ThreadBar()->GetButtonImage(3), shownBefore);
        EXPECT_EQ(frame->GetPaneText(0), paneBefore);
        // The screen follows at the next refresh.
        frame->RefreshFromWorkers();
        EXPECT_EQ(frame->ThreadBar()->GetButtonImage(3), c.image);
        // The pane names the thread by slot plus one, so slot 3 is Thread 4. The button's tool tip
        // carries the same text without that prefix.
        EXPECT_EQ(frame->GetPaneText(0), QString::fromStdString(std::string("Thread 4: ") + c.text));
        EXPECT_EQ(frame->ThreadBar()->ToolTipFor(3), QString::fromStdString(c.text));
    }
    // A state without a meaning of its own keeps button and text, and still tells the pane.
    auto conn = Connection("http://h/z.txt", 3);
    // The address differs from the last row's, so a text built anew would name z.txt. The old
    // big.zip text shows that none was built.
    frame->OnConnState(conn.get(), 9);
    EXPECT_EQ(frame->SlotText(3), "Receiving big.zip: 1500 bytes (150%)");
    // The robots-file slot and other slots past 9 change nothing.
    auto robots = Connection("http://h/robots.txt", ROBOTS_SLOT);
    // Host h would give the text searched for below if this slot number were mapped onto one of
    // the ten buttons.
    frame->OnConnState(robots.get(), CONN_CONNECTING);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(frame->SlotText(i), "Connecting to h");
}

TEST_F(MainWindow, IdleStateUpdatesTheCountPanes)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CQuarnDoc* doc = app->GetDocument();
    // Two entries in one queue and one in the other: the pane shows their sum, 3.
    doc->m_primaryQueue.PushBack(1, 0);
    doc->m_primaryQueue.PushBack(2, 0);
    doc->m_secondaryQueue.PushBack(3, 0);
    doc->m_requestCount = 42;
    doc->m_bytesReceived = 50000;
    // The rate divides by whole seconds, counting the running one: 50000 / 5 = 10000. If the clock
    // passes a second before the state arrives, it is 50000 / 6 = 8333, and the test accepts both.
    doc->m_transferStart = CTime(CTime::GetCurrentTime().GetTime() - 4); // five seconds counted
    doc->m_activeScanCount = 1;
    // Slot 0 is kept receiving, so that the idle state of slot 1 does not leave the whole program
    // idle.
    auto busy = Connection("http://h/a.htm", 0);
    frame->OnConnState(busy.get(), CONN_RECEIVING);
    auto conn = Connection("http://h/b.htm", 1);
    // It is the idle state that makes the frame read the document's counters. The counters are
    // therefore filled in before it is sent.
    frame->OnConnState(conn.get(), CONN_IDLE);
    frame->RefreshFromWorkers();
    EXPECT_EQ(frame->SlotText(1), "Idle");
    EXPECT_EQ(frame->ThreadBar()->GetButtonImage(1), 0);
    EXPECT_EQ(frame->GetPaneText(2), QStringLiteral("3 files queued"));
    EXPECT_EQ(frame->GetPaneText(3), QStringLiteral("42 requested"));
    const QString rate = frame->GetPaneText(4);
    EXPECT_TRUE(rate == QStringLiteral("10000 bytes/sec") || rate == QStringLiteral("8333 bytes/sec"))
        << rate.toStdString();
    // One slot still busy: the message pane keeps what it showed.
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("Thread 1: Receiving a.htm"));
    // Now no slot is busy and the message pane may change. With one scan still active it speaks of
    // parsing.
    frame->OnConnState(busy.get(), CONN_IDLE);
    frame->RefreshFromWorkers();
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("Parsing HTML files..."));
    // The idle state is sent again after the count drops to 0, since changing the counter alone
    // does not touch the pane. With no scan left the text is three dots.
    doc->m_activeScanCount = 0;
    frame->OnConnState(busy.get(), CONN_IDLE);
    frame->RefreshFromWorkers();
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("..."));
    // A text the document sets wins over what the workers left for the next refresh.
    frame->OnConnState(busy.get(), CONN_CONNECTING);
    frame->SetStatusText("Project saved...");
    frame->RefreshFromWorkers();
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("Project saved..."));
    frame->ResetStatusPanes();
    EXPECT_EQ(frame->GetPaneText(1), QStringLiteral("Idle"));
    EXPECT_EQ(frame->GetPaneText(2), QString());
    EXPECT_EQ(frame->GetPaneText(3), QString());
}

TEST_F(MainWindow, WorkerThreadStatesReachTheScreen)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    auto conn = Connection("http://127.0.0.1/big.bin", 2);
    // Set before the thread starts, because SetState is given no window: the connection has to
    // know where its states go.
    conn->m_ownerWnd = frame->GetSafeHwnd();
    conn->m_contentLength = 4000;
    // Atomic, because the worker writes it while the GUI thread reads it in its loop.
    std::atomic<bool> done{false};
    // As a worker does: blocking while connecting, with the time-out while receiving.
    std::thread worker([&] {
        conn->SetState(CONN_CONNECTING, false);
        // Four steps of 1000 out of 4000 bytes, thus 25, 50, 75 and 100 percent. The count is set
        // before the state is sent, as the text is made from it.
        for (DWORD b = 1000; b <= 4000; b += 1000) {
            conn->m_received = b;
            conn->SetState(CONN_PROGRESS, true);
        }
        done = true;
    });
    // The event loop has to run before the join. The worker waits for the GUI thread to handle its
    // state, and joining at once would leave both waiting for each other.
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return done.load(); }, 10000));
    worker.join();
    // The worker's end does not mean that the screen is up to date. The loop runs on until the
    // refresh has set the button of slot 2.
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return frame->ThreadBar()->GetButtonImage(2) == 7; }, 5000));
    EXPECT_EQ(frame->GetPaneText(0), QStringLiteral("Thread 3: Receiving big.bin: 4000 bytes (100%)"));
}

TEST_F(MainWindow, TextsFromOutsideStayPlain)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    // A file part with markup in it, as a page may link it.
    auto conn = Connection("http://h/<b>bold&amp;.htm", 0);
    frame->OnConnState(conn.get(), CONN_REQUESTING);
    frame->RefreshFromWorkers();
    const std::string text = frame->SlotText(0);
    EXPECT_EQ(text, "Requesting <b>bold&.htm"); // the address parse decodes the reference
    // Compared with the slot's text rather than a second literal, so the pane must show the same
    // characters with just the thread's number before them.
    EXPECT_EQ(frame->GetPaneText(0).toStdString(), "Thread 1: " + text);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(frame->Panes().Pane(i)->textFormat(), Qt::PlainText);
    // The label gives back the tags as they were set, with nothing removed or escaped.
    frame->SetPaneText(2, QStringLiteral("<i>x</i>"));
    EXPECT_EQ(frame->Panes().Pane(2)->text(), QStringLiteral("<i>x</i>"));
}

TEST_F(MainWindow, PlacementKeptAndRestored)
{
    // Ten numbers: flags, show command, four that are -1 by default, then left, top, right and
    // bottom.
    EXPECT_EQ(FormatPlacement(WindowPlacement()), "0,1,-1,-1,-1,-1,0,0,0,0");
    WindowPlacement parsed;
    EXPECT_TRUE(ParsePlacement("2,3,-1,-1,-1,-1,10,20,810,620", parsed));
    EXPECT_EQ(parsed.flags, 2u);
    EXPECT_EQ(parsed.showCmd, 3u);
    EXPECT_EQ(parsed.bottom, 620);
    // Too few numbers, an empty text and a part that is no number are each refused, so a damaged
    // record cannot place the window.
    EXPECT_FALSE(ParsePlacement("0,1,-1,-1,-1,-1,10,20,810", parsed)); // nine numbers
    EXPECT_FALSE(ParsePlacement("", parsed));
    EXPECT_FALSE(ParsePlacement("0,1,-1,-1,-1,-1,10,20,810,x", parsed));

    WriteProfileString("Settings", "Windows", "0,1,-1,-1,-1,-1,40,50,740,560");
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    EXPECT_TRUE(frame->isVisible());
    // The record holds edges and QRect takes a size: 740 - 40 = 700 wide and 560 - 50 = 510 high.
    EXPECT_EQ(frame->geometry(), QRect(40, 50, 700, 510));
    // Moved and resized so that the saved record must differ from the one read: right is 60 + 640
    // = 700 and bottom is 70 + 480 = 550.
    frame->setGeometry(60, 70, 640, 480);
    // A hidden bar gives the stored layout something that can be recognised after the next start.
    frame->ThreadBar()->hide();
    Finish();
    WindowPlacement saved;
    ASSERT_TRUE(ParsePlacement(GetProfileString("Settings", "Windows"), saved));
    EXPECT_EQ(saved.left, 60);
    EXPECT_EQ(saved.top, 70);
    EXPECT_EQ(saved.right, 700);
    EXPECT_EQ(saved.bottom, 550);
    std::string layout;
    EXPECT_TRUE(GetProfileBinary("Settings", "Layout", layout));
    EXPECT_FALSE(layout.empty());
    // The bar layout comes back with the next start.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->ThreadBar()->isHidden());
    EXPECT_EQ(Frame()->geometry(), QRect(60, 70, 640, 480));
    // Closing while minimised keeps what was stored.
    Frame()->showMinimized();
    // The window system minimises in its own time. Finishing before it has done so would test a
    // normal close.
    ASSERT_TRUE(quarntest::WaitUntil([&] { return Frame()->isMinimized(); }, 5000));
    Finish();
    EXPECT_EQ(GetProfileString("Settings", "Windows"), FormatPlacement(saved));

    // A nine-number record is ignored; a stored maximised state makes the start maximised.
    WriteProfileString("Settings", "Windows", "0,1,-1,-1,-1,-1,10,20,810");
    ASSERT_TRUE(Start());
    // A refused record leaves the show command at normal, as if nothing had been stored.
    EXPECT_EQ(app->m_nCmdShow, SW_SHOWNORMAL);
    Finish();
    WriteProfileString("Settings", "Windows", "2,3,-1,-1,-1,-1,10,20,810,620");
    ASSERT_TRUE(Start());
    // The second number, 3, is the show command. It reaches the application's own show state and
    // from there the window.
    EXPECT_EQ(app->m_nCmdShow, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Frame()->isMaximized());
    Finish();
    // Started hidden, nothing stored is applied.
    setenv("QUARN_SHOWCMD", "0", 1);
    ASSERT_TRUE(Start());
    unsetenv("QUARN_SHOWCMD");
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainWindow, TrayOnlyWhereThereIsOne)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    // The option is on for both halves of the test; only the tray's presence changes. That
    // separates the missing tray from a missing wish to use it.
    app->m_useTaskbar = 1;
    // No tray on this desktop: minimising keeps the window, minimised.
    CTrayIcon::OverrideTrayAvailable(0);
    frame->showMinimized();
    quarntest::WaitUntil([&] { return frame->isMinimized(); }, 5000);
    // A condition that is never true just lets events run for 100 ms. It gives a hide that should
    // not happen the time to happen.
    quarntest::WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(frame->IsHiddenToTray());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->Tray().IsAdded());
    // Back to normal first: the next minimising has to be a real change of state to be noticed.
    frame->showNormal();
    quarntest::WaitUntil([&] { return !frame->isMinimized(); }, 5000);

    CTrayIcon::OverrideTrayAvailable(1);
    frame->showMinimized();
    ASSERT_TRUE(quarntest::WaitUntil([&] { return frame->IsHiddenToTray(); }, 5000));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(frame->Tray().IsAdded());
    EXPECT_EQ(frame->Tray().Tip(), QStringLiteral("Tarnwick Quarn"));
    EXPECT_EQ(frame->Tray().IconKey(), 128u);
    // A click on the icon brings the window back and takes the icon away.
    SendMessage(frame->GetSafeHwnd(), WM_TRAYNOTIFY, 128, WM_LBUTTONDOWN);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_FALSE(frame->Tray().IsAdded());
    // Without the option the window only minimises.
    app->m_useTaskbar = 0;
    frame->showMinimized();
    quarntest::WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(frame->IsHiddenToTray());
    // The menu item toggles the option and shows its state.
    frame->ExecuteCommand(ID_MINIMIZE_TO_TRAY);
    EXPECT_EQ(app->m_useTaskbar, 1);
    // Check marks are brought up to date by this call, not by the command itself.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandChecked(ID_MINIMIZE_TO_TRAY));
}

TEST_F(MainWindow, DroppedProjectFiles)
{
    quarntest::TempDir dir("quarn-drop");
    // The upper-case extension makes sure that project files are recognised without regard to
    // case.
    const std::string first = dir.File("one.kvd"), second = dir.File("TWO.KVD"), text = dir.File("notes.txt");
    {
        // Two real project files are written by a document of their own, which is gone before the
        // program starts.
        CQuarnDoc doc;
        ASSERT_TRUE(doc.OnSaveDocument(first.c_str()));
        ASSERT_TRUE(doc.OnSaveDocument(second.c_str()));
    }
    ASSERT_TRUE(quarntest::WriteFile(text, "notes"));
    ASSERT_TRUE(Start());
    CQuarnDoc* doc = app->GetDocument();
    // A drop without any project file is ignored: the document keeps its empty path.
    Frame()->OnDropFiles({text});
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    // A drop that holds a project opens each file in turn; the last one stays.
    std::vector<std::string> opened;
    // The text file lies between the two projects and leaves no trace: the recent list has the
    // second project directly before the first.
    Frame()->OnDropFiles({first, text, second});
    EXPECT_EQ(std::string(doc->GetPathName().GetString()), second);
    ASSERT_GE(app->m_recentFiles.Files().size(), 2u);
    EXPECT_EQ(app->m_recentFiles.Files()[0], second);
    EXPECT_EQ(app->m_recentFiles.Files()[1], first);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("TWO.KVD - Tarnwick Quarn"));
    // The File menu lists them, the most recent first, and opens them.
    Frame()->UpdateRecentFileMenu();
    const QList<QAction*> actions = Frame()->findChildren<QAction*>();
    // Finds a visible menu action by its command id, which is its object name in decimal. A hidden
    // or missing one gives "(none)", so an unused place in the list counts as absent.
    auto menuText = [&](uint32_t id) {
        for (QAction* a : actions)
            if (a->objectName() == QString::number(id) && a->isVisible())
                return a->text().toStdString();
        return std::string("(none)");
    };
    EXPECT_EQ(menuText(57616), "&1 " + second);
    EXPECT_EQ(menuText(57617), "&2 " + first);
    EXPECT_EQ(menuText(57618), "(none)");
    // The id picks the place in the list: 57616 is the first entry and 57617 the second, here the
    // project opened earlier.
    Frame()->ExecuteCommand(57617);
    EXPECT_EQ(std::string(doc->GetPathName().GetString()), first);
}

TEST_F(MainWindow, ViewCommandsAndUnhandledOnes)
{
    // A stored 1 starts the file list in its report view. The test ends by checking that the
    // switch to the plain list was stored as 0.
    WriteProfileInt("Settings", "Details", 1);
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    EXPECT_TRUE(frame->IsDetailView());
    EXPECT_TRUE(frame->FileList()->IsReportView());
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandChecked(ID_VIEW_DETAILS));
    EXPECT_FALSE(frame->IsCommandChecked(ID_VIEW_LIST));
    frame->ExecuteCommand(ID_VIEW_LIST);
    EXPECT_FALSE(frame->FileList()->IsReportView());
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandChecked(ID_VIEW_LIST));
    frame->ExecuteCommand(ID_VIEW_THREADBAR);
    EXPECT_TRUE(frame->ThreadBar()->isHidden());
    // Commands without a handler are disabled, so their keys reach the views.
    for (uint32_t id : {ID_FILE_SEND_MAIL, ID_DELETE_ITEM, ID_EDIT_CUT, ID_EDIT_UNDO})
        EXPECT_FALSE(frame->IsCommandEnabled(id)) << id;
    EXPECT_TRUE(frame->IsCommandEnabled(ID_FILE_OPEN));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_SCHEDULE));
    // The program's own windows come with it; a command whose window is missing is disabled.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_APP_ABOUT));
    // The dialog is taken away while the program runs. The command's state changes with the next
    // UpdateCommandUI, not at once.
    app->m_dialogs.about = nullptr;
    frame->UpdateCommandUI();
    EXPECT_FALSE(frame->IsCommandEnabled(ID_APP_ABOUT));
    Finish();
    // The default of 9 tells a stored 0 from a value that was never written.
    EXPECT_EQ(GetProfileInt("Settings", "Details", 9), 0u);
}

TEST_F(MainWindow, PicturesOfARun)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    frame->resize(900, 520);
    frame->show();
    CQuarnDoc* doc = app->GetDocument();
    // Filled in before the idle state below, which is what carries the counts to the panes.
    doc->m_requestCount = 18;
    doc->m_bytesReceived = 480000;
    doc->m_primaryQueue.PushBack(7, 0);
    frame->SetPaneText(1, QStringLiteral("Running"));
    auto a = Connection("http://127.0.0.1/site/index.html", 0);
    // 5200 of 8000 bytes is 65 percent, so the picture shows a button partly on its way.
    a->m_contentLength = 8000;
    a->m_received = 5200;
    frame->OnConnState(a.get(), CONN_PROGRESS);
    auto b = Connection("http://127.0.0.1/site/logo.gif", 1);
    frame->OnConnState(b.get(), CONN_REQUESTING);
    auto c = Connection("http://127.0.0.1/", 2);
    frame->OnConnState(c.get(), CONN_CONNECTING);
    auto d = Connection("http://127.0.0.1/idle.html", 3);
    frame->OnConnState(d.get(), CONN_IDLE);
    // The first connection reports once more because the message pane shows the latest text, and
    // the picture should have the progress line there.
    frame->OnConnState(a.get(), CONN_PROGRESS);
    frame->RefreshFromWorkers();
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(frame, "ui-main-during-run-simulated")));
}

} // namespace

namespace
{

// Copies the recording tool to path under a program's name.
bool PlaceRecorder(const std::string& path)
{
    // The build directory comes from the build as a macro, so the tool is found from any current
    // folder.
    const std::string tool = std::string(QUARN_BINARY_DIR) + "/tests/tool_recordstart";
    // The copy needs the execute right of its own, as only the content is carried over. A failed
    // write stops before chmod.
    return quarntest::WriteFile(path, quarntest::ReadFile(tool)) && chmod(path.c_str(), 0700) == 0;
}

TEST_F(MainWindow, ScheduleAndNewWindowStartProgramsByTheirPaths)
{
    quarntest::TempDir dir("quarn-start");
    // A blank, a semicolon and $(x) would be split or expanded by a shell. The recorded path must
    // hold them unchanged, which shows that the program is started directly by its path.
    const std::string folder = dir.Path() + "/with blank;$(x)/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_TRUE(PlaceRecorder(folder + "quarnplan"));
    ASSERT_TRUE(PlaceRecorder(folder + "quarn"));
    const std::string record = dir.File("record.txt");
    // Set in the test's own environment, which the started programs inherit. It names the file in
    // which the recorder leaves its report.
    setenv("QUARN_RECORD_START", record.c_str(), 1);
    ASSERT_TRUE(Start());
    // The folder ends in a slash and the program's name is appended to it. Both paths are replaced
    // after Start(), which would otherwise have the test program's own.
    app->m_programFolder.Assign(folder.c_str());
    app->m_programPath = folder + "quarn";
    // The scheduler beside the program, with no arguments, in the program's folder.
    Frame()->ExecuteCommand(ID_SCHEDULE);
    ASSERT_TRUE(quarntest::WaitUntil([&] { return !quarntest::ReadFile(record).empty(); }, 10000));
    // The file may be seen non-empty while it is still being written. The short pause lets the
    // recorder finish before the whole text is compared.
    quarntest::WaitUntil([] { return false; }, 100);
    // The working folder is reported without the closing slash, hence the substr. A single arg
    // line means that nothing but the program's path was passed.
    EXPECT_EQ(quarntest::ReadFile(record),
              "cwd=" + folder.substr(0, folder.size() - 1) + "\nshow=1\narg=" + folder + "quarnplan\n");
    // Removed before the second start, or the next wait would end at once on the old report.
    std::remove(record.c_str());
    // Another copy of the program, in the current folder.
    Frame()->ExecuteCommand(ID_NEW_WINDOW);
    ASSERT_TRUE(quarntest::WaitUntil([&] { return !quarntest::ReadFile(record).empty(); }, 10000));
    quarntest::WaitUntil([] { return false; }, 100);
    char cwd[PATH_MAX];
    // The new copy inherits the test's current folder, unlike the scheduler, which is started in
    // the program's folder.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(quarntest::ReadFile(record), std::string("cwd=") + cwd + "\nshow=1\narg=" + folder + "quarn\n");
    // A missing program is not told.
    app->m_programFolder.Assign((dir.Path() + "/none/").c_str());
    Frame()->ExecuteCommand(ID_SCHEDULE);
    EXPECT_TRUE(boxes.empty());
    unsetenv("QUARN_RECORD_START");
}

// Help opens the program's help file through the desktop; a missing one is told by name.
TEST_F(MainWindow, HelpOpensTheHelpFileOrSaysItIsMissing)
{
    // Installs itself as the desktop for its lifetime and takes itself out at the end. It notes
    // the paths and reports success, so no real viewer opens during the test.
    struct RecordingDesktop : CDesktop {
        std::vector<std::string> opened;
        RecordingDesktop() { SetDesktop(this); }
        ~RecordingDesktop() override { SetDesktop(nullptr); }
        bool OpenFile(const std::string& path) override
        {
            opened.push_back(path);
            return true;
        }
    } desktop;
    quarntest::TempDir dir("quarn-help");
    ASSERT_TRUE(Start());
    // The path is replaced after Start() and the file does not exist yet. The first call must end
    // in a box without asking the desktop at all.
    app->m_helpFilePath = dir.File("quarn.html");
    Frame()->ExecuteCommand(ID_HELP_FINDER);
    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The help file " + dir.File("quarn.html") + " cannot be found.");
    // Emptied so that the check after the second call sees just what that call adds.
    boxes.clear();
    ASSERT_TRUE(quarntest::WriteFile(dir.File("quarn.html"), "<html></html>"));
    Frame()->ExecuteCommand(ID_HELP_FINDER);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(desktop.opened, std::vector<std::string>{dir.File("quarn.html")});
}

} // namespace
