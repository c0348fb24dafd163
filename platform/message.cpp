// The message layer over Qt's event loops. One global lock guards the target table and every
// thread's FIFO; handlers always run without it. A thread's FIFO is drained by a small receiver
// object living in that thread: one posted Qt event wakes it for a whole burst of messages.
#include "platform/message.h"

#include "platform/spinwait.h"
#include "platform/thread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{

struct ThreadQueue;

// The global lock: held for a few instructions at a time by every sender and by the threads that
// drain their queues, so a thread that finds it taken tries it for a moment before it sleeps (a
// sleep and a wake-up cost far more than the wait).
class GlobalLock
{
public:
    GlobalLock()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_mutex, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    GlobalLock(const GlobalLock&) = delete;
    GlobalLock& operator=(const GlobalLock&) = delete;
    void lock()
    {
        if (!spinwait::TryLockFor(*this))
            pthread_mutex_lock(&m_mutex);
    }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

// What a blocked sender waits on; one per sender thread, since a thread waits for one send at a time.
// The sender sleeps on a futex word of its own: the answer costs one wake, and only when the
// sender has gone to sleep. Whoever takes the waiter out of its item (under the global lock) is
// the one who answers it; a sender that gives up takes it back out first.
struct Waiter {
    static constexpr int kWaiting = 0, kAnswered = 1, kSleeping = 2;
    // How long a sender spins for its answer before it sleeps (microseconds).
    static constexpr int kSpinUs = 200;
    std::atomic<int> state{kWaiting};
    bool released = false; // let go without its handler running (target gone, program ending)
    LRESULT result = 0;    // both written before the state says answered, read after
    bool taken = false;    // out of its item, to be answered; guarded by the global lock
    // For a pair of sends: the first one's handler has returned and what comes between has run
    // (steady milliseconds then; 0 = not yet), and the first one's result. Guarded by the global lock.
    long long firstDoneMs = 0;
    LRESULT firstResult = 0;
    // Work the handlers handed to the sender (RunAfterSendOnSender), written under the global lock
    // before the answer and run by the sender once its send has returned.
    std::vector<std::function<void()>> afterward;
    bool idleSender = false; // the sender runs at idle priority

    void Reset()
    {
        state.store(kWaiting, std::memory_order_relaxed);
        released = false;
        result = 0;
        taken = false;
        firstDoneMs = 0;
        firstResult = 0;
        afterward.clear();
    }

    void Answer(LRESULT r, bool release)
    {
        result = r;
        released = release;
        if (state.exchange(kAnswered, std::memory_order_acq_rel) == kSleeping)
            syscall(SYS_futex, &state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    // True once answered; false when timeoutMs (-1: no limit) passed first. The answer mostly
    // comes within microseconds: the sender spins that long before it sleeps.
    bool Wait(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        const int spinUs = timeoutMs < 0 ? kSpinUs : static_cast<int>(std::min<long long>(kSpinUs, timeoutMs * 1000LL));
        if (spinwait::SpinFor([this] { return state.load(std::memory_order_acquire) == kAnswered; }, spinUs))
            return true;
        for (;;) {
            int seen = state.load(std::memory_order_acquire);
            if (seen == kAnswered)
                return true;
            if (seen == kWaiting && !state.compare_exchange_strong(seen, kSleeping, std::memory_order_acq_rel))
                continue; // answered meanwhile
            timespec left{};
            if (timeoutMs >= 0) {
                const auto ns =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now())
                        .count();
                if (ns <= 0)
                    return state.load(std::memory_order_acquire) == kAnswered;
                left.tv_sec = static_cast<time_t>(ns / 1000000000);
                left.tv_nsec = static_cast<long>(ns % 1000000000);
            }
            syscall(SYS_futex, &state, FUTEX_WAIT_PRIVATE, kSleeping, timeoutMs >= 0 ? &left : nullptr, nullptr, 0);
        }
    }
};

struct TargetRec {
    HWND hwnd = 0;
    ThreadQueue* queue = nullptr;
    CMsgTarget* object = nullptr;             // either the object ...
    MessageHandler handler;                   // ... or the callback
    std::vector<std::pair<UINT, int>> timers; // (timer id, Qt timer id); owner thread only
    int busy = 0;                             // handlers running now; owner thread only
    bool dead = false;                        // destroyed while busy: the last handler frees it
};

struct Item {
    TargetRec* target;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool sent;                      // a sender waits (or waited) for it
    std::shared_ptr<Waiter> waiter; // null once the sender gave up; guarded by the global lock
    bool untimed = false;           // its sender, or the sender of its pair, waits without a time-out
    // The first of a pair: once its handler has returned, between runs and next joins the end of
    // the queue, as the sender would have sent it then. next's waiter is the sender's.
    Item* next = nullptr;
    const std::function<void()>* between = nullptr; // the sender's, alive while it waits
    HWND hwnd = 0;
    // A posted message's follow-up: run once its handler returns, or when it is dropped unhandled.
    std::function<void()> then{};
};

long long SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Receiver;

struct ThreadQueue {
    // Guarded by the global lock.
    std::deque<Item*> items;
    bool wakePosted = false; // a wake event is in Qt's queue and not yet being handled
    int draining = 0;        // drains running on the owner thread (nested in handlers' loops)
    bool blocking = false;   // a loop of the owner may be about to wait (since the last drain began)
    bool closed = false;
    Receiver* receiver = nullptr;
    std::thread::id thread;
    // Set when an item is queued; cleared by the owner before it spins for one (OnAboutToBlock).
    std::atomic<bool> arrived{false};
    // When an item last came from another thread (steady milliseconds).
    std::atomic<long long> lastForeignMs{0};

    // Owner thread only.
    std::unordered_map<int, HWND> timerTargets; // Qt timer id -> target
    IdleHook idleHook;
    bool idleActive = false;
    bool idlePosted = false;
    bool inIdle = false;
    LONG idleCount = 0;
    unsigned idleGeneration = 0;
};

struct State {
    GlobalLock lock;
    std::unordered_map<HWND, TargetRec*> table;
    std::vector<ThreadQueue*> queues;
    HWND nextHwnd = 1;
    bool closed = false;
    // Follow-ups of posted messages dropped unhandled, run by the dropping thread once it has let
    // go of the lock.
    std::vector<std::function<void()>> droppedThens;
};

// Never destroyed: detached workers may still be inside a send while the process exits.
State& S()
{
    static State* state = new State;
    return *state;
}

QEvent::Type WakeEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type IdleEventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void DrainQueue(ThreadQueue* q);
void RunIdle(ThreadQueue* q);
void ServeQueue(ThreadQueue* q);
void DispatchTimer(ThreadQueue* q, int qtTimerId);
void CloseQueue(ThreadQueue* q);

class Receiver : public QObject
{
public:
    explicit Receiver(ThreadQueue* q) : m_queue(q) {}

protected:
    bool event(QEvent* e) override
    {
        // The lock comes first: it also orders this thread after the sender that made the event,
        // which Qt's own queue lock does not show to ThreadSanitizer.
        std::unique_lock<GlobalLock> lk(S().lock);
        QEvent::Type type = e->type();
        if (type == WakeEventType()) {
            m_queue->wakePosted = false;
            lk.unlock();
            ServeQueue(m_queue);
            return true;
        }
        lk.unlock();
        if (type == IdleEventType()) {
            m_queue->idlePosted = false;
            ServeQueue(m_queue);
            return true;
        }
        return QObject::event(e);
    }
    void timerEvent(QTimerEvent* e) override { DispatchTimer(m_queue, e->timerId()); }

private:
    ThreadQueue* m_queue;
};

thread_local int t_modalDepth = 0;
// The queued item whose handler runs on this thread now (null for a handler called directly).
thread_local Item* t_handling = nullptr;
// Work handed to this thread as a sender, held back while a CHandedWorkScope is open.
thread_local int t_holdHanded = 0;
thread_local std::vector<std::function<void()>> t_handed;
// Shared so that a handler's thread may signal it after dropping the lock even when the sender
// thread has ended meanwhile.
thread_local std::shared_ptr<Waiter> t_waiter;

// Closes the thread's queue when the thread ends (the main thread's goes with the application).
struct QueueHolder {
    ThreadQueue* queue = nullptr;
    ~QueueHolder()
    {
        if (queue)
            CloseQueue(queue);
    }
};
thread_local QueueHolder t_holder;

void PostWakeLocked(ThreadQueue* q)
{
    if (!q->wakePosted && q->receiver) {
        q->wakePosted = true;
        QCoreApplication::postEvent(q->receiver, new QEvent(WakeEventType()));
    }
}

void ResetIdle(ThreadQueue* q)
{
    q->idleActive = true;
    q->idleCount = 0;
    ++q->idleGeneration;
}

// True when an idle event is due to run (posted now or before).
bool MaybePostIdle(ThreadQueue* q)
{
    if (q->idlePosted)
        return true;
    if (!q->idleHook || !q->idleActive || q->inIdle || t_modalDepth > 0)
        return false;
    if (QThread::currentThread()->loopLevel() != 1)
        return false;
    q->idlePosted = true;
    QCoreApplication::postEvent(q->receiver, new QEvent(IdleEventType()));
    return true;
}

// A thread's loop spins for messages before it sleeps for this long (microseconds), while messages
// have come from other threads within the last kBusySpellMs milliseconds.
constexpr int kLoopSpinUs = 100;
constexpr long long kBusySpellMs = 2;

// Runs on the owning thread each time one of its loops is about to wait, nested ones included:
// messages left queued behind a handler that opened a loop get a wake event here.
void OnAboutToBlock(ThreadQueue* q)
{
    q->arrived.store(false, std::memory_order_relaxed);
    bool pending;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        q->blocking = true;
        pending = !q->items.empty();
        if (pending)
            PostWakeLocked(q);
    }
    if (pending || MaybePostIdle(q))
        return;
    // Nothing to do here now. While other threads keep sending, their next message is mostly a
    // few microseconds away: the loop spins for it a moment, so that it is not woken from sleep
    // for it (what is queued from here on posts a wake event, which the loop then finds at once).
    if (SteadyMs() - q->lastForeignMs.load(std::memory_order_relaxed) <= kBusySpellMs)
        spinwait::SpinFor([q] { return q->arrived.load(std::memory_order_acquire); }, kLoopSpinUs);
}

void Shutdown();

ThreadQueue* QueueForThisThread()
{
    if (t_holder.queue)
        return t_holder.queue;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto* q = new ThreadQueue;
    q->thread = std::this_thread::get_id();
    q->receiver = new Receiver(q);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        QEventLoop makesDispatcher; // a thread gets its dispatcher with its first event loop
        dispatcher = QAbstractEventDispatcher::instance();
    }
    if (dispatcher)
        QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, q->receiver, [q]() { OnAboutToBlock(q); },
            Qt::DirectConnection);
    bool mainThread = QThread::currentThread() == app->thread();
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        S().queues.push_back(q);
        if (S().closed)
            q->closed = true;
    }
    if (mainThread) {
        // The application object's destructor ends delivery; the main thread's holder never runs
        // before that.
        static bool routineAdded = false;
        if (!routineAdded) {
            routineAdded = true;
            qAddPostRoutine(Shutdown);
        }
    }
    t_holder.queue = q;
    return q;
}

TargetRec* FindLocked(HWND hwnd)
{
    auto it = S().table.find(hwnd);
    return it == S().table.end() ? nullptr : it->second;
}

// Owner thread only. The record outlives a handler that destroys its own target. item is the
// queued item being handled, null for a call made at once.
LRESULT CallHandler(TargetRec* rec, UINT msg, WPARAM wParam, LPARAM lParam, Item* item = nullptr)
{
    Item* outer = t_handling;
    t_handling = item;
    ++rec->busy;
    LRESULT r = rec->object ? rec->object->WindowProc(msg, wParam, lParam) : rec->handler(msg, wParam, lParam);
    if (--rec->busy == 0 && rec->dead)
        delete rec;
    t_handling = outer;
    return r;
}

// Runs the work handed to this thread by the handlers of its sends, unless a scope holds it back.
void RunHandedWork()
{
    while (t_holdHanded == 0 && !t_handed.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(t_handed);
        for (auto& fn : work)
            fn();
    }
}

// After an untimed send has returned: what its handlers handed over joins this thread's work.
void TakeHandedWork(Waiter& waiter)
{
    if (waiter.afterward.empty())
        return;
    for (auto& fn : waiter.afterward)
        t_handed.push_back(std::move(fn));
    waiter.afterward.clear();
    RunHandedWork();
}

void ReleaseLocked(Item* item)
{
    if (item->waiter) {
        item->waiter->taken = true;
        item->waiter->Answer(0, true);
        item->waiter.reset();
    }
}

// Drops a queued item, and the second of its pair, releasing the sender; caller holds the lock
// and runs RunDroppedThens after letting go of it.
void DropLocked(Item* item)
{
    if (item->then)
        S().droppedThens.push_back(std::move(item->then));
    if (item->next) {
        ReleaseLocked(item->next);
        delete item->next;
    }
    ReleaseLocked(item);
    delete item;
}

void RunDroppedThens()
{
    std::vector<std::function<void()>> thens;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        thens.swap(S().droppedThens);
    }
    for (auto& then : thens)
        then();
}

// A running drain picks up what arrives meanwhile, so senders post no wake event then; only when a
// handler's own loop is about to wait (blocking) do they post one again.
void DrainQueue(ThreadQueue* q)
{
    GlobalLock& lock = S().lock;
    {
        std::lock_guard<GlobalLock> lk(lock);
        ++q->draining;
        q->blocking = false;
    }
    for (;;) {
        Item* item;
        {
            std::lock_guard<GlobalLock> lk(lock);
            if (q->items.empty() || q->closed) {
                --q->draining;
                return;
            }
            item = q->items.front();
            q->items.pop_front();
        }
        ResetIdle(q);
        LRESULT r = CallHandler(item->target, item->msg, item->wParam, item->lParam, item);
        if (item->then)
            item->then();
        if (item->next) {
            // The first of a pair: what the sender does between the two, then the second.
            (*item->between)();
            std::lock_guard<GlobalLock> lk(lock);
            Item* next = item->next;
            if (next->waiter) {
                next->waiter->firstResult = r;
                next->waiter->firstDoneMs = SteadyMs();
            }
            if (FindLocked(item->hwnd) == next->target && !q->closed && !S().closed) {
                q->items.push_back(next);
            } else {
                ReleaseLocked(next); // the target went meanwhile
                delete next;
            }
        }
        if (item->sent) {
            // Answered after the global lock is dropped, so the woken sender does not run into it.
            std::shared_ptr<Waiter> waiter;
            {
                std::lock_guard<GlobalLock> lk(lock);
                waiter = std::move(item->waiter);
                if (waiter)
                    waiter->taken = true;
            }
            if (waiter)
                waiter->Answer(r, false);
        }
        delete item;
    }
}

// True when the idle hook may be called now.
bool IdleDue(ThreadQueue* q)
{
    return q->idleHook && q->idleActive && !q->inIdle && t_modalDepth == 0 &&
           QThread::currentThread()->loopLevel() == 1;
}

// Idle calls made in a row for one idle event, while the hook asks for more and no message
// comes; then the loop goes round once before the next.
constexpr int kIdleCallsInARow = 4;

void RunIdle(ThreadQueue* q)
{
    for (int call = 0; call < kIdleCallsInARow; ++call) {
        if (!IdleDue(q))
            return; // a nested loop took the event (the outermost loop posts it again), or done
        {
            std::lock_guard<GlobalLock> lk(S().lock);
            if (!q->items.empty())
                return; // messages first; handling them starts idle again at 0
        }
        unsigned generation = q->idleGeneration;
        LONG count = q->idleCount++;
        q->inIdle = true;
        IdleHook hook = q->idleHook; // the hook may replace itself
        bool more = hook(count);
        q->inIdle = false;
        if (generation != q->idleGeneration)
            return; // started again meanwhile: the loop posts the next idle event
        if (!more) {
            q->idleActive = false;
            return;
        }
    }
}

// Rounds of messages and idle calls that one event of the loop serves in a row; then the loop
// goes round, so that Qt's own events (timers, painting) keep their turn.
constexpr int kServeRounds = 4;

// A wake or an idle event: the queue is drained, then the idle calls that are due are made, and
// what they queued is drained, as a message loop makes its idle calls once its queue is empty
// and takes the messages they post next. A message this thread queues from an idle call waits
// for the next round, without a wake event of its own.
void ServeQueue(ThreadQueue* q)
{
    GlobalLock& lock = S().lock;
    for (int round = 1;; ++round) {
        DrainQueue(q);
        if (!IdleDue(q))
            return;
        {
            std::lock_guard<GlobalLock> lk(lock);
            ++q->draining;
        }
        RunIdle(q);
        std::lock_guard<GlobalLock> lk(lock);
        --q->draining;
        if (q->items.empty() || q->closed)
            return;
        if (round == kServeRounds) {
            PostWakeLocked(q); // the rest after the loop's own events
            return;
        }
    }
}

void DispatchTimer(ThreadQueue* q, int qtTimerId)
{
    auto it = q->timerTargets.find(qtTimerId);
    if (it == q->timerTargets.end())
        return;
    HWND hwnd = it->second;
    TargetRec* rec;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        rec = FindLocked(hwnd);
        if (q->closed)
            return;
    }
    if (!rec)
        return;
    UINT id = 0;
    for (const auto& t : rec->timers)
        if (t.second == qtTimerId)
            id = t.first;
    ResetIdle(q);
    CallHandler(rec, WM_TIMER, id, 0);
}

// Owner thread only: stops the target's timers.
void KillTimers(TargetRec* rec)
{
    ThreadQueue* q = rec->queue;
    for (const auto& t : rec->timers) {
        if (q->receiver)
            q->receiver->killTimer(t.second);
        q->timerTargets.erase(t.second);
    }
    rec->timers.clear();
}

// Takes a target out of the table and its messages out of the queue; caller holds the lock.
void UnregisterLocked(TargetRec* rec)
{
    S().table.erase(rec->hwnd);
    auto& items = rec->queue->items;
    for (auto it = items.begin(); it != items.end();) {
        if ((*it)->target == rec) {
            DropLocked(*it);
            it = items.erase(it);
        } else {
            ++it;
        }
    }
}

void CloseQueue(ThreadQueue* q)
{
    std::vector<TargetRec*> owned;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        q->closed = true;
        for (Item* item : q->items)
            DropLocked(item);
        q->items.clear();
        if (q->thread == std::this_thread::get_id()) {
            for (auto& entry : S().table)
                if (entry.second->queue == q)
                    owned.push_back(entry.second);
            for (TargetRec* rec : owned)
                S().table.erase(rec->hwnd);
        }
    }
    RunDroppedThens();
    if (q->thread != std::this_thread::get_id())
        return;
    for (TargetRec* rec : owned) {
        KillTimers(rec);
        if (rec->busy)
            rec->dead = true;
        else
            delete rec;
    }
    Receiver* receiver;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        receiver = q->receiver;
        q->receiver = nullptr;
    }
    delete receiver;
    q->idleHook = nullptr;
}

void Shutdown()
{
    std::vector<ThreadQueue*> queues;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        S().closed = true;
        queues = S().queues;
    }
    for (ThreadQueue* q : queues)
        CloseQueue(q); // other threads' targets stay theirs to destroy; their senders are released
}

HWND Register(CMsgTarget* object, MessageHandler handler)
{
    ThreadQueue* q = QueueForThisThread();
    if (!q)
        return 0;
    auto* rec = new TargetRec;
    rec->queue = q;
    rec->object = object;
    rec->handler = std::move(handler);
    std::lock_guard<GlobalLock> lk(S().lock);
    if (q->closed) {
        delete rec;
        return 0;
    }
    rec->hwnd = S().nextHwnd++;
    S().table.emplace(rec->hwnd, rec);
    return rec->hwnd;
}

// Looks up a target of the calling thread.
TargetRec* FindOwn(HWND hwnd)
{
    std::lock_guard<GlobalLock> lk(S().lock);
    TargetRec* rec = FindLocked(hwnd);
    if (!rec || rec->queue->thread != std::this_thread::get_id())
        return nullptr;
    return rec;
}

enum class SendKind { Wait, Timed, Post };

// Gives an item this thread's waiter, ready for a new answer. No one else holds it now: its last
// answer came before its last send returned.
void AttachWaiter(Item* item)
{
    if (!t_waiter)
        t_waiter = std::make_shared<Waiter>();
    t_waiter->Reset();
    t_waiter->idleSender = IsIdlePriorityThread();
    item->waiter = t_waiter;
}

// Queues an item at the end of its target's FIFO, waking the owner's loop unless a drain there
// will pick it up; caller holds the lock.
void QueueLocked(ThreadQueue* q, Item* item)
{
    q->items.push_back(item);
    if (q->thread != std::this_thread::get_id())
        q->lastForeignMs.store(SteadyMs(), std::memory_order_relaxed);
    q->arrived.store(true, std::memory_order_release);
    if (q->draining == 0 || q->blocking)
        PostWakeLocked(q);
}

// The rest of a timed send from another thread, once its item is queued: waits at most timeoutMs
// for the answer in this thread's waiter. Nonzero when answered in time (result to *result).
LRESULT FinishTimed(Item* item, int timeoutMs, LRESULT* result)
{
    Waiter& waiter = *t_waiter;
    if (!waiter.Wait(timeoutMs < 0 ? 0 : timeoutMs)) {
        std::unique_lock<GlobalLock> lk(S().lock);
        if (!waiter.taken) {
            // Not taken yet, so the item is still there: the message stays queued and its
            // handler's result goes nowhere.
            item->waiter.reset();
            return 0;
        }
        // Its handler has run or the target went; the answer is on its way.
        lk.unlock();
        waiter.Wait(-1);
    }
    if (waiter.released)
        return 0; // no handler answered
    if (result)
        *result = waiter.result;
    return 1;
}

// The one road for every message. Returns the handler's result for a send, 1 for a post queued
// or a timed send answered in time, 0 otherwise.
LRESULT Deliver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SendKind kind, UINT timeoutMs, LRESULT* result)
{
    if (!hwnd)
        return 0;
    std::unique_lock<GlobalLock> lk(S().lock);
    TargetRec* rec = FindLocked(hwnd);
    if (!rec || S().closed || rec->queue->closed)
        return 0;
    ThreadQueue* q = rec->queue;
    if (kind != SendKind::Post && q->thread == std::this_thread::get_id()) {
        // Only this thread can destroy the record, so it stays valid without the lock.
        lk.unlock();
        LRESULT r = CallHandler(rec, msg, wParam, lParam);
        if (result)
            *result = r;
        return kind == SendKind::Timed ? 1 : r;
    }
    Item* item = new Item{rec, msg, wParam, lParam, kind != SendKind::Post, nullptr};
    item->untimed = kind == SendKind::Wait;
    if (item->sent)
        AttachWaiter(item);
    QueueLocked(q, item);
    if (kind == SendKind::Post)
        return 1;
    lk.unlock();
    Waiter& waiter = *t_waiter;
    if (kind == SendKind::Wait) {
        waiter.Wait(-1);
        const LRESULT r = waiter.result;
        TakeHandedWork(waiter);
        return r;
    }
    return FinishTimed(item, static_cast<int>(timeoutMs), result);
}

// A timed send begun and not yet finished by this thread (BeginSendMessageTimeout).
struct PendingSend {
    bool active = false;
    Item* item = nullptr; // null when it was answered at once, or went nowhere
    LRESULT answered = 0; // then: the result to give
    LRESULT result = 0;
    std::chrono::steady_clock::time_point start;
};
thread_local PendingSend t_pending;

// Two sends in a row from one sender (SendMessagePair).
LRESULT DeliverPair(HWND hwnd, UINT msg1, WPARAM w1, LPARAM l1, const std::function<void()>& between, UINT msg2,
                    WPARAM w2, LPARAM l2, int timeoutMs, LRESULT* first)
{
    const SendKind second = timeoutMs < 0 ? SendKind::Wait : SendKind::Timed;
    std::unique_lock<GlobalLock> lk(S().lock);
    TargetRec* rec = hwnd ? FindLocked(hwnd) : nullptr;
    if (!rec || S().closed || rec->queue->closed || rec->queue->thread == std::this_thread::get_id()) {
        // At once on the target's own thread, or to no target: the two calls one after the other.
        lk.unlock();
        LRESULT r1 = Deliver(hwnd, msg1, w1, l1, SendKind::Wait, 0, nullptr);
        if (first)
            *first = r1;
        between();
        return Deliver(hwnd, msg2, w2, l2, second, static_cast<UINT>(timeoutMs < 0 ? 0 : timeoutMs), nullptr);
    }
    ThreadQueue* q = rec->queue;
    Item* item = new Item{rec, msg1, w1, l1, false, nullptr};
    Item* next = new Item{rec, msg2, w2, l2, true, nullptr};
    item->next = next;
    item->between = &between;
    item->hwnd = hwnd;
    item->untimed = next->untimed = second == SendKind::Wait;
    AttachWaiter(next);
    QueueLocked(q, item);
    lk.unlock();
    Waiter& waiter = *t_waiter;
    if (second == SendKind::Wait) {
        waiter.Wait(-1);
    } else {
        // The time-out counts from the end of the first handler, as the second send starts then.
        int slice = timeoutMs;
        while (!waiter.Wait(slice)) {
            lk.lock();
            if (waiter.taken) {
                lk.unlock();
                waiter.Wait(-1); // its handler has run or the target went; the answer is on its way
                break;
            }
            slice = timeoutMs;
            if (waiter.firstDoneMs != 0) {
                const long long left = waiter.firstDoneMs + timeoutMs - SteadyMs();
                if (left <= 0) {
                    // The second stays queued and its handler's result goes nowhere.
                    next->waiter.reset();
                    if (first)
                        *first = waiter.firstResult;
                    return 0;
                }
                slice = static_cast<int>(left);
            }
            lk.unlock();
        }
    }
    lk.lock();
    const bool betweenRan = waiter.firstDoneMs != 0;
    if (first)
        *first = waiter.firstResult;
    lk.unlock();
    if (!betweenRan)
        between(); // the first never reached a handler: the target went
    const LRESULT r = waiter.released ? 0 : (second == SendKind::Wait ? waiter.result : 1);
    if (second == SendKind::Wait)
        TakeHandedWork(waiter);
    return r;
}

} // namespace

CMsgTarget::~CMsgTarget()
{
    Destroy();
}

HWND CMsgTarget::Create()
{
    if (!m_hwnd)
        m_hwnd = Register(this, nullptr);
    return m_hwnd;
}

void CMsgTarget::Destroy()
{
    if (m_hwnd) {
        DestroyMessageTarget(m_hwnd);
        m_hwnd = 0;
    }
}

LRESULT CMsgTarget::WindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

HWND CreateMessageTarget(MessageHandler handler)
{
    if (!handler)
        return 0;
    return Register(nullptr, std::move(handler));
}

bool DestroyMessageTarget(HWND hwnd)
{
    TargetRec* rec;
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        rec = FindLocked(hwnd);
        if (!rec || rec->queue->thread != std::this_thread::get_id())
            return false;
        UnregisterLocked(rec);
    }
    RunDroppedThens();
    KillTimers(rec);
    if (rec->busy)
        rec->dead = true;
    else
        delete rec;
    return true;
}

bool IsWindow(HWND hwnd)
{
    std::lock_guard<GlobalLock> lk(S().lock);
    return hwnd && FindLocked(hwnd) != nullptr;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Deliver(hwnd, msg, wParam, lParam, SendKind::Wait, 0, nullptr);
}

bool BeginSendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    PendingSend& pending = t_pending;
    pending = PendingSend();
    pending.active = true;
    pending.start = std::chrono::steady_clock::now();
    std::unique_lock<GlobalLock> lk(S().lock);
    TargetRec* rec = hwnd ? FindLocked(hwnd) : nullptr;
    if (!rec || S().closed || rec->queue->closed)
        return false;
    ThreadQueue* q = rec->queue;
    if (q->thread == std::this_thread::get_id()) {
        lk.unlock();
        pending.result = CallHandler(rec, msg, wParam, lParam);
        pending.answered = 1;
        return true;
    }
    Item* item = new Item{rec, msg, wParam, lParam, true, nullptr};
    AttachWaiter(item);
    QueueLocked(q, item);
    pending.item = item;
    return true;
}

LRESULT EndSendMessageTimeout(UINT timeoutMs, DWORD_PTR* result)
{
    PendingSend& pending = t_pending;
    if (!pending.active)
        return 0;
    pending.active = false;
    LRESULT r = 0;
    LRESULT ok = pending.answered;
    if (pending.item) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pending.start)
                .count();
        ok = FinishTimed(pending.item, static_cast<int>(static_cast<long long>(timeoutMs) - waited), &r);
    } else {
        r = pending.result;
    }
    if (ok && result)
        *result = static_cast<DWORD_PTR>(r);
    return ok;
}

bool PostMessageThen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void()> then)
{
    {
        std::lock_guard<GlobalLock> lk(S().lock);
        TargetRec* rec = hwnd ? FindLocked(hwnd) : nullptr;
        if (rec && !S().closed && !rec->queue->closed) {
            Item* item = new Item{rec, msg, wParam, lParam, false, nullptr};
            item->then = std::move(then);
            QueueLocked(rec->queue, item);
            return true;
        }
    }
    if (then)
        then(); // no target: nothing to wait for
    return false;
}

LRESULT SendMessagePair(HWND hwnd, UINT msg1, WPARAM wParam1, LPARAM lParam1, const std::function<void()>& between,
                        UINT msg2, WPARAM wParam2, LPARAM lParam2, int timeoutMs, LRESULT* first)
{
    return DeliverPair(hwnd, msg1, wParam1, lParam1, between, msg2, wParam2, lParam2, timeoutMs, first);
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT /*flags*/, UINT timeoutMs,
                           DWORD_PTR* result)
{
    LRESULT r = 0;
    LRESULT ok = Deliver(hwnd, msg, wParam, lParam, SendKind::Timed, timeoutMs, &r);
    if (ok && result)
        *result = static_cast<DWORD_PTR>(r);
    return ok;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Deliver(hwnd, msg, wParam, lParam, SendKind::Post, 0, nullptr) != 0;
}

bool RunAfterSendOnSender(std::function<void()> fn, bool normalPriorityOnly)
{
    Item* item = t_handling;
    if (!fn || !item || !item->untimed)
        return false;
    std::lock_guard<GlobalLock> lk(S().lock);
    // A plain send's sender waits on the item's waiter, the sender of a pair on the second's.
    Item* answered = item->sent ? item : item->next;
    if (!answered || !answered->waiter || (normalPriorityOnly && answered->waiter->idleSender))
        return false;
    answered->waiter->afterward.push_back(std::move(fn));
    return true;
}

CHandedWorkScope::CHandedWorkScope()
{
    ++t_holdHanded;
}

CHandedWorkScope::~CHandedWorkScope()
{
    --t_holdHanded;
    RunHandedWork();
}

void PumpMessages()
{
    CModalLoopScope modal;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (t_holder.queue)
        DrainQueue(t_holder.queue);
}

void WaitAndPumpMessages(int maxWaitMs)
{
    CModalLoopScope modal;
    if (maxWaitMs > 0 && QCoreApplication::instance()) {
        bool pending = false;
        if (ThreadQueue* q = t_holder.queue) {
            std::lock_guard<GlobalLock> lk(S().lock);
            pending = !q->items.empty();
        }
        if (!pending) {
            QTimer bound; // ends the wait when nothing arrives
            bound.setSingleShot(true);
            bound.start(maxWaitMs);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    PumpMessages();
}

UINT SetTimer(HWND hwnd, UINT id, UINT intervalMs)
{
    if (id == 0)
        return 0;
    TargetRec* rec = FindOwn(hwnd);
    if (!rec || !rec->queue->receiver)
        return 0;
    ThreadQueue* q = rec->queue;
    KillTimer(hwnd, id); // setting an existing id restarts it with the new interval
    // Precise: a coarse Qt timer may fire up to 5% early, and a timer here never fires before its
    // interval has passed.
    int qtId = q->receiver->startTimer(static_cast<int>(intervalMs < 10 ? 10 : intervalMs), Qt::PreciseTimer);
    if (qtId == 0)
        return 0;
    rec->timers.emplace_back(id, qtId);
    q->timerTargets[qtId] = hwnd;
    return id;
}

bool KillTimer(HWND hwnd, UINT id)
{
    TargetRec* rec = FindOwn(hwnd);
    if (!rec)
        return false;
    ThreadQueue* q = rec->queue;
    for (auto it = rec->timers.begin(); it != rec->timers.end(); ++it) {
        if (it->first == id) {
            if (q->receiver)
                q->receiver->killTimer(it->second);
            q->timerTargets.erase(it->second);
            rec->timers.erase(it);
            return true;
        }
    }
    return false;
}

bool SetIdleHook(IdleHook hook)
{
    ThreadQueue* q = QueueForThisThread();
    if (!q || !q->receiver)
        return false;
    q->idleHook = std::move(hook);
    ResetIdle(q);
    return true;
}

void KickIdle()
{
    if (t_holder.queue)
        ResetIdle(t_holder.queue);
}

bool PlatformOnIdle(LONG count)
{
    return count < 1;
}

void EnterModalLoop()
{
    ++t_modalDepth;
}

void LeaveModalLoop()
{
    if (t_modalDepth > 0)
        --t_modalDepth;
}

int GetModalDepth()
{
    return t_modalDepth;
}

void ShutdownMessages()
{
    Shutdown();
}
