// ctest-label: thread
// The message layer on a QCoreApplication: targets on the main thread, senders on workers.
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/message.h"
#include "platform/thread.h"
#include "tests/platform/blocked_sender.h"

namespace
{

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Runs an event loop (the outermost one when called from a test body) until done() holds or the
// time is up; true when done() held.
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QEventLoop loop;
    QTimer check;
    auto start = Clock::now();
    QObject::connect(&check, &QTimer::timeout, [&]() {
        if (done() || MsSince(start) > timeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

// Waits on this thread without running any loop, so that queued messages stay queued.
void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_TEST2 = WM_USER + 2;
constexpr UINT WM_DONE = WM_USER + 3;

// A callback target that is destroyed with the test.
class Target
{
public:
    explicit Target(MessageHandler handler) : m_hwnd(CreateMessageTarget(std::move(handler))) {}
    ~Target()
    {
        if (m_hwnd)
            DestroyMessageTarget(m_hwnd);
    }
    HWND hwnd() const { return m_hwnd; }
    void Destroy()
    {
        DestroyMessageTarget(m_hwnd);
        m_hwnd = 0;
    }

private:
    HWND m_hwnd;
};

TEST(Message, SendFromWorkerWaitsForTheHandlerOnTheOwningThread)
{
    std::thread::id handlerThread;
    std::atomic<bool> handlerReturned{false};
    Target target([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_TEST)
            return 0;
        handlerThread = std::this_thread::get_id();
        SleepMs(30);
        handlerReturned = true;
        return static_cast<LRESULT>(w) * 10 + l;
    });
    ASSERT_NE(target.hwnd(), 0u);

    std::atomic<LRESULT> result{-1};
    std::atomic<bool> sawReturn{false};
    std::thread worker([&]() {
        result = SendMessage(target.hwnd(), WM_TEST, 4, 2);
        sawReturn = handlerReturned.load();
    });
    EXPECT_TRUE(RunLoopUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(sawReturn.load()) << "the send came back before its handler had finished";
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(Message, SendFromTheOwningThreadIsADirectCallEvenUnderARecursiveLock)
{
    CCriticalSection lock;
    int depth = 0;
    Target target([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        CSingleLock hold(lock); // the manager's handler path takes the same lock again
        return msg == WM_TEST ? ++depth : 0;
    });
    {
        CSingleLock hold(lock);
        // No loop runs here: a queued send would never come back.
        EXPECT_EQ(SendMessage(target.hwnd(), WM_TEST, 0, 0), 1);
        DWORD_PTR r = 0;
        EXPECT_EQ(SendMessageTimeout(target.hwnd(), WM_TEST, 0, 0, SMTO_NORMAL, 250, &r), 1);
        EXPECT_EQ(r, 2u);
    }
    EXPECT_EQ(depth, 2);
}

TEST(Message, UnknownTargetsAnswerZero)
{
    Target target([](UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    HWND gone = target.hwnd();
    target.Destroy();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessage(gone, WM_TEST, 0, 0), 0);
    EXPECT_EQ(SendMessage(0, WM_TEST, 0, 0), 0);
    EXPECT_FALSE(PostMessage(gone, WM_TEST, 0, 0));
    DWORD_PTR r = 99;
    EXPECT_EQ(SendMessageTimeout(gone, WM_TEST, 0, 0, SMTO_NORMAL, 250, &r), 0);
    EXPECT_EQ(r, 99u);
    std::atomic<LRESULT> fromWorker{-1};
    std::thread worker([&]() { fromWorker = SendMessage(gone, WM_TEST, 0, 0); });
    worker.join();
    EXPECT_EQ(fromWorker.load(), 0);
}

// The connection's late state message, sent with the 250 ms time-out, must still be handled, and
// before the same worker's final blocking message, while the object it names is still alive.
TEST(Message, TimedSendGoesOnAfterTheTimeOutAndIsHandledLaterInOrder)
{
    struct Conn {
        int state = 3;
    };
    std::vector<int> seen;
    Target target([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_TEST)
            seen.push_back(reinterpret_cast<Conn*>(w)->state * 100 + static_cast<int>(l));
        if (msg == WM_DONE)
            seen.push_back(-reinterpret_cast<Conn*>(w)->state);
        return 5;
    });

    std::atomic<long> timedMs{-1};
    std::atomic<LRESULT> timedOk{-1};
    std::atomic<LRESULT> doneResult{-1};
    std::atomic<bool> timedReturned{false};
    std::thread worker([&]() {
        auto conn = std::make_unique<Conn>();
        auto start = Clock::now();
        DWORD_PTR r = 1234;
        timedOk =
            SendMessageTimeout(target.hwnd(), WM_TEST, reinterpret_cast<WPARAM>(conn.get()), 1, SMTO_NORMAL, 250, &r);
        timedMs = MsSince(start);
        timedReturned = true;
        conn->state = 4;
        doneResult = SendMessage(target.hwnd(), WM_DONE, reinterpret_cast<WPARAM>(conn.get()), 0);
        conn.reset(); // deleted right after its final message, as a connection is
    });
    // The main thread does not pump until the timed send has given up.
    auto start = Clock::now();
    while (!timedReturned && MsSince(start) < 5000)
        SleepMs(5);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(RunLoopUntil([&] { return doneResult.load() != -1; }));
    worker.join();
    EXPECT_EQ(timedOk.load(), 0);
    EXPECT_GE(timedMs.load(), 240);
    EXPECT_LT(timedMs.load(), 1500);
    EXPECT_EQ(doneResult.load(), 5);
    // The handler saw the state as it was when it ran (4), and the timed message came first.
    EXPECT_EQ(seen, (std::vector<int>{401, -4}));
}

TEST(Message, TimedSendAnsweredInTimeGivesTheResult)
{
    Target target([](UINT, WPARAM w, LPARAM) -> LRESULT { return static_cast<LRESULT>(w) + 1; });
    std::atomic<LRESULT> ok{-1};
    std::atomic<DWORD_PTR> result{0};
    std::thread worker([&]() {
        DWORD_PTR r = 0;
        ok = SendMessageTimeout(target.hwnd(), WM_TEST, 41, 0, SMTO_NORMAL, 5000, &r);
        result = r;
    });
    EXPECT_TRUE(RunLoopUntil([&] { return ok.load() != -1; }));
    worker.join();
    EXPECT_EQ(ok.load(), 1);
    EXPECT_EQ(result.load(), 42u);
}

TEST(Message, PostedMessagesAreQueuedInOrderWithSentOnes)
{
    std::vector<int> seen;
    Target target([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_TEST)
            seen.push_back(static_cast<int>(w));
        return 0;
    });
    // A post from the owning thread is queued, never called at once.
    ASSERT_TRUE(PostMessage(target.hwnd(), WM_TEST, 1, 0));
    ASSERT_TRUE(PostMessage(target.hwnd(), WM_TEST, 2, 0));
    EXPECT_TRUE(seen.empty());
    std::atomic<bool> workerDone{false};
    std::thread worker([&]() {
        PostMessage(target.hwnd(), WM_TEST, 3, 0);
        SendMessage(target.hwnd(), WM_TEST, 4, 0);
        PostMessage(target.hwnd(), WM_TEST, 5, 0);
        workerDone = true;
    });
    EXPECT_TRUE(RunLoopUntil([&] { return workerDone && seen.size() == 5; }));
    worker.join();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

// A handler that opens a loop of its own (a modal dialog, a message box) still gets the messages
// queued behind it and those that arrive while it is open.
TEST(Message, SendsAreHandledInsideANestedLoop)
{
    std::vector<std::pair<int, int>> seen; // (message value, loop level when handled)
    std::atomic<bool> secondHandled{false};
    std::atomic<bool> thirdHandled{false};
    Target target([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        seen.emplace_back(static_cast<int>(w), QThread::currentThread()->loopLevel());
        if (msg == WM_TEST) {
            QEventLoop modal;
            QTimer poll;
            auto start = Clock::now();
            QObject::connect(&poll, &QTimer::timeout, [&]() {
                if ((secondHandled && thirdHandled) || MsSince(start) > 5000)
                    modal.quit();
            });
            poll.start(2);
            modal.exec();
        } else if (w == 2) {
            secondHandled = true;
        } else if (w == 3) {
            thirdHandled = true;
        }
        return static_cast<LRESULT>(w);
    });
    std::atomic<LRESULT> second{-1};
    std::atomic<LRESULT> third{-1};
    std::atomic<bool> secondQueued{false};
    std::thread first([&]() {
        PostMessage(target.hwnd(), WM_TEST, 1, 0);
        secondQueued = true;
        second = SendMessage(target.hwnd(), WM_TEST2, 2, 0); // queued behind the modal handler
    });
    while (!secondQueued)
        SleepMs(1);
    SleepMs(20); // let the second message reach the queue before anything is handled
    std::thread later([&]() {
        SleepMs(50);
        third = SendMessage(target.hwnd(), WM_TEST2, 3, 0); // arrives while the modal loop runs
    });
    EXPECT_TRUE(RunLoopUntil([&] { return second.load() != -1 && third.load() != -1; }));
    first.join();
    later.join();
    EXPECT_EQ(second.load(), 2);
    EXPECT_EQ(third.load(), 3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(1, 1));
    EXPECT_EQ(seen[1], std::make_pair(2, 2));
    EXPECT_EQ(seen[2], std::make_pair(3, 2));
}

TEST(Message, PumpMessagesDeliversWhatIsQueued)
{
    int handled = 0;
    Target target([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    std::atomic<LRESULT> result{-1};
    std::thread worker([&]() { result = SendMessage(target.hwnd(), WM_TEST, 0, 0); });
    auto start = Clock::now();
    while (result == -1 && MsSince(start) < 5000)
        WaitAndPumpMessages(10); // a waiting loop in the manner of the end of a run
    worker.join();
    EXPECT_EQ(result.load(), 1);
    PostMessage(target.hwnd(), WM_TEST, 0, 0);
    PumpMessages();
    EXPECT_EQ(handled, 2);
}

TEST(Message, ABlockedSenderIsReleasedWhenItsTargetGoes)
{
    bool called = false;
    auto target = std::make_unique<Target>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        called = true;
        return 9;
    });
    quarntest::BlockedSender sender(target->hwnd());
    auto start = Clock::now();
    target.reset();
    EXPECT_EQ(sender.Result(5000), 0);
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_FALSE(called);
    PumpMessages(); // nothing of it is left to handle
    EXPECT_FALSE(called);
}

// A timed send whose target goes before the handler ran was not answered: it reports 0, not a
// handler's result of 0.
TEST(Message, ATimedSendReleasedByItsTargetGoingReportsNoAnswer)
{
    bool called = false;
    auto target = std::make_unique<Target>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        called = true;
        return 9;
    });
    HWND hwnd = target->hwnd();
    std::atomic<bool> sending{false};
    std::atomic<LRESULT> ok{-1};
    std::atomic<DWORD_PTR> result{77};
    std::thread worker([&]() {
        sending = true;
        DWORD_PTR r = 77;
        ok = SendMessageTimeout(hwnd, WM_TEST, 0, 0, SMTO_NORMAL, 20000, &r);
        result = r;
    });
    while (!sending)
        SleepMs(1);
    SleepMs(50); // no loop runs: the message waits in the queue
    target.reset();
    worker.join();
    EXPECT_FALSE(called);
    EXPECT_EQ(ok.load(), 0);
    EXPECT_EQ(result.load(), 77u);
}

class CountingTarget : public CMsgTarget
{
public:
    ~CountingTarget() override { Destroy(); }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_TIMER)
            ticks.push_back(static_cast<UINT>(wParam));
        if (msg == WM_CLOSE) {
            Destroy(); // a handler may destroy its own target
            return 3;
        }
        return 0;
    }
    std::vector<UINT> ticks;
};

TEST(Message, AnObjectTargetMayDestroyItselfInItsHandler)
{
    CountingTarget target;
    HWND hwnd = target.Create();
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(target.Create(), hwnd);
    std::atomic<LRESULT> result{-1};
    std::thread worker([&]() { result = SendMessage(hwnd, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(RunLoopUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 3);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(target.GetSafeHwnd(), 0u);
}

TEST(Message, TimersTickByIdUntilKilled)
{
    CountingTarget target;
    HWND hwnd = target.Create();
    EXPECT_EQ(SetTimer(hwnd, 0, 20), 0u);
    EXPECT_EQ(SetTimer(hwnd, 7, 20), 7u);
    EXPECT_EQ(SetTimer(hwnd, 8, 500), 8u);
    EXPECT_EQ(SetTimer(hwnd, 8, 15), 8u); // restarted with a new interval, not doubled
    EXPECT_TRUE(RunLoopUntil([&] {
        int sevens = 0, eights = 0;
        for (UINT id : target.ticks)
            (id == 7 ? sevens : eights)++;
        return sevens >= 3 && eights >= 3;
    }));
    for (UINT id : target.ticks)
        EXPECT_TRUE(id == 7 || id == 8);
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    EXPECT_TRUE(KillTimer(hwnd, 8));
    size_t before = target.ticks.size();
    RunLoopUntil([] { return false; }, 100);
    EXPECT_EQ(target.ticks.size(), before);

    // Timers belong to the target's thread.
    std::atomic<UINT> foreign{99};
    std::thread worker([&]() { foreign = SetTimer(hwnd, 5, 20); });
    worker.join();
    EXPECT_EQ(foreign.load(), 0u);
    // Destroying the target stops its timers.
    SetTimer(hwnd, 9, 10);
    target.Destroy();
    before = target.ticks.size();
    RunLoopUntil([] { return false; }, 60);
    EXPECT_EQ(target.ticks.size(), before);
}

// Callers count on a whole interval (a redial waits 3000 ms): a tick never comes early.
TEST(Message, ATimerNeverTicksBeforeItsInterval)
{
    std::vector<std::chrono::steady_clock::time_point> ticks;
    HWND hwnd = CreateMessageTarget([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TIMER)
            ticks.push_back(std::chrono::steady_clock::now());
        return 0;
    });
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SetTimer(hwnd, 3, 400), 3u);
    EXPECT_TRUE(RunLoopUntil([&] { return ticks.size() >= 3; }));
    KillTimer(hwnd, 3);
    // The k-th tick comes k whole intervals after the start at the earliest.
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(ticks[k] - start).count(),
                  static_cast<long long>(k + 1) * 400000 - 500)
            << k;
    DestroyMessageTarget(hwnd);
}

TEST(Message, TimersTickInsideANestedLoop)
{
    CountingTarget target;
    HWND hwnd = target.Create();
    SetTimer(hwnd, 1, 10);
    int levelSeen = 0;
    QTimer::singleShot(0, [&]() {
        // A modal loop opened from the outermost one, as a message box would be.
        RunLoopUntil([&] {
            levelSeen = std::max(levelSeen, QThread::currentThread()->loopLevel());
            return target.ticks.size() >= 3;
        });
    });
    RunLoopUntil([&] { return target.ticks.size() >= 3; });
    EXPECT_GE(target.ticks.size(), 3u);
    EXPECT_EQ(levelSeen, 2);
}

// Idle processing: the count rises while the hook asks for more and nothing is queued, starts
// again at 0 after a message, and never runs inside a nested loop or a pump.
class Idle : public ::testing::Test
{
protected:
    void TearDown() override { SetIdleHook(nullptr); }
};

TEST_F(Idle, CountRisesWhileTheHookAsksForMoreAndStartsAgainAfterAMessage)
{
    std::vector<LONG> counts;
    int handled = 0;
    Target target([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    ASSERT_TRUE(SetIdleHook([&](LONG count) {
        counts.push_back(count);
        return count < 3;
    }));
    std::thread worker([&]() {
        SleepMs(100);
        SendMessage(target.hwnd(), WM_TEST, 0, 0);
    });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2, 3, 0, 1, 2, 3}));
}

// Idle calls and the messages they post are served in rounds without the loop going round each
// time; an idle handler that always asks for more and always posts must still leave Qt's own
// events (a timer here) their turn.
TEST_F(Idle, AnIdleHandlerThatAlwaysPostsLeavesTimersTheirTurn)
{
    int handled = 0;
    int calls = 0;
    Target target([&](UINT, WPARAM, LPARAM) -> LRESULT { return ++handled; });
    ASSERT_TRUE(SetIdleHook([&](LONG) {
        ++calls;
        PostMessage(target.hwnd(), WM_TEST, 0, 0);
        return true;
    }));
    const auto start = Clock::now();
    long long firedAfterMs = -1;
    QEventLoop loop;
    QTimer::singleShot(20, [&] { firedAfterMs = MsSince(start); });
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    SetIdleHook(nullptr);
    EXPECT_GE(firedAfterMs, 20);
    EXPECT_LT(firedAfterMs, 200) << "the timer waited behind the idle calls";
    EXPECT_GT(calls, 10);
    EXPECT_GE(handled, calls - 1); // each post handled before the next idle call
}

TEST_F(Idle, NeverInsideANestedLoopOrAPumpNorBetweenAPostAndItsHandling)
{
    bool inNested = false;
    bool idleInNested = false;
    int posted = 0;
    int handledPosts = 0;
    bool idleWithPostOutstanding = false;
    std::vector<int> levels;
    Target target([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_COMMAND) {
            ++handledPosts;
            return 0;
        }
        if (msg == WM_TEST) { // a message box
            inNested = true;
            RunLoopUntil([] { return false; }, 80);
            inNested = false;
        }
        if (msg == WM_TEST2) { // a progress window's pump
            inNested = true;
            auto start = Clock::now();
            while (MsSince(start) < 80)
                WaitAndPumpMessages(5);
            inNested = false;
        }
        return 0;
    });
    ASSERT_TRUE(SetIdleHook([&](LONG count) {
        levels.push_back(QThread::currentThread()->loopLevel());
        if (inNested)
            idleInNested = true;
        if (posted != handledPosts)
            idleWithPostOutstanding = true;
        if (count == 0 && posted < 20) {
            ++posted; // as the idle handler posts Start to the main window
            PostMessage(target.hwnd(), WM_COMMAND, 32775, 0);
        }
        return true;
    }));
    std::thread worker([&]() {
        SleepMs(30);
        SendMessage(target.hwnd(), WM_TEST, 0, 0);
        SendMessage(target.hwnd(), WM_TEST2, 0, 0);
    });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    worker.join();
    EXPECT_FALSE(idleInNested);
    EXPECT_FALSE(idleWithPostOutstanding);
    EXPECT_GT(posted, 1);
    EXPECT_FALSE(levels.empty());
    for (int level : levels)
        EXPECT_EQ(level, 1);

    // The modal counter alone holds idle processing back in the outermost loop too.
    levels.clear();
    EnterModalLoop();
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    LeaveModalLoop();
    EXPECT_TRUE(levels.empty());
}

TEST(Message, EightSendersDeliverEverythingInOrderPerSender)
{
    constexpr int kSenders = 8;
    constexpr int kMessages = 3000;
    std::vector<int> next(kSenders, 0);
    int outOfOrder = 0;
    Target target([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_TEST && msg != WM_TEST2)
            return -1;
        int sender = static_cast<int>(w);
        if (l != next[sender])
            ++outOfOrder;
        next[sender] = static_cast<int>(l) + 1;
        return l * 2 + 1;
    });
    std::atomic<int> wrongResults{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s]() {
            for (int i = 0; i < kMessages; ++i) {
                if (i % 10 == 9) { // posts mixed in keep their place in the FIFO
                    PostMessage(target.hwnd(), WM_TEST2, s, i);
                    continue;
                }
                if (SendMessage(target.hwnd(), WM_TEST, s, i) != i * 2 + 1)
                    ++wrongResults;
            }
            ++finished;
        });
    }
    auto start = Clock::now();
    EXPECT_TRUE(RunLoopUntil(
        [&] {
            if (finished < kSenders)
                return false;
            for (int n : next)
                if (n != kMessages)
                    return false;
            return true;
        },
        60000));
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(wrongResults.load(), 0);
    for (int s = 0; s < kSenders; ++s)
        EXPECT_EQ(next[s], kMessages) << "sender " << s;
    RecordProperty("ms", static_cast<int>(MsSince(start)));
}

// A pair of sends from a worker: the first handler, then what comes between (on the owner's
// thread), then the second. The second joins the end of the queue when the first handler returns,
// as it would have been sent then: a message posted while the first handler runs comes before it,
// and a loop that the first handler runs does not handle it. The worker waits once, for both.
TEST(Message, APairOfSendsKeepsTheOrderOfTwoSends)
{
    for (bool nestedLoop : {false, true}) {
        std::vector<std::string> seen;
        std::thread::id betweenThread;
        HWND hwnd = 0;
        Target target([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (msg == WM_TEST) {
                seen.push_back("first");
                std::thread([&] { PostMessage(hwnd, WM_DONE, 0, 0); }).join();
                if (nestedLoop)
                    RunLoopUntil([] { return false; }, 100);
                seen.push_back("first ends");
                return 10;
            }
            if (msg == WM_TEST2) {
                seen.push_back("second");
                return static_cast<LRESULT>(w) + 20;
            }
            if (msg == WM_DONE)
                seen.push_back("other");
            return 0;
        });
        hwnd = target.hwnd();
        std::atomic<LRESULT> result{-1};
        LRESULT first = -1;
        std::atomic<int> betweenRuns{0};
        std::thread worker([&] {
            result = SendMessagePair(
                hwnd, WM_TEST, 0, 0,
                [&] {
                    ++betweenRuns;
                    betweenThread = std::this_thread::get_id();
                    seen.push_back("between");
                },
                WM_TEST2, 3, 0, -1, &first);
        });
        EXPECT_TRUE(RunLoopUntil([&] { return result.load() != -1; }));
        worker.join();
        RunLoopUntil([&] { return seen.size() >= 5; }, 1000);
        EXPECT_EQ(result.load(), 23);
        EXPECT_EQ(first, 10);
        EXPECT_EQ(betweenRuns.load(), 1);
        EXPECT_EQ(betweenThread, std::this_thread::get_id());
        if (nestedLoop) {
            EXPECT_EQ(seen, (std::vector<std::string>{"first", "other", "first ends", "between", "second"}));
        } else {
            EXPECT_EQ(seen, (std::vector<std::string>{"first", "first ends", "between", "other", "second"}));
        }
    }

    // From the owner's own thread: the three steps at once.
    std::vector<std::string> seen;
    Target target([&](UINT, WPARAM w, LPARAM) -> LRESULT {
        seen.push_back("handler");
        return static_cast<LRESULT>(w) + 20;
    });
    LRESULT first = -1;
    EXPECT_EQ(SendMessagePair(
                  target.hwnd(), WM_TEST2, 1, 0, [&] { seen.push_back("between"); }, WM_TEST2, 2, 0, 250, &first),
              1);
    EXPECT_EQ(first, 21);
    EXPECT_EQ(seen, (std::vector<std::string>{"handler", "between", "handler"}));
}

// The second send of a pair with a time-out: the time counts from the end of the first handler,
// so a slow first handler holds the worker as a plain send would, and a second handler that does
// not answer releases it a quarter second later; the second is still handled afterwards.
TEST(Message, TheTimeOutOfAPairCountsFromTheFirstHandlersEnd)
{
    Clock::time_point firstEnd{}, secondHandled{};
    Target target([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            SleepMs(600);
            firstEnd = Clock::now();
            return 1;
        }
        if (msg == WM_TEST2) {
            SleepMs(1000);
            secondHandled = Clock::now();
        }
        return 5;
    });
    std::atomic<LRESULT> result{-1};
    Clock::time_point returned{};
    std::thread worker([&] {
        result = SendMessagePair(
            target.hwnd(), WM_TEST, 0, 0, [] {}, WM_TEST2, 0, 0, 250);
        returned = Clock::now();
    });
    EXPECT_TRUE(RunLoopUntil([&] { return secondHandled != Clock::time_point{}; }));
    worker.join();
    EXPECT_EQ(result.load(), 0); // not answered in time
    EXPECT_GE(returned - firstEnd, std::chrono::milliseconds(240));
    EXPECT_LT(returned - firstEnd, std::chrono::milliseconds(900));
    EXPECT_LT(returned, secondHandled);
}

// A target that goes before the first of a pair is handled, or while it is: the sender is let go
// with 0, what comes between runs once all the same (on the sender when no handler got there),
// and the second is never handled.
TEST(Message, APairToATargetThatGoesLetsTheSenderGo)
{
    for (bool duringFirst : {false, true}) {
        std::atomic<int> seconds{0}, betweenRuns{0};
        std::unique_ptr<Target> target;
        target = std::make_unique<Target>([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_TEST)
                target->Destroy();
            if (msg == WM_TEST2)
                ++seconds;
            return 7;
        });
        const HWND hwnd = target->hwnd();
        std::atomic<LRESULT> result{-1};
        std::thread worker([&] {
            result = SendMessagePair(
                hwnd, WM_TEST, 0, 0, [&] { ++betweenRuns; }, WM_TEST2, 0, 0);
        });
        if (duringFirst) {
            EXPECT_TRUE(RunLoopUntil([&] { return result.load() != -1; }));
        } else {
            SleepMs(100); // queued, not handled: this thread runs no loop
            target->Destroy();
        }
        worker.join();
        EXPECT_EQ(result.load(), 0) << duringFirst;
        EXPECT_EQ(betweenRuns.load(), 1) << duringFirst;
        RunLoopUntil([] { return false; }, 50);
        EXPECT_EQ(seconds.load(), 0) << duringFirst;
    }
}

// A timed send in two halves: an answer that comes while the sender does something else is
// there at the end, and the time-out counts from the beginning; on the owner's own thread the
// handler runs at the beginning.
TEST(Message, ATimedSendInTwoHalvesCountsFromItsBeginning)
{
    std::atomic<int> handlerMs{0};
    Target target([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_TEST)
            SleepMs(handlerMs.load());
        return static_cast<LRESULT>(w) + 1;
    });
    struct Case {
        int handlerMs, meanwhileMs;
        LRESULT answered;
    };
    for (const Case& c : {Case{0, 150, 1}, Case{600, 100, 0}}) {
        handlerMs = c.handlerMs;
        std::atomic<LRESULT> ok{-1};
        DWORD_PTR result = 0;
        long endMs = 0;
        std::thread worker([&] {
            auto begin = Clock::now();
            EXPECT_TRUE(BeginSendMessageTimeout(target.hwnd(), WM_TEST, 41, 0));
            SleepMs(c.meanwhileMs); // the owner answers meanwhile, or is still busy
            auto end = Clock::now();
            ok = EndSendMessageTimeout(250, &result);
            endMs = MsSince(end);
            EXPECT_LT(MsSince(begin), 500);
        });
        EXPECT_TRUE(RunLoopUntil([&] { return ok.load() != -1; }));
        worker.join();
        EXPECT_EQ(ok.load(), c.answered) << c.handlerMs;
        if (c.answered) {
            EXPECT_EQ(result, 42u);
            EXPECT_LT(endMs, 50); // nothing left to wait for
        } else {
            EXPECT_GE(endMs, 120); // the rest of the quarter second from the beginning
        }
        RunLoopUntil([] { return false; }, 700); // the late one is handled
    }
    handlerMs = 0;
    DWORD_PTR result = 0;
    EXPECT_TRUE(BeginSendMessageTimeout(target.hwnd(), WM_TEST, 6, 0));
    EXPECT_EQ(EndSendMessageTimeout(250, &result), 1);
    EXPECT_EQ(result, 7u);
    EXPECT_FALSE(BeginSendMessageTimeout(0, WM_TEST, 0, 0));
    EXPECT_EQ(EndSendMessageTimeout(250, &result), 0);
}

// A posted message's follow-up runs once, after its handler on the owner's thread; when the
// target goes before the message is handled, on the thread that destroys it; at once for no target.
TEST(Message, APostedFollowUpRunsOnceWhateverBecomesOfItsMessage)
{
    std::vector<std::string> seen;
    std::thread::id thenThread;
    auto target = std::make_unique<Target>([&](UINT, WPARAM, LPARAM) -> LRESULT {
        seen.push_back("handler");
        return 0;
    });
    std::thread([&] {
        EXPECT_TRUE(PostMessageThen(target->hwnd(), WM_TEST, 0, 0, [&] {
            seen.push_back("then");
            thenThread = std::this_thread::get_id();
        }));
    }).join();
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(RunLoopUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"handler", "then"}));
    EXPECT_EQ(thenThread, std::this_thread::get_id());

    seen.clear();
    std::thread([&] { PostMessageThen(target->hwnd(), WM_TEST, 0, 0, [&] { seen.push_back("then"); }); }).join();
    target->Destroy();
    EXPECT_EQ(seen, (std::vector<std::string>{"then"})); // dropped unhandled
    RunLoopUntil([] { return false; }, 50);
    EXPECT_EQ(seen.size(), 1u);

    bool ran = false;
    EXPECT_FALSE(PostMessageThen(0, WM_TEST, 0, 0, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(Threads, WorkersAreCountedAndWaitedForWithATimeOut)
{
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> ran{0};
    int before = GetWorkerThreadCount();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(StartWorkerThread([&]() {
            std::lock_guard<std::mutex> wait(gate);
            ++ran;
        }));
    ASSERT_TRUE(StartWorkerThread([]() { throw 1; }, ThreadPriority::Idle)); // swallowed, still counted off
    EXPECT_GE(GetWorkerThreadCount(), before + 3);
    auto start = Clock::now();
    EXPECT_FALSE(WaitForWorkerThreads(100));
    EXPECT_GE(MsSince(start), 90);
    closed.unlock();
    EXPECT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_EQ(GetWorkerThreadCount(), 0);
    EXPECT_EQ(ran.load(), 3);
    EXPECT_FALSE(StartWorkerThread(nullptr));
}

// Marks the thread a job runs on: 0 on a thread that has run no job yet.
thread_local int t_jobsHere = 0;

// Workers of normal priority reuse threads that finished their jobs; workers at idle priority
// always get a thread of their own, and the thread they leave is never used again (it could not
// return to normal priority). EndIdleWorkerThreads ends the waiting threads.
TEST(Threads, NormalWorkersReuseThreadsAndIdleOnesNever)
{
    EndIdleWorkerThreads();
    auto runOne = [](ThreadPriority priority) {
        std::atomic<int> seen{-1}, policy{-1};
        EXPECT_TRUE(StartWorkerThread(
            [&]() {
                seen = t_jobsHere++;
                policy = sched_getscheduler(0);
            },
            priority));
        EXPECT_TRUE(WaitForWorkerThreads(5000));
        EXPECT_EQ(GetWorkerThreadCount(), 0);
        return std::make_pair(seen.load(), policy.load());
    };
    EXPECT_EQ(runOne(ThreadPriority::Normal), std::make_pair(0, SCHED_OTHER));
    EXPECT_EQ(runOne(ThreadPriority::Normal), std::make_pair(1, SCHED_OTHER)); // the same thread again
    EXPECT_EQ(runOne(ThreadPriority::Idle), std::make_pair(0, SCHED_IDLE));    // a thread of its own
    EXPECT_EQ(runOne(ThreadPriority::Normal), std::make_pair(2, SCHED_OTHER)); // not the idle one
    EndIdleWorkerThreads();
    EXPECT_EQ(runOne(ThreadPriority::Normal).first, 0); // a new thread

    // Jobs that run at once each have a thread; afterwards they are all kept and reused.
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> fresh{0}, ran{0};
    auto blocked = [&]() {
        if (t_jobsHere++ == 0)
            ++fresh;
        std::lock_guard<std::mutex> wait(gate);
        ++ran;
    };
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(StartWorkerThread(blocked));
    closed.unlock();
    ASSERT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_EQ(ran.load(), 8);
    const int threads = fresh.load();
    EXPECT_GE(threads, 7); // the one kept from above may have taken one of them
    closed.lock();
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(StartWorkerThread(blocked));
    closed.unlock();
    ASSERT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_EQ(ran.load(), 16);
    EXPECT_EQ(fresh.load(), threads); // no new thread
    EndIdleWorkerThreads();
}

// A reserved thread: the job counts as a worker from the reservation on, runs on a kept thread
// once handed over, and its thread is not ended by EndIdleWorkerThreads meanwhile.
TEST(Threads, AReservedThreadWaitsForItsJob)
{
    EndIdleWorkerThreads();
    ASSERT_TRUE(ReserveWorkerThread());
    EXPECT_EQ(GetWorkerThreadCount(), 1);
    EXPECT_FALSE(WaitForWorkerThreads(50));
    EndIdleWorkerThreads(); // must leave the held thread alone
    std::atomic<int> policy{-1};
    std::atomic<bool> ran{false};
    RunOnReservedWorkerThread([&] {
        policy = sched_getscheduler(0);
        ran = true;
    });
    EXPECT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(policy.load(), SCHED_OTHER);
    // Reserved and started jobs share the kept threads without taking each other's.
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    std::atomic<int> done{0};
    auto job = [&] {
        std::lock_guard<std::mutex> wait(gate);
        ++done;
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ReserveWorkerThread());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(StartWorkerThread(job));
    for (int i = 0; i < 3; ++i)
        RunOnReservedWorkerThread(job);
    closed.unlock();
    EXPECT_TRUE(WaitForWorkerThreads(5000));
    EXPECT_EQ(done.load(), 6);
    EndIdleWorkerThreads();
}

// Threads that ran out of work spin a moment before they sleep; a job handed at any time around
// that moment (before, during, just as it ends) must still be taken, or it would wait for the
// thread's idle life to run out.
TEST(Threads, AJobHandedAroundTheEndOfAWaitingThreadsSpinRunsAtOnce)
{
    for (int i = 0; i < 150; ++i) {
        std::atomic<bool> ran{false};
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(StartWorkerThread([&ran] { ran = true; }));
        ASSERT_TRUE(WaitForWorkerThreads(2000)) << "job " << i << " was not taken";
        EXPECT_TRUE(ran.load());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "job " << i;
        // 0 to 450 microseconds before the next: around the spin's end.
        std::this_thread::sleep_for(std::chrono::microseconds((i * 3) % 450));
    }
    EndIdleWorkerThreads();
}

// Many waiting threads spin for work while several threads hand jobs in bursts: a spinning thread
// claims a job before it goes for the lock, and a claim can lose its job to another thread. Every
// job must still run, once, and none may be left waiting for a thread's idle life.
TEST(Threads, BurstsOfJobsAmongManySpinningThreadsEachRunOnce)
{
    constexpr int kHanders = 4, kJobsEach = 400;
    std::vector<std::atomic<int>> runs(kHanders * kJobsEach);
    for (int round = 0; round < 3; ++round) {
        for (auto& r : runs)
            r = 0;
        // Twelve kept threads, all waiting (and so spinning) once their first jobs are done.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(StartWorkerThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }));
        ASSERT_TRUE(WaitForWorkerThreads(5000));
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> handers;
        std::atomic<int> refused{0};
        for (int h = 0; h < kHanders; ++h)
            handers.emplace_back([&, h] {
                for (int j = 0; j < kJobsEach; ++j) {
                    const int index = h * kJobsEach + j;
                    if (!StartWorkerThread([&runs, index] { ++runs[static_cast<size_t>(index)]; }))
                        ++refused;
                    if (j % 16 == 15) // a burst, then a pause around a spinning thread's patience
                        std::this_thread::sleep_for(std::chrono::microseconds((j * 37 + h * 101) % 600));
                }
            });
        for (std::thread& t : handers)
            t.join();
        ASSERT_TRUE(WaitForWorkerThreads(10000)) << "round " << round;
        EXPECT_EQ(refused.load(), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "round " << round;
        int wrong = 0;
        for (auto& r : runs)
            wrong += r.load() != 1;
        EXPECT_EQ(wrong, 0) << "round " << round;
    }
    EndIdleWorkerThreads();
}

// A sender spins a moment for its answer before it sleeps: answers that come before, around and
// after that moment all reach it, with the handler's result.
TEST(SendAcrossThreads, AnswersAroundTheSendersSpinAllArrive)
{
    HWND target = CreateMessageTarget([](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(wParam);
        while (std::chrono::steady_clock::now() < until) {
        }
        return static_cast<LRESULT>(wParam) + 1;
    });
    ASSERT_NE(target, 0u);
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < 120; ++i) {
            const WPARAM delay = static_cast<WPARAM>((i * 7) % 400);
            if (SendMessage(target, WM_USER, delay, 0) != static_cast<LRESULT>(delay) + 1)
                ++wrong;
            DWORD_PTR result = 0;
            if (!SendMessageTimeout(target, WM_USER, delay, 0, SMTO_NORMAL, 5000, &result) || result != delay + 1)
                ++wrong;
        }
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    sender.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(wrong.load(), 0);
    DestroyMessageTarget(target);
}

} // namespace

// Work a handler hands to its sender runs on the sender's thread once the send has returned, in
// the order handed, and before the sender goes on; for a pair, from either handler, also when the
// second never reaches its handler. A posted message, a timed send or a handler called at once on
// its own thread take no work: the handler is told so and keeps it. A scope on the sender holds
// the work back until it closes.
TEST(Message, WorkHandedToTheSenderRunsOnItOnceTheSendReturns)
{
    std::vector<std::string> ran; // written by the sender thread only, read after join
    std::vector<bool> taken;      // written by handlers on this thread
    std::thread::id ranOn;
    std::atomic<bool> sendReturned{false};
    auto hand = [&](const char* name) {
        taken.push_back(RunAfterSendOnSender([&ran, &ranOn, &sendReturned, name] {
            ranOn = std::this_thread::get_id();
            ran.push_back(std::string(name) + (sendReturned.load() ? " after" : " before"));
        }));
    };
    Target target([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            hand(w == 1 ? "sent a" : (w == 2 ? "pair first" : "scoped"));
            if (w == 1)
                hand("sent b");
        } else if (msg == WM_TEST2) {
            hand("pair second");
        } else if (msg == WM_DONE) {
            hand("timed or posted");
        }
        return 7;
    });
    const HWND hwnd = target.hwnd();
    std::atomic<int> step{0};
    std::thread::id worker;
    std::vector<std::string> seenByWorker;
    std::thread sender([&] {
        worker = std::this_thread::get_id();
        const LRESULT r = SendMessage(hwnd, WM_TEST, 1, 0);
        seenByWorker = ran; // the handed work ran before SendMessage returned to here
        sendReturned = r == 7;
        SendMessagePair(
            hwnd, WM_TEST, 2, 0, [] {}, WM_TEST2, 0, 0);
        DWORD_PTR result = 0;
        SendMessageTimeout(hwnd, WM_DONE, 0, 0, SMTO_NORMAL, 5000, &result);
        PostMessage(hwnd, WM_DONE, 0, 0);
        {
            CHandedWorkScope hold;
            SendMessage(hwnd, WM_TEST, 3, 0);
            step = 1;
            ran.push_back("scope open");
        }
        step = 2;
    });
    EXPECT_TRUE(RunLoopUntil([&] { return step.load() == 2 && taken.size() >= 7; }));
    sender.join();
    EXPECT_EQ(seenByWorker, (std::vector<std::string>{"sent a before", "sent b before"}));
    EXPECT_EQ(ran, (std::vector<std::string>{"sent a before", "sent b before", "pair first after", "pair second after",
                                             "scope open", "scoped after"}));
    EXPECT_EQ(ranOn, worker);
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, false, false, true}));

    // On the target's own thread the handler runs at once and has no sender to hand work to.
    taken.clear();
    EXPECT_EQ(SendMessage(hwnd, WM_DONE, 0, 0), 7);
    EXPECT_EQ(taken, (std::vector<bool>{false}));
}

// A worker handed to the sender of a message counts as a worker until it is done, runs on the
// sender's thread once its send has returned, and is refused for a posted message and for a
// sender at idle priority (it would run at idle priority there).
TEST(Message, AWorkerHandedToTheSenderCountsUntilItEnds)
{
    EndIdleWorkerThreads();
    std::atomic<bool> release{false};
    std::atomic<bool> workerRan{false};
    std::thread::id ranOn;
    std::vector<bool> taken;
    Target target([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        taken.push_back(StartWorkerOnSender([&] {
            ranOn = std::this_thread::get_id();
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            workerRan = true;
        }));
        (void)msg;
        return 0;
    });
    const HWND hwnd = target.hwnd();
    std::thread::id senderId;
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        senderId = std::this_thread::get_id();
        SendMessage(hwnd, WM_TEST, 0, 0); // the worker runs here, after the answer
        sent = true;
    });
    EXPECT_TRUE(RunLoopUntil([&] { return taken.size() == 1; }));
    EXPECT_EQ(taken, (std::vector<bool>{true}));
    EXPECT_EQ(GetWorkerThreadCount(), 1);
    EXPECT_FALSE(WaitForWorkerThreads(50)) << "the handed worker was not counted";
    release = true;
    EXPECT_TRUE(WaitForWorkerThreads(5000));
    sender.join();
    EXPECT_TRUE(workerRan.load());
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(ranOn, senderId);

    // Refused: a posted message, and a send from a thread at idle priority.
    taken.clear();
    ASSERT_TRUE(PostMessage(hwnd, WM_TEST, 0, 0));
    std::thread idleSender([&] {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        SendMessage(hwnd, WM_TEST, 0, 0);
    });
    EXPECT_TRUE(RunLoopUntil([&] { return taken.size() == 2; }));
    idleSender.join();
    EXPECT_EQ(taken, (std::vector<bool>{false, false}));
    EXPECT_EQ(GetWorkerThreadCount(), 0);
}

// A pair whose second message never reaches a handler (its target went meanwhile) still runs
// what the first handler handed over, on the sender.
TEST(Message, WorkHandedByTheFirstOfAPairRunsWhenTheSecondIsDropped)
{
    std::atomic<bool> ran{false};
    std::unique_ptr<Target> target;
    target = std::make_unique<Target>([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_TEST) {
            EXPECT_TRUE(RunAfterSendOnSender([&ran] { ran = true; }));
            target->Destroy(); // the second is dropped unhandled
        }
        return 1;
    });
    const HWND hwnd = target->hwnd();
    std::atomic<LRESULT> result{-1};
    std::thread sender([&] {
        result = SendMessagePair(
            hwnd, WM_TEST, 0, 0, [] {}, WM_TEST2, 0, 0);
    });
    EXPECT_TRUE(RunLoopUntil([&] { return result.load() != -1; }));
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(ran.load());
}
