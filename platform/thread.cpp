#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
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
