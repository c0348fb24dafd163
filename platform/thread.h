// Worker threads and locks. Workers are detached std::threads, counted so that the end of a run
// or of the program can wait for them with a time-out.
#pragma once

#include <functional>
#include <mutex>

enum class ThreadPriority { Normal, Idle };

// Starts fn on a new detached thread. False when the thread cannot be started (nothing runs then).
// An exception that escapes fn is caught and dropped: none crosses the thread boundary.
bool StartWorkerThread(std::function<void()> fn, ThreadPriority priority = ThreadPriority::Normal);
// Workers started and not yet finished.
int GetWorkerThreadCount();
// Waits until no worker runs, at most timeoutMs; true when the count reached 0.
bool WaitForWorkerThreads(int timeoutMs);

// A re-entrant lock: the thread that holds it may take it again. Usable with std::lock_guard.
class CCriticalSection
{
public:
    void Lock() { m_mutex.lock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    void Unlock() { m_mutex.unlock(); }
    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a CCriticalSection for a scope.
using CSingleLock = std::lock_guard<CCriticalSection>;
