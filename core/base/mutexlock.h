// A re-entrant lock in the manner of an unnamed system mutex, and a guard that holds it.
// Releasing succeeds only for the thread that holds the lock, as with the system's mutexes;
// the hold count follows the successful waits and releases.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <thread>

class CMutexLock
{
public:
    CMutexLock();
    ~CMutexLock();
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    // Waits without a time limit; true when the lock is now held by the calling thread.
    bool Lock();
    // Releases one hold of the calling thread; false (and nothing changes) when it holds none.
    bool Unlock();
    int32_t GetHoldCount() const { return m_holdCount.load(); }

private:
    pthread_mutex_t* m_handle; // null when the mutex could not be made
    std::atomic<int32_t> m_holdCount;
    // Which thread holds the mutex and how often: a release is refused before it reaches the
    // mutex when the caller does not hold it.
    std::atomic<std::thread::id> m_owner;
    int m_depth = 0; // changed only by the holder
};

class CMutexGuard
{
public:
    explicit CMutexGuard(CMutexLock& lock);
    ~CMutexGuard();
    CMutexGuard(const CMutexGuard&) = delete;
    CMutexGuard& operator=(const CMutexGuard&) = delete;

    // Releases the lock early; the destructor then leaves it alone.
    void Unlock();

private:
    CMutexLock* m_lock; // null once released, or when the wait failed
};
