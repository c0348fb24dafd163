// Dial-up control against a fake service: the system without one (every answer neutral), the
// phone book read by growing its array, connections found, hung up and waited for, the dial
// parameters, and the Connecting window's session: progress texts, redials 3000 ms apart with
// their titles, refusals, Cancel, and answers that arrive after their attempt.
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/message.h"
#include "project/dialsession.h"
#include "project/dialup.h"
#include "tests/support/fakedialup.h"

namespace
{

using quarntest::FakeDialup;
using quarntest::ScopedDialup;
using Clock = std::chrono::steady_clock;

// Whole milliseconds from a to b. The cast drops the fraction, so 2999.9 counts as 2999 and cannot
// pass a check for at least 3000.
long long MsBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// Stands in for the Connecting window and keeps each text in order. DestroyWindow only clears a
// flag, so the object and its texts can still be examined after the session has closed the window.
struct RecordingWindow : CDialWindow {
    std::vector<std::string> statuses, titles;
    bool exists = true;
    void SetStatusText(const CString& text) override { statuses.emplace_back(text.GetString()); }
    void SetTitle(const CString& text) override { titles.emplace_back(text.GetString()); }
    void DestroyWindow() override { exists = false; }
    bool WindowExists() override { return exists; }
};

// Sets the entry name and the number of attempts; the other fields of the request keep their
// defaults.
CDialRequest Request(const char* entry, int tries)
{
    CDialRequest request;
    request.entry = entry;
    request.tries = tries;
    return request;
}

TEST(Dialup, WithoutAServiceEveryAnswerIsNeutral)
{
    // Takes any service away, so that the calls below meet a system without dial-up.
    SetDialupLibrary(nullptr);
    EXPECT_FALSE(DialerLoad());
    EXPECT_EQ(0, g_bDialerAvailable);
    EXPECT_FALSE(DialerEnumEntries());
    EXPECT_FALSE(DialerEnumConnections());
    EXPECT_EQ(-1, DialerFindEntry("isp"));
    EXPECT_TRUE(DialerEntryName(0).IsEmpty());
    EXPECT_FALSE(DialerIsConnected(0));
    EXPECT_FALSE(DialerIsConnectedByName("isp"));
    EXPECT_FALSE(DialerHangUpAll());
    EXPECT_FALSE(DialerHangUp(0));
    EXPECT_FALSE(DialerHangUpByName("isp"));
    EXPECT_EQ(DIAL_NOT_STARTED, DialerDial(0, 0, "u", "p", "1", true));
    EXPECT_TRUE(DialerGetEntryUserName("isp").IsEmpty());
    EXPECT_TRUE(DialerGetEntryPassword("isp").IsEmpty());

    // The Connecting window's session ends at once: nothing dialled, nothing titled.
    RecordingWindow window;
    CDialSession session(Request("isp", 3));
    EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
    EXPECT_FALSE(window.exists);
    EXPECT_TRUE(window.titles.empty());
    // Three tries were asked for, but without a service none is counted as made.
    EXPECT_EQ(0, session.GetAttempts());
}

TEST(Dialup, PhoneBookAndConnections)
{
    FakeDialup service;
    service.entries = {"Home", "Work", "Office Line", "Backup", "isp"};
    ScopedDialup loaded(&service);
    ASSERT_EQ(1, g_bDialerAvailable);

    // Five entries: the array grows one record at a time until they fit.
    ASSERT_TRUE(DialerEnumEntries());
    // Each call offers room for one more record of 532 bytes: 1 x 532, 2 x 532 and so on, until 5
    // x 532 = 2660 holds the whole phone book.
    EXPECT_EQ((std::vector<DWORD>{532, 1064, 1596, 2128, 2660}), service.entryCallBytes);
    EXPECT_EQ(5, theRasEntries.GetCount());
    EXPECT_EQ(0, service.refusedSizes);
    EXPECT_EQ(1, DialerFindEntry("Work"));
    EXPECT_EQ(-1, DialerFindEntry("work")); // exact, case and all
    EXPECT_EQ(-1, DialerFindEntry("Offi"));
    EXPECT_EQ(std::string("Office Line"), DialerEntryName(2).GetString());
    // The valid indexes are 0 to 4, so 5 is the first one past the end. An index out of range
    // gives an empty name, not an error.
    EXPECT_TRUE(DialerEntryName(5).IsEmpty());
    EXPECT_TRUE(DialerEntryName(-1).IsEmpty());

    // Connected means a connection of the entry in the connected state.
    EXPECT_FALSE(DialerIsConnectedByName("Work"));
    service.AddConnected("Work");
    service.AddConnected("Home");
    EXPECT_TRUE(DialerIsConnectedByName("Work"));
    // Entry 0 is "Home". The index is a place in the phone book, not in the list of connections,
    // where "Work" comes first.
    EXPECT_TRUE(DialerIsConnected(0));
    EXPECT_FALSE(DialerIsConnected(3));
    EXPECT_FALSE(DialerIsConnected(5));
    service.Drop("Work");
    EXPECT_FALSE(DialerIsConnectedByName("Work"));
    // A dropped connection stays in the service's list but is no longer in the connected state, so
    // being listed is not enough to count as connected.
    EXPECT_EQ(2, theRasConnections.GetCount());

    // Hanging up an entry takes its first connection only; an entry without one is fine.
    service.AddConnected("Work");
    // The service now lists the dropped "Work", "Home" and the new "Work". Only the first is
    // taken, which leaves two.
    EXPECT_TRUE(DialerHangUpByName("Work"));
    EXPECT_EQ(std::vector<std::string>{"Work"}, service.hungUp);
    EXPECT_EQ(2u, service.connections.size());
    // A known entry without a connection is a success with nothing to do, while a name missing
    // from the phone book is a failure. Neither adds to the hang-ups.
    EXPECT_TRUE(DialerHangUpByName("Backup"));
    EXPECT_FALSE(DialerHangUpByName("nobody"));
    EXPECT_EQ(1u, service.hungUp.size());
    // All of them, in the order the service lists them.
    EXPECT_TRUE(DialerHangUpAll());
    EXPECT_EQ((std::vector<std::string>{"Work", "Home", "Work"}), service.hungUp);
    EXPECT_TRUE(service.connections.empty());
    EXPECT_EQ(0, service.refusedSizes);
}

TEST(Dialup, AServiceThatCountsMoreThanItFilledIsNotBelieved)
{
    // Fills the records as the plain fake does but claims three more than it filled: with one
    // entry or connection, the caller is told of four.
    struct Boasting : FakeDialup {
        DWORD EnumEntries(RASENTRYNAMEA* records, DWORD* bytes, DWORD* count) override
        {
            const DWORD answer = FakeDialup::EnumEntries(records, bytes, count);
            *count += 3;
            return answer;
        }
        DWORD EnumConnections(RASCONNA* records, DWORD* bytes, DWORD* count) override
        {
            const DWORD answer = FakeDialup::EnumConnections(records, bytes, count);
            *count += 3;
            return answer;
        }
    } service;
    service.entries = {"isp"};
    service.AddConnected("isp");
    ScopedDialup loaded(&service);
    // A count beyond the room that was offered makes the whole phone book fail, and the list is
    // left empty instead of holding records nobody filled.
    EXPECT_FALSE(DialerEnumEntries());
    EXPECT_EQ(0, theRasEntries.GetCount());
    // Connections are taken as filled, never past them.
    EXPECT_TRUE(DialerEnumConnections());
    EXPECT_EQ(1, theRasConnections.GetCount());
}

TEST(Dialup, ConnectionsThatCannotBeReadAreNotTakenForNone)
{
    struct Failing : FakeDialup {
        // Fails each time without touching the records or the counts, although a connection does
        // exist.
        DWORD EnumConnections(RASCONNA*, DWORD*, DWORD*) override { return 610; }
    } service;
    service.entries = {"isp"};
    service.AddConnected("isp");
    ScopedDialup loaded(&service);
    EXPECT_FALSE(DialerEnumConnections());
    EXPECT_FALSE(DialerIsConnectedByName("isp"));
    // False here, whereas an entry that is known to have no connection gives true. The caller can
    // thus tell "nothing to hang up" from "could not find out".
    EXPECT_FALSE(DialerHangUpByName("isp"));
    EXPECT_FALSE(DialerHangUpAll());
    EXPECT_TRUE(service.hungUp.empty());
}

TEST(Dialup, AHangUpIsWaitedForAtMostThreeSeconds)
{
    FakeDialup service;
    service.entries = {"isp"};
    service.AddConnected("isp");
    ScopedDialup loaded(&service);
    // DialerHangUp takes an index into the phone book, which is read here.
    ASSERT_TRUE(DialerEnumEntries());

    // The connection goes at once: one look at it, no wait.
    service.statusQueries = 0;
    auto start = Clock::now();
    EXPECT_TRUE(DialerHangUp(0));
    // The limit is far below the 3000 ms of a full wait, yet loose enough for a slow machine.
    EXPECT_LT(MsBetween(start, Clock::now()), 1000);
    EXPECT_EQ(1, service.statusQueries);

    // A connection that does not go is looked at every 100 ms and given up after 3000 ms.
    service.AddConnected("isp");
    service.hangUpsLinger = true;
    service.statusQueries = 0;
    start = Clock::now();
    // The answer is still true after the wait runs out: it does not promise that the connection is
    // gone, as the last check of this test shows.
    EXPECT_TRUE(DialerHangUp(0));
    const long long waited = MsBetween(start, Clock::now());
    EXPECT_GE(waited, DIAL_HANGUP_WAIT_MS);
    // 3000 ms at one look per 100 ms gives about 30 looks, with one more at the start. The upper
    // bound leaves a little room, and the low lower bound allows for sleeps that last longer than
    // asked.
    EXPECT_GE(service.statusQueries, 10);
    EXPECT_LE(service.statusQueries, 32);
    EXPECT_EQ(1u, service.connections.size());
}

TEST(Dialup, DialParameters)
{
    FakeDialup service;
    service.entries = {"isp", "other"};
    service.stored["isp"] = {"stored-user", "stored-pass"};
    ScopedDialup loaded(&service);
    ASSERT_TRUE(DialerEnumEntries());
    // The dial needs a window to notify. This one accepts each message and does nothing with it,
    // since only the parameters matter here.
    const HWND window = CreateMessageTarget([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });

    // Given texts are used; empty ones come from the entry.
    EXPECT_EQ(DIAL_STARTED, DialerDial(window, 0, "me", "", "555-0100", false));
    ASSERT_EQ(1u, service.dials.size());
    EXPECT_EQ("isp", service.dials[0].entry);
    EXPECT_EQ("me", service.dials[0].user);
    EXPECT_EQ("stored-pass", service.dials[0].password);
    EXPECT_EQ("555-0100", service.dials[0].number);
    EXPECT_EQ(window, service.dials[0].notify);

    // Connected already: not dialled again.
    EXPECT_EQ(DIAL_ALREADY_CONNECTED, DialerDial(window, 0, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(1u, service.dials.size());

    // Hang-up-others first clears every connection; a half-open one of the entry goes too.
    service.connections.clear();
    service.AddConnected("other");
    // This connection is not in the connected state, so it does not stop the dial as an existing
    // connection would; it has to be hung up first.
    service.connections.push_back({7, "isp", RASCS_ConnectDevice, false});
    EXPECT_EQ(DIAL_STARTED, DialerDial(window, 0, nullptr, nullptr, nullptr, true));
    EXPECT_EQ((std::vector<std::string>{"other", "isp"}), service.hungUp);
    EXPECT_EQ("stored-user", service.dials[1].user);
    // Without hang-up-others only the entry's own half-open connection is hung up.
    service.connections.clear();
    // The record of hang-ups is emptied so that the next check sees only what this dial hung up;
    // "other" must not appear in it.
    service.hungUp.clear();
    service.AddConnected("other");
    service.connections.push_back({8, "isp", RASCS_ConnectDevice, false});
    EXPECT_EQ(DIAL_STARTED, DialerDial(window, 0, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(std::vector<std::string>{"isp"}, service.hungUp);

    // Long texts are cut to their fields, with room for the NUL.
    service.connections.clear();
    // 300 and 200 characters are longer than the fields, which keep 256 and 128 of them.
    const std::string longName(300, 'u'), longNumber(200, '5');
    EXPECT_EQ(DIAL_STARTED, DialerDial(window, 1, longName.c_str(), "pw", longNumber.c_str(), false));
    EXPECT_EQ(std::string(256, 'u'), service.dials.back().user);
    EXPECT_EQ(std::string(128, '5'), service.dials.back().number);

    // Refused by the service, or an entry that is not there.
    service.connections.clear();
    // The fake uses up one outcome for each dial that reaches it, so this refusal applies to the
    // next dial only.
    service.outcomes = {FakeDialup::REFUSE};
    EXPECT_EQ(DIAL_NOT_STARTED, DialerDial(window, 0, nullptr, nullptr, nullptr, false));
    // With two entries, 2 is the first index past the end; -1, tried next, is what DialerFindEntry
    // gives for an unknown name.
    EXPECT_EQ(DIAL_NOT_STARTED, DialerDial(window, 2, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(DIAL_NOT_STARTED, DialerDial(window, -1, nullptr, nullptr, nullptr, false));

    EXPECT_EQ(std::string("stored-user"), DialerGetEntryUserName("isp").GetString());
    EXPECT_EQ(std::string("stored-pass"), DialerGetEntryPassword("isp").GetString());
    // Nothing is stored for "other", so its user name is empty.
    EXPECT_TRUE(DialerGetEntryUserName("other").IsEmpty());
    EXPECT_EQ(0, service.refusedSizes);
    DestroyMessageTarget(window);
}

TEST(DialSession, ConnectsAtTheFirstTryShowingEachStep)
{
    FakeDialup service;
    service.entries = {"isp"};
    ScopedDialup loaded(&service);
    RecordingWindow window;
    CDialSession session(Request("isp", 1));
    EXPECT_EQ(CDialSession::RESULT_CONNECTED, session.Run(&window));
    EXPECT_EQ(CDialSession::DS_CONNECTED, session.GetState());
    EXPECT_EQ(std::vector<std::string>{"Connecting to isp..."}, window.titles);
    // The same text coming again directly after itself gains a dot each time, from three to five.
    // After a different text it starts with three again, as the first and fourth lines show.
    const std::vector<std::string> expected = {
        "Verifying username and password...",
        "Opening port...",
        "Dialing...",
        "Verifying username and password...",
        "Verifying username and password....",
        "Verifying username and password.....",
        "Logging on to network...",
        "Connected.",
    };
    EXPECT_EQ(expected, window.statuses);
    EXPECT_FALSE(window.exists);
    EXPECT_EQ(1, session.GetAttempts());
    EXPECT_TRUE(service.IsUp("isp"));
    // The service reports to the session's own notify window, which is how the progress reaches
    // the texts above.
    EXPECT_EQ(session.GetNotifyWindow(), service.dials[0].notify);
}

TEST(DialSession, RedialsThreeSecondsApartWithTheirTitles)
{
    FakeDialup service;
    service.entries = {"isp"};
    // One failure for each of the three attempts, so the session ends only because its tries are
    // used up.
    service.outcomes = {FakeDialup::FAIL, FakeDialup::FAIL, FakeDialup::FAIL};
    ScopedDialup loaded(&service);
    RecordingWindow window;
    CDialSession session(Request("isp", 3)); // Retries 2
    EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
    EXPECT_EQ(CDialSession::DS_FAILED, session.GetState());
    ASSERT_EQ(3u, service.dials.size());
    // Measured from dial to dial, as the service saw them.
    EXPECT_GE(MsBetween(service.dials[0].when, service.dials[1].when), 3000);
    EXPECT_GE(MsBetween(service.dials[1].when, service.dials[2].when), 3000);
    const std::vector<std::string> titles = {"Connecting to isp...", "Connecting to isp (2nd try)",
                                             "Connecting to isp (3rd try)"};
    EXPECT_EQ(titles, window.titles);
    EXPECT_EQ("Connection failed.", window.statuses.back());
    // Each failed attempt is hung up, the last one included, so no half-open connection is left
    // behind.
    EXPECT_EQ((std::vector<std::string>{"isp", "isp", "isp"}), service.hungUp);
    EXPECT_TRUE(service.connections.empty());
    EXPECT_FALSE(window.exists);
    EXPECT_EQ(0, session.GetTriesLeft());
}

TEST(DialSession, OneTryFailsAtOnceAndARefusalIsNotRedialled)
{
    // One service serves all the blocks below, so its list of dials keeps growing: one after the
    // first block, two after the second, and no more after that.
    FakeDialup service;
    service.entries = {"isp"};
    ScopedDialup loaded(&service);
    {
        service.outcomes = {FakeDialup::FAIL};
        RecordingWindow window;
        CDialSession session(Request("isp", 0)); // raised to one attempt
        const auto start = Clock::now();
        EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
        // Less than the 3000 ms between redials: after the last attempt the session does not wait
        // any more.
        EXPECT_LT(MsBetween(start, Clock::now()), 2500);
        EXPECT_EQ(1u, service.dials.size());
    }
    {
        // The second outcome would connect if the session dialled again. A failure shows that a
        // refusal ends it, even with tries left.
        service.outcomes = {FakeDialup::REFUSE, FakeDialup::CONNECT};
        RecordingWindow window;
        CDialSession session(Request("isp", 3));
        EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
        EXPECT_EQ(2u, service.dials.size());
        // The refused dial reached the service but does not count as an attempt, and no title was
        // set for it.
        EXPECT_EQ(0, session.GetAttempts());
        EXPECT_TRUE(window.titles.empty());
        EXPECT_FALSE(window.exists);
    }
    {
        RecordingWindow window; // not in the phone book
        CDialSession session(Request("elsewhere", 3));
        // The entry is looked up when the session is made, so the index is known before Run.
        EXPECT_EQ(-1, session.GetEntryIndex());
        EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
        EXPECT_EQ(2u, service.dials.size());
    }
    {
        // Run reports success without a dial or a title when the entry is connected before it
        // starts.
        service.AddConnected("isp"); // already up: nothing to dial
        RecordingWindow window;
        CDialSession session(Request("isp", 3));
        EXPECT_EQ(CDialSession::RESULT_CONNECTED, session.Run(&window));
        EXPECT_EQ(2u, service.dials.size());
        EXPECT_TRUE(window.titles.empty());
    }
}

TEST(DialSession, AnAnswerOfAHungUpAttemptDoesNotConnectTheNext)
{
    FakeDialup service;
    service.entries = {"isp"};
    service.outcomes = {FakeDialup::FAIL, FakeDialup::CONNECT};
    // After the failure the service still sends a "connected" for the attempt that was hung up.
    service.staleConnectedAfterFailure = true;
    ScopedDialup loaded(&service);
    RecordingWindow window;
    CDialSession session(Request("isp", 2));
    EXPECT_EQ(CDialSession::RESULT_CONNECTED, session.Run(&window));
    // Had the late answer been believed, the session would have ended after one attempt.
    EXPECT_EQ(2, session.GetAttempts());
    ASSERT_EQ(2u, service.dials.size());
    // The late answer does not shorten the wait before the redial either.
    EXPECT_GE(MsBetween(service.dials[0].when, service.dials[1].when), 3000);
    EXPECT_EQ("Connecting to isp (2nd try)", window.titles.back());
    EXPECT_TRUE(service.IsUp("isp"));
}

TEST(DialSession, CancelHangsUpAndEndsWithResultTwo)
{
    FakeDialup service;
    service.entries = {"isp"};
    ScopedDialup loaded(&service);
    // Presses Cancel when a status text appears.
    struct CancellingWindow : RecordingWindow {
        // Set after the window is built and not owned by it; the session must live as long as a
        // Cancel can still come.
        CDialSession* session = nullptr;
        std::string cancelOn;
        int delayMs = -1; // -1: at once, from inside the progress
        void SetStatusText(const CString& text) override
        {
            // The text is recorded first, because the comparison below looks at the last recorded
            // one.
            RecordingWindow::SetStatusText(text);
            if (statuses.back() != cancelOn)
                return;
            // A negative delay calls Cancel from inside the session's own progress call, so the
            // session has to cope with being cancelled while it is reporting.
            if (delayMs < 0)
                session->Cancel();
            else
                QTimer::singleShot(delayMs, [this]() { session->Cancel(); });
        }
    };
    {
        // The attempt gets no final answer, so only the Cancel can end Run.
        service.outcomes = {FakeDialup::HANG};
        CDialSession session(Request("isp", 3));
        CancellingWindow window;
        window.session = &session;
        window.cancelOn = "Dialing...";
        EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
        // The result is the same as for a failed dial; the state tells the two apart.
        EXPECT_EQ(CDialSession::DS_CANCELLED, session.GetState());
        EXPECT_TRUE(session.IsCancelled());
        EXPECT_EQ(std::vector<std::string>{"isp"}, service.hungUp);
        EXPECT_TRUE(service.connections.empty());
        // The window stays until its owner closes it; what the service still says closes it.
        EXPECT_TRUE(window.exists);
        // Posted, not sent: the message waits in the queue until PumpMessages delivers it, after
        // Run has returned.
        PostMessage(session.GetNotifyWindow(), WM_RASDIALEVENT, RASCS_ConnectDevice, 0);
        PumpMessages();
        // The late progress event closes the window but puts no dialling text back.
        EXPECT_EQ("Hanging up...", window.statuses.back());
        EXPECT_FALSE(window.exists);
        EXPECT_EQ(1u, service.dials.size());
    }
    {
        // Cancel while waiting to redial: no further attempt.
        service.dials.clear();
        service.hungUp.clear();
        // The second outcome would connect, so a redial that was not stopped would show up as a
        // second dial.
        service.outcomes = {FakeDialup::FAIL, FakeDialup::CONNECT};
        CDialSession session(Request("isp", 3));
        CancellingWindow window;
        window.session = &session;
        window.cancelOn = "Connection failed.";
        // 200 ms after the failure falls well inside the 3000 ms wait for the redial.
        window.delayMs = 200;
        EXPECT_EQ(CDialSession::RESULT_FAILED, session.Run(&window));
        EXPECT_EQ(CDialSession::DS_CANCELLED, session.GetState());
        const auto start = Clock::now();
        // Pumps messages for 3400 ms, longer than the redial wait, so that a redial still pending
        // would have time to happen before the dials are counted.
        while (MsBetween(start, Clock::now()) < 3400)
            WaitAndPumpMessages(100);
        EXPECT_EQ(1u, service.dials.size());
        EXPECT_EQ(CDialSession::DS_CANCELLED, session.GetState());
    }
}

} // namespace
