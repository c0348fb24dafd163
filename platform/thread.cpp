#include "platform/thread.h"

#include "platform/message.h"
#include "platform/spinwait.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{

// A kept thread waits this long for its next job before it ends.
constexpr auto kIdleLife = std::chrono::seconds(30);
// At most this many kept threads wait at once; one more ends after its job.
constexpr int kMaxIdle = 16;
// A kept thread whose job is done spins this long for the next one before it sleeps (microseconds):
// in a run of many short jobs the next one is mostly that near.
constexpr int kJobSpinUs = 400;

struct Counter {
    std::mutex lock;
    std::condition_variable zero;
    int count = 0;
};

// Never destroyed: detached workers may still finish while the process exits.
Counter& C()
{
    static Counter* counter = new Counter;
    return *counter;
}

// Whether this thread runs at idle priority: -1 not yet known, else 0 or 1.
thread_local int t_idlePriority = -1;

// The kept threads of normal priority. Its lock and the counter's pass between the user-interface
// thread and the workers many thousand times a second: they are taken with spinwait::HoldSoon.
struct Pool {
    std::mutex lock;
    std::condition_variable work; // a job was queued, or the waiting threads are to end
    std::condition_variable left; // a waiting thread has gone
    std::deque<std::function<void()>> jobs;
    std::unordered_map<std::thread::id, std::thread> threads; // every kept thread, running or waiting
    std::vector<std::thread> ended;                           // gone from the pool, to be joined
    int idle = 0;                                             // threads waiting for a job
    int reserved = 0;                    // waiting threads held for jobs to come (ReserveWorkerThread)
    int ending = 0;                      // EndIdleWorkerThreads calls under way
    spinwait::CSpinningWaiters spinners; // waiting threads that spin for a job need no wake

    // Queues a job for a waiting thread and wakes one unless a spinning one will take it; caller
    // holds the lock.
    void Hand(std::function<void()> job)
    {
        jobs.push_back(std::move(job));
        spinners.SetQueued(jobs.size());
        if (spinners.NeedWake(jobs.size()))
            work.notify_one();
    }
    std::function<void()> Take()
    {
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        spinners.SetQueued(jobs.size());
        return job;
    }

    // A waiting thread beyond what the queued and the reserved jobs need.
    bool Spare() const { return idle > reserved + static_cast<int>(jobs.size()); }
};

// Never destroyed, as the counter.
Pool& P()
{
    static Pool* pool = new Pool;
    return *pool;
}

// One more worker to wait for.
void CountWorker()
{
    std::unique_lock<std::mutex> lk = spinwait::HoldSoon(C().lock);
    ++C().count;
}

void Finished()
{
    Counter& c = C();
    std::unique_lock<std::mutex> lk = spinwait::HoldSoon(c.lock);
    if (--c.count == 0)
        c.zero.notify_all();
}

// A thread at normal priority that runs, one at a time, what idle threads must not run
// themselves. Made once, never destroyed (it waits for work until the process ends).
class NormalPriorityHelper
{
public:
    // Starts the helper unless it runs; only a thread that is itself at normal priority may.
    void Prepare()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_started || IsIdlePriorityThread())
            return;
        try {
            std::thread([this] { Loop(); }).detach();
            m_started = true;
        } catch (const std::system_error&) {
        }
    }

    // False when no helper runs (fn did not run).
    bool Run(const std::function<void()>& fn)
    {
        std::mutex doneLock;
        std::condition_variable doneSignal;
        bool done = false;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_started)
                return false;
            m_jobs.push_back([&] {
                try {
                    fn();
                } catch (...) {
                }
                std::lock_guard<std::mutex> finished(doneLock);
                done = true;
                doneSignal.notify_one();
            });
        }
        m_wake.notify_one();
        std::unique_lock<std::mutex> wait(doneLock);
        doneSignal.wait(wait, [&done] { return done; });
        return true;
    }

private:
    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> wait(m_lock);
                m_wake.wait(wait, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_started = false;
};

NormalPriorityHelper& Helper()
{
    static NormalPriorityHelper* helper = new NormalPriorityHelper;
    return *helper;
}

void RunWorker(const std::function<void()>& fn, ThreadPriority priority)
{
    if (priority == ThreadPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param); // best effort
        t_idlePriority = -1;                                       // asked again when next needed
    }
    try {
        fn();
    } catch (...) {
    }
}

// Joins the threads that have left the pool; they are past their last job, so this is brief.
void JoinEnded(std::unique_lock<std::mutex>& lk)
{
    if (P().ended.empty())
        return;
    std::vector<std::thread> ended;
    ended.swap(P().ended);
    lk.unlock();
    for (std::thread& t : ended)
        t.join();
    lk.lock();
}

// A kept thread: its first job (none for a thread made for a reservation), then the jobs handed to
// it while it waits, until it has waited too long, too many wait already, or the waiting threads
// are asked to end; never while a queued or reserved job still needs it.
void PoolThread(std::function<void()> job)
{
    Pool& p = P();
    std::unique_lock<std::mutex> lk(p.lock, std::defer_lock);
    for (;;) {
        if (job) {
            RunWorker(job, ThreadPriority::Normal);
            job = nullptr; // what the job captured is gone before the count drops
            spinwait::LockSoon(lk);
            // Counted off under the pool's lock: once no worker runs, every kept thread either
            // waits or has left.
            Finished();
        } else {
            spinwait::LockSoon(lk);
        }
        ++p.idle;
        if ((p.idle > kMaxIdle + p.reserved || p.ending) && p.Spare()) {
            --p.idle;
            break;
        }
        if (p.jobs.empty() && !p.ending)
            p.spinners.Spin(lk, kJobSpinUs, [&p] { return !p.jobs.empty(); }); // counts as waiting meanwhile
        p.work.wait_for(lk, kIdleLife, [&p] { return !p.jobs.empty() || (p.ending && p.Spare()); });
        if (!p.jobs.empty()) {
            --p.idle;
            job = p.Take();
            lk.unlock();
            continue;
        }
        const bool leave = p.Spare(); // waited its time, or asked to end, and not needed
        --p.idle;
        if (leave)
            break;
        lk.unlock();
    }
    auto self = p.threads.find(std::this_thread::get_id());
    if (self != p.threads.end()) {
        p.ended.push_back(std::move(self->second));
        p.threads.erase(self);
    }
    p.left.notify_all();
}

// At exit: joins the kept threads that left the pool and that no later start has joined yet, so
// that no finished thread is left unjoined when the process ends.
void JoinEndedAtExit()
{
    std::unique_lock<std::mutex> lk(P().lock);
    JoinEnded(lk);
}

// A new kept thread with fn as its first job (none: it starts waiting); caller holds the lock.
void MakeKeptThread(std::function<void()> fn)
{
    static const bool joinAtExit = std::atexit(JoinEndedAtExit) == 0;
    (void)joinAtExit;
    // Registered before the new thread can look itself up: it needs this lock to do so.
    std::thread worker([job = std::move(fn)]() mutable { PoolThread(std::move(job)); });
    const std::thread::id id = worker.get_id();
    P().threads.emplace(id, std::move(worker));
}

bool StartKept(std::function<void()>& fn)
{
    Pool& p = P();
    std::unique_lock<std::mutex> lk = spinwait::HoldSoon(p.lock);
    JoinEnded(lk);
    if (p.Spare()) {
        p.Hand(std::move(fn)); // a waiting thread takes it at once
        return true;
    }
    MakeKeptThread(std::move(fn));
    return true;
}

bool StartDetached(std::function<void()>& fn, ThreadPriority priority)
{
    std::thread worker([fn = std::move(fn), priority]() mutable {
        RunWorker(fn, priority);
        fn = nullptr;
        Finished();
    });
    worker.detach();
    return true;
}

} // namespace

bool StartWorkerThread(std::function<void()> fn, ThreadPriority priority)
{
    if (!fn)
        return false;
    if (priority == ThreadPriority::Idle)
        Helper().Prepare(); // from this thread, while it is still at its own priority
    CountWorker();
    try {
        // A thread made by one at idle priority starts at idle priority too, and cannot leave it:
        // such a thread is never kept (the caller's priority passes on, as to any new thread).
        if (priority == ThreadPriority::Normal && !IsIdlePriorityThread())
            return StartKept(fn);
        return StartDetached(fn, priority);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    Finished();
    return false;
}

bool StartWorkerOnSender(const std::function<void()>& fn)
{
    if (!fn)
        return false;
    CountWorker();
    if (RunAfterSendOnSender(
            [fn] {
                RunWorker(fn, ThreadPriority::Normal);
                Finished();
            },
            true))
        return true;
    Finished();
    return false;
}

int GetWorkerThreadCount()
{
    std::lock_guard<std::mutex> lk(C().lock);
    return C().count;
}

bool WaitForWorkerThreads(int timeoutMs)
{
    Counter& c = C();
    std::unique_lock<std::mutex> lk(c.lock);
    if (timeoutMs < 0)
        timeoutMs = 0;
    return c.zero.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&c] { return c.count == 0; });
}

bool IsIdlePriorityThread()
{
    // Asked once per thread: only RunWorker changes a thread's policy here, and it records it.
    if (t_idlePriority < 0)
        t_idlePriority = sched_getscheduler(0) == SCHED_IDLE ? 1 : 0; // 0: the calling thread, on Linux
    return t_idlePriority == 1;
}

void RunAtNormalPriority(const std::function<void()>& fn)
{
    if (!fn)
        return;
    if (IsIdlePriorityThread() && Helper().Run(fn))
        return;
    try {
        fn();
    } catch (...) {
    }
}

bool ReserveWorkerThread()
{
    if (IsIdlePriorityThread())
        return false; // a thread it made would inherit idle priority: no kept thread for it
    CountWorker();
    Pool& p = P();
    std::unique_lock<std::mutex> lk = spinwait::HoldSoon(p.lock);
    try {
        JoinEnded(lk);
        if (!p.Spare())
            MakeKeptThread(nullptr); // counts as waiting once it waits
        ++p.reserved;
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    lk.unlock();
    Finished();
    return false;
}

void RunOnReservedWorkerThread(std::function<void()> fn)
{
    Pool& p = P();
    std::unique_lock<std::mutex> lk = spinwait::HoldSoon(p.lock);
    --p.reserved;
    p.Hand(fn ? std::move(fn) : [] {});
}

void EndIdleWorkerThreads()
{
    Pool& p = P();
    std::unique_lock<std::mutex> lk(p.lock);
    ++p.ending;
    p.work.notify_all();
    p.left.wait(lk, [&p] { return !p.Spare(); });
    --p.ending;
    // Joined, so that the threads are gone for good, stacks included, before this returns.
    JoinEnded(lk);
}
