#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <thread>

namespace
{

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

void Finished()
{
    Counter& c = C();
    std::lock_guard<std::mutex> lk(c.lock);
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
    }
    try {
        fn();
    } catch (...) {
    }
}

} // namespace

bool StartWorkerThread(std::function<void()> fn, ThreadPriority priority)
{
    if (!fn)
        return false;
    if (priority == ThreadPriority::Idle)
        Helper().Prepare(); // from this thread, while it is still at its own priority
    {
        std::lock_guard<std::mutex> lk(C().lock);
        ++C().count;
    }
    try {
        std::thread worker([fn = std::move(fn), priority]() mutable {
            RunWorker(fn, priority);
            fn = nullptr; // what the job captured is gone before the count drops
            Finished();
        });
        worker.detach();
    } catch (const std::system_error&) {
        Finished();
        return false;
    } catch (const std::bad_alloc&) {
        Finished();
        return false;
    }
    return true;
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
    return sched_getscheduler(0) == SCHED_IDLE; // 0: the calling thread, on Linux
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
