// Frames and the application: commands routed through the targets in order, their states,
// context menus, the placement record, idle processing that never runs inside a modal window,
// the tray's clicks and the text edge (UTF-8 or Latin-1, cuts between characters, plain tips).
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/frame.h"
#include "platform/gui/guitext.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/tray.h"
#include "tests/support/gui/guitest.h"

namespace
{

// Checks command routing, window placement, idle processing, the tray icon and text conversion
// against small resource arrays held in memory. The fixture registers the arrays under ids 128 and
// 129, and LoadFrame and LoadPopupMenu turn them into actions. Commands then pass to recording
// targets, whose shared log shows who was asked and in which order. Resources, modal driver,
// message box hook and idle hook are set through free functions, so they outlast a test unless
// they are reset.
const MenuItemRes kMenu[] = {
    {0, 0, "&File"},           {1, 100, "&Go"}, {1, 101, "&Stay\tCtrl+T"},        {1, 0, nullptr},
    {1, ID_APP_EXIT, "E&xit"}, {0, 0, "&View"}, {1, ID_VIEW_TOOLBAR, "&Toolbar"},
};
const MenuRes kMenuRes = {kMenu, sizeof kMenu / sizeof kMenu[0]};
// 102 stands on no menu and on no tool bar, so its action can come only from this table.
const AccelRes kKeys[] = {{101, "Ctrl+T"}, {102, "Del"}};
// The 2 is a literal and has to follow the number of entries in kKeys.
const AccelTableRes kKeyRes = {kKeys, 2};
// The 0 takes a place of its own in the bar: two commands and the 0 give the three actions counted
// below.
const uint32_t kButtons[] = {100, 0, 101};
const ToolbarRes kBar = {kButtons, 3};
const MenuItemRes kPopup[] = {{0, 0, "popup"}, {1, 100, "&Go"}, {1, 101, "&Stay"}};
const MenuRes kPopupRes = {kPopup, 3};

// The part before the newline becomes the status tip and the part after it the tool tip, so 100
// gives "Goes somewhere" and "Go". Ids without a string, such as 102, return nullptr.
const char* Strings(uint32_t id)
{
    switch (id) {
    case 100:
        return "Goes somewhere\nGo";
    case 101:
        return "Stays here\nStay";
    default:
        return nullptr;
    }
}

struct Target : CCmdTarget {
    std::string name;
    // Not owned and without a default, so it must point at a live vector before the first command
    // arrives.
    std::vector<std::string>* log;
    bool handles100 = false;
    bool disable101 = false;
    bool OnCommand(uint32_t id) override
    {
        log->push_back(name + ":" + std::to_string(id));
        // False passes the command on to the next target. In the routing test 100 is therefore
        // logged by view and then by doc, while 101 stops at view.
        return id == 100 ? handles100 : id == 101 || id == 102;
    }
    // Gives a state for 101 only. For 100 both targets return false, and the popup entry for 100
    // is still expected to be enabled.
    bool OnUpdateCommand(CCmdUI& ui) override
    {
        if (ui.m_nID == 101) {
            ui.Enable(!disable101);
            ui.SetCheck(1);
            return true;
        }
        return false;
    }
};

class Frames : public ::testing::Test
{
protected:
    // Menu, accelerators and tool bar share id 128, so a single LoadFrame(128) finds all three.
    void SetUp() override
    {
        table.AddMenu(128, kMenuRes);
        table.AddMenu(129, kPopupRes);
        table.AddAccelerators(128, kKeyRes);
        table.AddToolbar(128, kBar);
        SetResources(&table);
    }
    // Drivers and hooks capture locals of the test by reference, and those are gone once its body
    // ends. They are cleared here so that no later test can call them, and the resources are
    // detached before the table member is destroyed.
    void TearDown() override
    {
        SetModalDriver(ModalDriver());
        SetMessageBoxHook(MessageBoxHook());
        SetResources(nullptr);
    }
    CResourceTable table{Strings};
};

TEST_F(Frames, CommandsGoThroughTheTargetsInOrderAndRespectTheirStates)
{
    std::vector<std::string> log;
    Target view, doc;
    view.name = "view";
    view.log = &log;
    doc.name = "doc";
    doc.log = &log;
    doc.handles100 = true;
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(128, QStringLiteral("Toolbar")));
    frame.AddCommandTarget(&view);
    frame.AddCommandTarget(&doc);
    EXPECT_NE(frame.GetSafeHwnd(), 0u);

    EXPECT_TRUE(frame.ExecuteCommand(100));
    EXPECT_EQ(log, std::vector<std::string>({"view:100", "doc:100"}));
    log.clear();
    frame.Action(101)->trigger(); // the first target handles it
    EXPECT_EQ(log, std::vector<std::string>({"view:101"}));

    // States: decided by the first target that knows the command; a disabled one does nothing.
    frame.UpdateCommandUI();
    EXPECT_TRUE(frame.IsCommandChecked(101));
    EXPECT_TRUE(frame.IsCommandEnabled(101));
    // doc would still enable 101, but view is asked first and its answer stands.
    view.disable101 = true;
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.IsCommandEnabled(101));
    log.clear();
    EXPECT_FALSE(frame.ExecuteCommand(101));
    EXPECT_TRUE(log.empty());

    // Menu texts without their key names, prompts and tips from the string table, keys
    // from the accelerator table (also for commands on no menu), buttons from the bar.
    EXPECT_EQ(frame.Action(101)->text(), QStringLiteral("&Stay"));
    EXPECT_EQ(frame.Action(101)->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_EQ(frame.Action(100)->statusTip(), QStringLiteral("Goes somewhere"));
    EXPECT_EQ(frame.Action(100)->toolTip(), QStringLiteral("Go"));
    ASSERT_NE(frame.Action(102), nullptr);
    EXPECT_EQ(frame.Action(102)->shortcut(), QKeySequence(Qt::Key_Delete));
    ASSERT_NE(frame.ToolBar(), nullptr);
    EXPECT_EQ(frame.ToolBar()->actions().size(), 3);
    EXPECT_EQ(frame.MessageText(), QStringLiteral("Ready"));

    // The frame's own commands: the tool bar toggle.
    frame.show();
    // Both targets return false for this id, so the true result comes from the frame itself.
    EXPECT_TRUE(frame.ExecuteCommand(ID_VIEW_TOOLBAR));
    // isHidden reports an explicit hide, whereas isVisible would also be false for a bar whose
    // frame is not shown.
    EXPECT_TRUE(frame.ToolBar()->isHidden());
    frame.UpdateCommandUI();
    EXPECT_FALSE(frame.IsCommandChecked(ID_VIEW_TOOLBAR));

    // A context menu has entries of its own, with the states of the moment.
    QMenu* popup = frame.LoadPopupMenu(129, 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_TRUE(popup->actions()[0]->isEnabled());
    // view.disable101 is still true from the state checks above.
    EXPECT_FALSE(popup->actions()[1]->isEnabled());
    // The caller owns the returned menu.
    delete popup;
}

TEST_F(Frames, PlacementRecordIsFortyFourLittleEndianBytes)
{
    WindowPlacement p;
    p.flags = WindowPlacement::WPF_RESTORETOMAXIMIZED;
    p.showCmd = SW_SHOWMAXIMIZED;
    p.minX = -1;
    p.left = 10;
    p.top = 20;
    p.right = 610;
    p.bottom = 420;
    unsigned char bytes[44];
    p.ToBytes(bytes);
    // Four fields of four bytes, lowest byte first: length 44, flags 2, showCmd 3, and minX, whose
    // -1 becomes four 0xFF bytes.
    const unsigned char head[16] = {44, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(bytes, head, 16), 0);
    EXPECT_EQ(bytes[28], 10);
    EXPECT_EQ(bytes[36], 0x62); // 610 = 0x262
    EXPECT_EQ(bytes[37], 0x02);
    WindowPlacement back;
    back.FromBytes(bytes);
    EXPECT_EQ(back.right, 610);
    EXPECT_EQ(back.minX, -1);

    CFrameWnd frame;
    frame.LoadFrame(128);
    ASSERT_TRUE(frame.SetWindowPlacement(back));
    WindowPlacement now;
    ASSERT_TRUE(frame.GetWindowPlacement(now));
    // The record asks for a maximized window, yet the rectangle read back must be the restored
    // one: 610 - 10 = 600 wide and 420 - 20 = 400 high.
    EXPECT_EQ(now.right - now.left, 600);
    EXPECT_EQ(now.bottom - now.top, 400);
    back.right = back.left; // an empty rectangle is refused
    EXPECT_FALSE(frame.SetWindowPlacement(back));
}

class IdleApp : public CWinApp
{
public:
    bool OnIdle(LONG count) override
    {
        ++calls;
        // A count of 0 marks the first call of a new idle round, so starts counts rounds while
        // calls counts every call.
        if (count == 0)
            ++starts;
        if (GetModalDepth() > 0)
            ++insideModal;
        return CWinApp::OnIdle(count);
    }
    int calls = 0;
    int starts = 0;
    int insideModal = 0;
};

TEST_F(Frames, UserInputStartsIdleProcessingAgain)
{
    IdleApp app;
    CFrameWnd frame;
    frame.LoadFrame(128);
    app.m_pMainWnd = &frame;
    frame.show();
    // The -1 values make the checks at the end fail if a timer callback never ran.
    int settled = -1, afterKey = -1;
    QTimer::singleShot(200, [&]() {
        settled = app.starts; // idle has run and stopped (it has nothing more to do)
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(&frame, &key);
        QTimer::singleShot(200, [&]() {
            afterKey = app.starts;
            QCoreApplication::quit();
        });
    });
    app.Run();
    EXPECT_GT(settled, 0);
    // Further calls within an old round would not raise starts; only a new round beginning at
    // count 0 does.
    EXPECT_GT(afterKey, settled);
}

TEST_F(Frames, IdleRunsInTheOutermostLoopOnlyNeverInsideAModalWindow)
{
    IdleApp app;
    CFrameWnd frame;
    frame.LoadFrame(128);
    app.m_pMainWnd = &frame;
    // This test runs the plain Qt loop instead of app.Run(), so the hook is what connects idle
    // processing to the app.
    ASSERT_TRUE(SetIdleHook([&app](LONG count) { return app.OnIdle(count); }));
    int idleInDialog = -1;
    // Called while DoModal has the window open, in place of a user; reject() then lets DoModal
    // return.
    SetModalDriver([&](QDialog* window) {
        const int before = app.calls;
        // Events flow inside the dialog for a while: timers, posted messages, repaints.
        for (int i = 0; i < 20; ++i) {
            // Asks for idle on each of the 20 passes, so a count of zero means the requests were
            // held back, not that none were made.
            KickIdle();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        idleInDialog = app.calls - before;
        window->reject();
    });
    const CtlRes none[] = {{CtlKind::DefPushButton, IDOK, "OK", 10, 10, 50, 14, 0, 0}};
    const DialogRes res = {"Modal", 100, 40, none, 1};
    // The table is already installed by SetUp, and a dialog added now is still found.
    table.AddDialog(600, res);
    // Outside any modal window idle runs (the outermost loop about to wait).
    int outside = 0;
    QTimer::singleShot(0, [&]() {
        KickIdle();
        QTimer::singleShot(50, [&]() {
            // Read before the dialog opens, so these calls come from the outer loop alone.
            outside = app.calls;
            CDialog dlg(600);
            dlg.DoModal();
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
    // The hook refers to the local app and must be gone before app is destroyed.
    SetIdleHook(IdleHook());
    EXPECT_GT(outside, 0);
    EXPECT_EQ(idleInDialog, 0);
    EXPECT_EQ(app.insideModal, 0);

    // Message boxes count as modal too.
    int depthInBox = 0;
    SetMessageBoxHook([&](const QString&, unsigned int) {
        depthInBox = GetModalDepth();
        return IDYES;
    });
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Sure?"), MB_YESNO | MB_ICONQUESTION), IDYES);
    // Exactly 1 also shows that the dialog closed earlier no longer counts.
    EXPECT_EQ(depthInBox, 1);
}

TEST_F(Frames, TrayClicksReachTheOwnerAndItsAvailabilityCanBeDecided)
{
    std::vector<std::pair<WPARAM, LPARAM>> clicks;
    HWND target = CreateMessageTarget([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == 0x8064)
            clicks.push_back({w, l});
        return 1;
    });
    // 1 forces the tray to be available and 0 to be absent, whatever the desktop offers. The
    // setting is static and thus shared by all icons.
    CTrayIcon::OverrideTrayAvailable(1);
    EXPECT_TRUE(CTrayIcon::IsTrayAvailable());
    CTrayIcon tray;
    EXPECT_FALSE(tray.Modify(QIcon(), QStringLiteral("x")));
    EXPECT_TRUE(tray.Add(target, 0x8064, 128, QIcon(), QStringLiteral("Tip")));
    EXPECT_TRUE(tray.IsAdded());
    EXPECT_TRUE(tray.Modify(QIcon(), QStringLiteral("Tip (suspended)")));
    EXPECT_EQ(tray.Tip(), QStringLiteral("Tip (suspended)"));
    EXPECT_TRUE(tray.Delete());
    // The first Delete removed the icon, so a second one has nothing to remove and fails.
    EXPECT_FALSE(tray.Delete());
    CTrayIcon::OverrideTrayAvailable(0);
    EXPECT_FALSE(CTrayIcon::IsTrayAvailable());
    CTrayIcon::OverrideTrayAvailable(-1);
    // The handler writes to the local clicks vector, so the target has to go before the vector
    // does.
    DestroyMessageTarget(target);
}

TEST(GuiText, BytesAtTheDisplayEdge)
{
    struct Case {
        const char* bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"plain", true},
        {"caf\xc3\xa9", true},
        {"caf\xe9", false},
        {"\xc0\xaf", false},         // overlong
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"\xe2\x82", false},         // cut short
        {"\xf0\x9f\x98\x80", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes, std::strlen(c.bytes)), c.utf8) << c.bytes;
    // A lone 0xE9 is not valid UTF-8, so the bytes are read as Latin-1, where it is é. Both
    // spellings give the same text.
    EXPECT_EQ(BytesToDisplay("caf\xe9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(BytesToDisplay("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(DisplayToBytes(QString::fromUtf8("caf\xc3\xa9")), "caf\xc3\xa9");

    const char* text = "ab\xc3\xa9\xe2\x82\xac"; // a b é €: 2 + 2 + 3 bytes
    EXPECT_EQ(CutPointAtMost(text, 7, 7), 7u);
    // The characters start at 0, 1, 2 and 4. A limit of 6 or 5 falls inside the € and moves back
    // to 4; a limit of 3 falls inside the é and moves back to 2.
    EXPECT_EQ(CutPointAtMost(text, 7, 6), 4u);
    EXPECT_EQ(CutPointAtMost(text, 7, 5), 4u);
    EXPECT_EQ(CutPointAtMost(text, 7, 3), 2u);
    EXPECT_EQ(CutPointAtMost("caf\xe9x", 5, 4), 4u); // Latin-1: every byte a character
    EXPECT_EQ(LastCharacterStart(text, 7), 4u);
    // With only the first 4 bytes counted, the last character is the é that starts at 2.
    EXPECT_EQ(LastCharacterStart(text, 4), 2u);
    EXPECT_EQ(LastCharacterStart("caf\xe9", 4), 3u);
    EXPECT_EQ(LastCharacterStart("", 0), 0u);

    // Escaping keeps the markup visible as typed, and the qt tag makes Qt treat the whole as rich
    // text, so the escapes are turned back into characters.
    EXPECT_EQ(PlainToolTip(QStringLiteral("<b>x</b> & y")), QStringLiteral("<qt>&lt;b&gt;x&lt;/b&gt; &amp; y</qt>"));
}

} // namespace
