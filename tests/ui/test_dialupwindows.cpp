// Dial-up through the program's windows against a fake service: the system without one (the
// "not installed" message, runs that start without dialling), the Connecting window (redials,
// Cancel, the system's own windows moved aside), the reconnect message, the Connections dialog
// with its settings kept in the profile, and runs that dial at the start (7078), reconnect when the
// line drops (or stop with 7046) and hang up at the end, with /d and at exit.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "core/base/url.h"
#include "platform/profile.h"
#include "platform/protect.h"
#include "project/dialup.h"
#include "project/startaddr.h"
#include "tests/project/runfixture.h"
#include "tests/support/fakedialup.h"
#include "tests/ui/uitest.h"
#include "ui/connectingdlg.h"
#include "ui/connectionsdlg.h"
#include "ui/dialogres.h"

namespace
{

using quarntest::Control;
using quarntest::FakeDialup;

const char kSite[] = "http://s.test/";
// Compared with the whole text of the box, so the two blanks after each full stop count.
const char kNotInstalled[] = "Dial-up networking is not available on this system, so Tarnwick Quarn's automatic "
                             "connection services cannot be used.  Tarnwick Quarn will still function normally, "
                             "however, using your default Internet connection system.";

// The start page links to the two others, so a run that completes makes three requests.
void SmallSite(runtest::ScriptedNet& net)
{
    net.answers["http://s.test/"] = runtest::Page("<html><a href=\"a.html\">a</a> <a href=\"b.html\">b</a></html>");
    net.answers["http://s.test/a.html"] = runtest::Page("<html>a</html>");
    net.answers["http://s.test/b.html"] = runtest::Page("<html>b</html>");
}

// Tells whether the address was requested at all, not how often; a test that cares about repeats
// checks the number of requests as well.
bool Requested(const runtest::ScriptedNet& net, const std::string& address)
{
    for (const CRunRequest& r : net.requests)
        if (CBuf(r.url.GetText()).GetText() == address)
            return true;
    return false;
}

// The Connecting window while it is open.
CConnectingDlg* ConnectingWindow()
{
    // The window is opened deep inside ConnectDialup(), which hands out no pointer, so it is
    // looked for among the application's top-level widgets. WindowExists() passes over a dialog
    // object whose window is not there; null means none is open.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = dynamic_cast<CConnectingDlg*>(w))
            if (dialog->WindowExists())
                return dialog;
    return nullptr;
}

// The titles the Connecting window takes, in order.
struct TitleRecorder : QObject {
    std::vector<std::string> titles;
    // Installed on the application, the filter sees the events of every object, so the cast picks
    // out the Connecting window. Qt sends this event after the title has changed, so windowTitle()
    // is already the new one. Returning false lets the event go on to its receiver.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange)
            if (auto* window = dynamic_cast<CConnectingDlg*>(object))
                titles.push_back(window->windowTitle().toStdString());
        return false;
    }
};

// The order matters in every test here: the fake service and the profile are set up first, then
// Start() brings up the program, which reads them. Connections and outcomes may be given to the
// fake later, since it is asked for them only when something dials or looks at the line.
class DialupWindows : public quarntest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey(QUARN_MAKER_KEY, QUARN_PRODUCT_NAME);
        WriteProfileInt("Proxy", "Checked", 1);
    }
    void TearDown() override
    {
        // The program goes down first, while the service it may still use is there. The library
        // pointer leads to a member of this fixture and must be cleared before the fixture is
        // destroyed, or the next test would find a dead service.
        UiTest::TearDown();
        SetDialupLibrary(nullptr);
        DialerLoad();
    }
    // The fake as the system's service, and the dial-up entry "isp" in the profile.
    void UseService(int use = 1)
    {
        service.entries = {"isp", "other"};
        SetDialupLibrary(&service);
        WriteProfileInt("Dialer", "Use", static_cast<uint32_t>(use));
        WriteProfileString("Dialer", "Entry", "isp");
    }
    // A run of the small site whose dial-up goes through the main window.
    void PrepareRun(runtest::RunProject& p)
    {
        // Needs a started program, because the run dials through the main window that Frame()
        // returns.
        SmallSite(p.net);
        p.AddStart(kSite);
        p.host.dialWindow = Frame();
    }

    FakeDialup service;
};

// The profile asks for dialling, reconnecting and hanging up, but UseService() is not called, so
// there is nothing to do it with. Only the Connections command tells the user; the other ways in
// fail quietly.
TEST_F(DialupWindows, WithoutAServiceNothingDials)
{
    WriteProfileInt("Dialer", "Use", 1);
    WriteProfileString("Dialer", "Entry", "isp");
    WriteProfileInt("Dialer", "AutoReconnect", 1);
    WriteProfileInt("Dialer", "AutoDisconnect", 2);
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_bDialerAvailable, 0);
    Frame()->ExecuteCommand(ID_CONNECTIONS);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNotInstalled);
    EXPECT_FALSE(Frame()->ConnectDialup());
    EXPECT_FALSE(Frame()->Reconnect());
    EXPECT_EQ(SendMessage(Frame()->GetSafeHwnd(), WM_RECONNECT, 0, 0), 0);
    // Still the one box from the Connections command: ConnectDialup(), Reconnect() and the message
    // all gave up without a word.
    EXPECT_EQ(boxes.size(), 1u);
    {
        // A run that would dial starts on the default connection and completes.
        runtest::RunProject p;
        PrepareRun(p);
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(p.host.dials, 0);
        EXPECT_EQ(p.host.reconnectCalls, 0);
        EXPECT_TRUE(Requested(p.net, "http://s.test/b.html"));
        // A find() of 0 means that the text begins with these words; what follows them is left
        // open.
        EXPECT_EQ(p.Final().find("Project Completed:"), 0u);
    }
}

TEST_F(DialupWindows, TheConnectingWindowRedialsWithTheProfilesSettings)
{
    UseService();
    // One retry means two dials in all, which matches the two outcomes below: the first fails, the
    // second connects.
    WriteProfileInt("Dialer", "Retries", 1);
    WriteProfileString("Dialer", "Account", "acct");
    WriteProfileSecret("Dialer", "Password", "pw");
    WriteProfileString("Dialer", "Number", "555-0100");
    WriteProfileInt("Dialer", "DisconnectAll", 1);
    ASSERT_TRUE(Start());
    ASSERT_EQ(g_bDialerAvailable, 1);
    // Another connection is already up. With DisconnectAll set it has to be hung up before the
    // entry is dialled, which the first item of hungUp shows further down.
    service.AddConnected("other");
    service.outcomes = {FakeDialup::FAIL, FakeDialup::CONNECT};
    TitleRecorder titles;
    qApp->installEventFilter(&titles);
    // The system's status window of the connection goes out of the way once it is up.
    QWidget status;
    status.setWindowTitle(QStringLiteral("Connected to isp - 115200 bps"));
    status.show();
    EXPECT_TRUE(Frame()->ConnectDialup());
    ASSERT_EQ(service.dials.size(), 2u);
    // At least three seconds must lie between a failed dial and the next, so this test cannot run
    // faster than that.
    EXPECT_GE(
        std::chrono::duration_cast<std::chrono::milliseconds>(service.dials[1].when - service.dials[0].when).count(),
        3000);
    for (const auto& dial : service.dials) {
        EXPECT_EQ(dial.entry, "isp");
        EXPECT_EQ(dial.user, "acct");
        EXPECT_EQ(dial.password, "pw");
        EXPECT_EQ(dial.number, "555-0100");
    }
    qApp->removeEventFilter(&titles);
    // One title for each attempt: the first carries no number, the redial says which try it is.
    EXPECT_EQ(titles.titles, (std::vector<std::string>{"Connecting to isp...", "Connecting to isp (2nd try)"}));
    EXPECT_EQ(service.hungUp.front(), "other"); // the other connections first
    EXPECT_TRUE(service.IsUp("isp"));
    EXPECT_TRUE(status.isMinimized());
    EXPECT_EQ(ConnectingWindow(), nullptr);
    // Up already: nothing is dialled.
    EXPECT_TRUE(Frame()->ConnectDialup());
    // Still two dials, both from the first call: the second finds the entry up and returns true at
    // once.
    EXPECT_EQ(service.dials.size(), 2u);
}

TEST_F(DialupWindows, CancelInTheConnectingWindowHangsUp)
{
    UseService();
    WriteProfileInt("Dialer", "Retries", 5);
    ASSERT_TRUE(Start());
    // A dial that neither connects nor fails, so the window stays open until somebody presses
    // Cancel.
    service.outcomes = {FakeDialup::HANG};
    std::string title, shownStatus;
    service.onDial = [&](HWND) {
        // ConnectDialup() does not return while the window is open, so the click has to come from
        // a timer that fires inside its event loop. The two texts may be captured by reference,
        // because they outlive that call.
        QTimer::singleShot(100, [&]() {
            CConnectingDlg* window = ConnectingWindow();
            ASSERT_NE(window, nullptr);
            title = window->windowTitle().toStdString();
            shownStatus = Control<QLabel>(window, IDC_CONNECTING_STATUS)->text().toStdString();
            quarntest::SaveShot(window, "connecting");
            Control<QPushButton>(window, IDCANCEL)->click();
        });
    };
    EXPECT_FALSE(Frame()->ConnectDialup());
    EXPECT_EQ(title, "Connecting to isp...");
    EXPECT_EQ(shownStatus, "Dialing...");
    // Five retries are allowed, yet there is only one dial: Cancel ends the whole attempt and not
    // just the current try. The call that was still hanging must be hung up too, or the line would
    // stay in use.
    EXPECT_EQ(service.dials.size(), 1u);
    EXPECT_EQ(service.hungUp, std::vector<std::string>{"isp"});
    EXPECT_TRUE(service.connections.empty());
    EXPECT_EQ(ConnectingWindow(), nullptr);
}

TEST_F(DialupWindows, ReconnectAndTheReconnectMessage)
{
    UseService();
    // Adding one to this number would overflow an int, so the count of tries must hold up with it.
    // No outcome is queued, and the fake then connects at the first dial.
    WriteProfileInt("Dialer", "Retries", INT_MAX); // a stored count past the top
    ASSERT_TRUE(Start());
    // The system's question whether to reconnect is closed first.
    QWidget asking;
    asking.setWindowTitle(QStringLiteral("Reestablish Connection"));
    asking.show();
    EXPECT_TRUE(Frame()->Reconnect());
    // The system's window is recognized by its title and closed, so that its question does not
    // compete with the program's own redial.
    EXPECT_FALSE(asking.isVisible());
    EXPECT_EQ(service.dials.size(), 1u);
    // The line is up again by now, so the message answers 1 and no box appears.
    EXPECT_EQ(SendMessage(Frame()->GetSafeHwnd(), WM_RECONNECT, 0, 0), 1);
    EXPECT_TRUE(boxes.empty());

    // The line is gone and cannot be brought back during a run: the user is told, the project
    // aborted.
    quarntest::TempDir dir("quarn-reconnect");
    runtest::ScriptedNet net;
    // Holding the answers back keeps the project running while the line is lost; with quick
    // answers it could be over before the message is sent.
    net.hold = true;
    CQuarnDoc* doc = app->GetDocument();
    doc->SetNet(&net);
    doc->SetPathName((dir.Path() + "/site.kvd").c_str());
    CUrl url(kSite, theDefaultUrl, false);
    // The start address refers to its link by index, so the link goes into the database first.
    const int index = doc->m_db.Add(url, LINK_HREF, ADDR_NONE, nullptr);
    doc->m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "", 5, 0, static_cast<DWORD>(index)));
    Frame()->ExecuteCommand(ID_PROJECT_START);
    ASSERT_TRUE(doc->IsRunning());
    service.connections.clear();
    // Changed in the running program, because the profile was read at the start. With the stored
    // count the failed dial would be repeated almost without end.
    app->m_dialer.retries = 0;
    service.outcomes = {FakeDialup::FAIL};
    EXPECT_EQ(SendMessage(Frame()->GetSafeHwnd(), WM_RECONNECT, 0, 0), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not reconnect!  Project will be aborted.");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
    // The abort is only posted: it is not in force when SendMessage() returns and takes effect
    // once the waiting events are handled.
    EXPECT_FALSE(doc->IsAborting());
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc->IsAborting());
    // The held answers are let go so that the run can end. Finish() must come before the test
    // returns, because the document uses the local net and would be left with a dead pointer.
    net.Release();
    Finish();
}

// Dialling comes before the first request. When it fails, the project ends with one final message
// marked as an error, and the net has not been touched.
TEST_F(DialupWindows, ARunThatCannotDialDoesNotStart)
{
    UseService();
    ASSERT_TRUE(Start());
    service.outcomes = {FakeDialup::FAIL};
    runtest::RunProject p;
    PrepareRun(p);
    p.doc.OnProjectStart();
    EXPECT_FALSE(p.doc.IsRunning());
    // The profile sets no retries, and the single failure is final.
    EXPECT_EQ(service.dials.size(), 1u);
    ASSERT_EQ(p.host.finalMessages.size(), 1u);
    EXPECT_EQ(p.host.finalMessages[0].text.find("Project Aborted:  The autodial connection did not respond"), 0u);
    EXPECT_EQ(p.host.finalMessages[0].error, 1);
    EXPECT_TRUE(p.net.requests.empty());
}

TEST_F(DialupWindows, ALineThatDropsDuringARunIsReconnected)
{
    UseService();
    WriteProfileInt("Dialer", "AutoReconnect", 1);
    ASSERT_TRUE(Start());
    // The line is up from the start, so any dial counted later belongs to the reconnection.
    service.AddConnected("isp");
    runtest::RunProject p;
    PrepareRun(p);
    // The line drops while the start page is being fetched, but the page itself still arrives. Its
    // two links are therefore found when there is no line, which is the moment the run has to
    // survive. Addresses outside the small site get a 404.
    p.net.answerFor = [&](const CRunRequest& r) {
        const std::string address = CBuf(r.url.GetText()).GetText();
        if (address == kSite)
            service.Drop("isp");
        auto it = p.net.answers.find(address);
        return it == p.net.answers.end() ? runtest::Status(404) : it->second;
    };
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(service.dials.size(), 1u); // the reconnection; the start found the line up
    EXPECT_GE(p.host.reconnectCalls, 1);
    // Links found while reconnecting move the queue: each address is still requested once.
    ASSERT_EQ(p.net.requests.size(), 3u);
    EXPECT_TRUE(Requested(p.net, "http://s.test/a.html"));
    EXPECT_TRUE(Requested(p.net, "http://s.test/b.html"));
    EXPECT_EQ(p.Final().find("Project Completed:"), 0u);
    EXPECT_TRUE(service.IsUp("isp"));
}

TEST_F(DialupWindows, ALineThatCannotBeReconnectedStopsTheRun)
{
    UseService();
    WriteProfileInt("Dialer", "AutoReconnect", 1);
    ASSERT_TRUE(Start());
    service.AddConnected("isp");
    service.outcomes = {FakeDialup::FAIL};
    runtest::RunProject p;
    PrepareRun(p);
    // Here the line drops at whichever request comes, and the one dial that follows fails. With no
    // retries set the run stops after the start page.
    p.net.answerFor = [&](const CRunRequest& r) {
        service.Drop("isp");
        auto it = p.net.answers.find(CBuf(r.url.GetText()).GetText());
        return it == p.net.answers.end() ? runtest::Status(404) : it->second;
    };
    // Run() returns true although the project was stopped; the failure shows in the final message
    // and its error of 1.
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(service.dials.size(), 1u);
    EXPECT_FALSE(Requested(p.net, "http://s.test/a.html"));
    ASSERT_EQ(p.host.finalMessages.size(), 1u);
    EXPECT_EQ(p.host.finalMessages[0].text.find(
                  "Project Stopped:  Your Internet connection was severed, and Tarnwick Quarn could not reconnect it."),
              0u);
    EXPECT_EQ(p.host.finalMessages[0].error, 1);
}

TEST_F(DialupWindows, HangUpWhenTheRunEnds)
{
    // An autoDisconnect of 0 means never, 1 at the end of the project and 2 at exit. Given on the
    // command line, /d hangs up whatever the profile says, and /a takes the decision away from the
    // profile: with "/aother" alone a setting of 1 is not followed.
    struct Case {
        std::vector<std::string> args;
        int use, autoDisconnect;
        std::vector<std::string> hungUp;
    } cases[] = {
        {{}, 1, 1, {"isp"}},                  // the entry, by the profile
        {{}, 1, 0, {}},                       // never
        {{}, 1, 2, {}},                       // only at exit
        {{"/d"}, 0, 0, {"isp", "other"}},     // /d on the default connection: every connection
        {{"/aother", "/d"}, 1, 2, {"other"}}, // /a names the entry
        {{"/aother"}, 1, 1, {}},              // /a without /d: no hang-up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "profile" : c.args.back());
        // A fresh fake for each row, so that calls and hang-ups of the row before are not counted
        // again.
        service = FakeDialup();
        UseService(c.use);
        WriteProfileInt("Dialer", "AutoDisconnect", static_cast<uint32_t>(c.autoDisconnect));
        ASSERT_TRUE(Start(c.args));
        service.AddConnected("isp");
        // Both entries are up, so the run finds its line whichever entry the row names and does
        // not dial. It also shows whether a hang-up reaches just the entry or every connection.
        service.AddConnected("other");
        {
            // The project lives in a block of its own because it points to the main window; it
            // must be gone before Finish() takes the program down.
            runtest::RunProject p;
            PrepareRun(p);
            ASSERT_TRUE(p.Run());
            EXPECT_EQ(service.dials.size(), 0u);
            EXPECT_EQ(service.hungUp, c.hungUp);
        }
        service.hungUp.clear();
        app->m_dialer.autoDisconnect = 0; // no hang-up at exit here
        Finish();
    }
}

TEST_F(DialupWindows, HangUpAtExitAsksFirstWhenConfigured)
{
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        service = FakeDialup();
        UseService();
        WriteProfileInt("Dialer", "AutoDisconnect", 2);
        WriteProfileInt("Dialer", "ConfirmDisconnect", 1);
        ASSERT_TRUE(Start());
        service.AddConnected("isp");
        boxes.clear();
        // Set before ExitInstance(), which asks its question and acts on the answer before it
        // returns.
        boxAnswer = answer;
        app->ExitInstance();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "Tarnwick Quarn would like to disconnect your computer from the Internet.  Is this OK?");
        EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
        // The question is asked in both rounds, but only Yes hangs up; after No the line stays as
        // it is.
        EXPECT_EQ(service.hungUp, answer == IDYES ? std::vector<std::string>{"isp"} : std::vector<std::string>{});
        Finish();
    }
    // Without the question, and with the entry no longer up: nothing to hang up.
    service = FakeDialup();
    UseService();
    WriteProfileInt("Dialer", "ConfirmDisconnect", 0);
    ASSERT_TRUE(Start());
    boxes.clear();
    app->ExitInstance();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(service.hungUp.empty());
}

TEST_F(DialupWindows, ConnectionsDialogKeepsItsSettingsInTheProfile)
{
    service.entries = {"Home", "Work", "Office"};
    SetDialupLibrary(&service);
    WriteProfileInt("Dialer", "Use", 0);
    WriteProfileString("Dialer", "Entry", "Work");
    WriteProfileInt("Dialer", "Retries", 2);
    WriteProfileString("Dialer", "Account", "old");
    WriteProfileInt("Dialer", "AutoDisconnect", 1);
    WriteProfileInt("Dialer", "ConfirmDisconnect", 1);
    ASSERT_TRUE(Start());
    // The controls that mean something only when an entry is dialled; the driver below checks them
    // as a group, before and after the entry is chosen.
    const uint32_t entryControls[] = {IDC_DIAL_ENTRY,   IDC_DIAL_ACCOUNT,        IDC_DIAL_PASSWORD, IDC_DIAL_NUMBER,
                                      IDC_DIAL_RETRIES, IDC_DIAL_HANG_UP_OTHERS, IDC_DIAL_RECONNECT};
    int step = 0;
    // The driver runs inside ExecuteCommand(), which returns after the dialog has closed. It
    // serves both openings: the first fills in the settings, the second only presses Cancel.
    SetModalDriver([&](QDialog* window) {
        auto* dialog = dynamic_cast<CConnectionsDlg*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connections"));
        auto* entries = Control<QComboBox>(dialog, IDC_DIAL_ENTRY);
        ASSERT_EQ(entries->count(), 3);
        // The count goes up at each opening: it is 0 the first time, so the settings are filled
        // in, and 1 the second time, which takes this branch.
        if (step++ == 1) {
            Control<QPushButton>(dialog, IDCANCEL)->click();
            return;
        }
        EXPECT_EQ(entries->currentText(), QStringLiteral("Work"));
        EXPECT_EQ(Control<QLineEdit>(dialog, IDC_DIAL_ACCOUNT)->text(), QStringLiteral("old"));
        EXPECT_EQ(Control<QLineEdit>(dialog, IDC_DIAL_RETRIES)->text(), QStringLiteral("2"));
        EXPECT_TRUE(Control<QAbstractButton>(dialog, IDC_DIAL_AT_PROJECT_END)->isChecked());
        EXPECT_TRUE(Control<QAbstractButton>(dialog, IDC_DIAL_CONFIRM)->isChecked());
        // The default connection: the entry's controls are off until an entry is chosen.
        for (uint32_t id : entryControls)
            EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;
        Control<QAbstractButton>(dialog, IDC_DIAL_THIS_ENTRY)->click();
        for (uint32_t id : entryControls)
            EXPECT_TRUE(dialog->GetDlgItem(id)->isEnabled()) << id;
        // Index 2 is "Office", the third entry in the order the service lists them.
        entries->setCurrentIndex(2);
        Control<QLineEdit>(dialog, IDC_DIAL_PASSWORD)->setText(QStringLiteral("dial-secret"));
        Control<QLineEdit>(dialog, IDC_DIAL_NUMBER)->setText(QStringLiteral("555-0199"));
        Control<QAbstractButton>(dialog, IDC_DIAL_RECONNECT)->click();
        Control<QAbstractButton>(dialog, IDC_DIAL_AT_EXIT)->click();
        quarntest::SaveShot(dialog, "connections");
        // A number outside 0 to 1000 and a text that is no number get different messages. Each
        // refusal must leave the dialog open, since the next round types into the same field.
        const char* refused[][2] = {{"1001", "Please enter an integer between 0 and 1000."},
                                    {"-1", "Please enter an integer between 0 and 1000."},
                                    {"two", "Please enter an integer."}};
        for (const auto& r : refused) {
            boxes.clear();
            Control<QLineEdit>(dialog, IDC_DIAL_RETRIES)->setText(QString::fromLatin1(r[0]));
            Control<QPushButton>(dialog, IDOK)->click();
            ASSERT_EQ(boxes.size(), 1u) << r[0];
            EXPECT_EQ(boxes[0].text, r[1]);
            EXPECT_TRUE(dialog->isVisible());
        }
        Control<QLineEdit>(dialog, IDC_DIAL_RETRIES)->setText(QStringLiteral("3"));
        boxes.clear();
        Control<QPushButton>(dialog, IDOK)->click();
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dialog->isVisible());
    });
    Frame()->ExecuteCommand(ID_CONNECTIONS);
    EXPECT_EQ(app->m_dialer.use, 1);
    EXPECT_EQ(app->m_dialer.entry, "Office");
    EXPECT_EQ(app->m_dialer.retries, 3);
    EXPECT_EQ(app->m_dialer.autoDisconnect, 2);
    EXPECT_EQ(app->m_dialer.autoReconnect, 1);
    // The default of 9 is a value no setting here takes, so a missing entry in the profile could
    // not pass for a stored one.
    EXPECT_EQ(GetProfileInt("Dialer", "Use", 9), 1u);
    EXPECT_EQ(GetProfileString("Dialer", "Entry"), "Office");
    EXPECT_EQ(GetProfileInt("Dialer", "Retries", 9), 3u);
    EXPECT_EQ(GetProfileString("Dialer", "Number"), "555-0199");
    EXPECT_EQ(GetProfileInt("Dialer", "AutoDisconnect", 9), 2u);
    EXPECT_EQ(GetProfileInt("Dialer", "AutoReconnect", 9), 1u);
    // The password is kept protected, never as it was typed.
    const std::string stored = GetProfileString("Dialer", "Password");
    // Read as a plain text the stored value is protected and does not contain the password; only
    // GetProfileSecret() gives it back.
    EXPECT_TRUE(IsProtectedSecret(stored));
    EXPECT_EQ(stored.find("dial-secret"), std::string::npos);
    EXPECT_EQ(GetProfileSecret("Dialer", "Password"), "dial-secret");
    // Cancel keeps everything.
    Frame()->ExecuteCommand(ID_CONNECTIONS);
    // The driver holds references to this test's locals, so it is taken out before they go. A step
    // of 2 proves that the second dialog really opened and was cancelled.
    SetModalDriver(ModalDriver());
    EXPECT_EQ(step, 2);
    EXPECT_EQ(app->m_dialer.entry, "Office");
}

// "work" does not match "Work", so the dialog falls back to the first entry, "Home".
TEST_F(DialupWindows, AnEntryNotInThePhoneBookPresetsTheFirst)
{
    service.entries = {"Home", "Work"};
    SetDialupLibrary(&service);
    WriteProfileString("Dialer", "Entry", "work"); // names are compared exactly
    ASSERT_TRUE(Start());
    SetModalDriver([&](QDialog* window) {
        auto* dialog = dynamic_cast<CDialog*>(window);
        EXPECT_EQ(Control<QComboBox>(dialog, IDC_DIAL_ENTRY)->currentText(), QStringLiteral("Home"));
        // An entry without account and password is taken as it is: the entry's own are used.
        Control<QAbstractButton>(dialog, IDC_DIAL_THIS_ENTRY)->click();
        // OK is accepted although no account was typed, and the account is stored empty; the box
        // list checked below shows that nothing was asked.
        Control<QPushButton>(dialog, IDOK)->click();
        EXPECT_FALSE(dialog->isVisible());
    });
    Frame()->ExecuteCommand(ID_CONNECTIONS);
    SetModalDriver(ModalDriver());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(app->m_dialer.entry, "Home");
    // The profile was given no Use value in this test; the 1 comes from the click on the entry's
    // button in the dialog.
    EXPECT_EQ(app->m_dialer.use, 1);
    EXPECT_EQ(app->m_dialer.account, "");
}

} // namespace
