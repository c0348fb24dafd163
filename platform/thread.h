// Worker threads and locks. Workers are counted so that the end of a run or of the program can
// wait for them with a time-out. A worker of normal priority runs on a thread kept for reuse: once
// its job is done the thread waits a while for the next one, so that a run of many short requests
// does not start and tear down a thread for each.
#pragma once

#include "platform/spinwait.h"

#include <functional>
#include <mutex>

enum class ThreadPriority { Normal, Idle };

// Runs fn on a worker thread of its own, at once: an idle kept thread for normal priority, else a
// new one (a thread at idle priority cannot return to normal, so those are never kept, nor are
// the threads started from one, which inherit its priority). False
// when no thread can be had (nothing runs then). An exception that escapes fn is caught and
// dropped: none crosses the thread boundary.
bool StartWorkerThread(std::function<void()> fn, ThreadPriority priority = ThreadPriority::Normal);
// From a handler of a message whose sender waits for it without a time-out and runs at normal
// priority: runs fn as a worker (counted, an escaping exception dropped) on the sender's thread
// once its send has returned, instead of waking another thread for it. False when the message is
// of any other kind (fn did not run; start it with StartWorkerThread then).
bool StartWorkerOnSender(const std::function<void()>& fn);
// Workers started and not yet finished (jobs, not threads: a kept thread waiting counts none).
int GetWorkerThreadCount();
// Waits until no worker runs, at most timeoutMs; true when the count reached 0.
bool WaitForWorkerThreads(int timeoutMs);
// Ends every kept thread that waits for a job and that no reserved job needs, and returns once
// they have gone; the next worker then starts on a new thread.
void EndIdleWorkerThreads();
// Holds a kept thread (a waiting one, else a new one) for a job of normal priority that is handed
// to it later by RunOnReservedWorkerThread, so that the job then starts at once and cannot fail
// to. The job counts as a worker from here on. False when no thread can be had, and on a thread
// at idle priority (it has no kept threads to give).
bool ReserveWorkerThread();
// Runs fn on the thread an earlier ReserveWorkerThread held; each reservation is used once.
void RunOnReservedWorkerThread(std::function<void()> fn);

// Runs fn at normal scheduling priority and returns once it is done. A thread at idle priority
// can never leave it (an unprivileged user may not), and every process it starts inherits it; so
// on such a thread fn runs on a helper thread at normal priority instead. The helper is started
// by the first StartWorkerThread(..., Idle) called from a thread at normal priority, before that
// worker runs. Anywhere else, or when no helper could be started, fn runs on the calling thread.
// An exception that escapes fn is caught and dropped.
void RunAtNormalPriority(const std::function<void()>& fn);
// True when the calling thread runs at idle priority.
bool IsIdlePriorityThread();

// A re-entrant lock: the thread that holds it may take it again. Usable with std::lock_guard. A
// thread that finds it taken tries it for a moment before it sleeps on it (spinwait::LockSoon).
class CCriticalSection
{
public:
    void Lock() { spinwait::LockSoon(m_mutex); }
    bool TryLock() { return m_mutex.try_lock(); }
    void Unlock() { m_mutex.unlock(); }
    void lock() { spinwait::LockSoon(m_mutex); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a CCriticalSection for a scope.
using CSingleLock = std::lock_guard<CCriticalSection>;
