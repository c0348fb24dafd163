#include "core/mutexlock.h"

CMutexLock::CMutexLock() : m_handle(new pthread_mutex_t), m_holdCount(0)
{
    pthread_mutexattr_t attr;
    bool made = pthread_mutexattr_init(&attr) == 0;
    // A recursive POSIX mutex refuses an unlock by a thread that does not hold it, which is
    // the behaviour of the system mutex this stands for.
    made = made && pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
           pthread_mutex_init(m_handle, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
    if (!made) {
        delete m_handle;
        m_handle = nullptr;
    }
}

CMutexLock::~CMutexLock()
{
    if (!m_handle)
        return;
    while (m_holdCount.load() > 0 && Unlock()) {
    }
    // Still held by another thread (only possible while the process ends): leave the memory
    // rather than destroy a mutex in use.
    if (pthread_mutex_destroy(m_handle) == 0)
        delete m_handle;
}

bool CMutexLock::Lock()
{
    if (!m_handle || pthread_mutex_lock(m_handle) != 0)
        return false;
    ++m_holdCount;
    return true;
}

bool CMutexLock::Unlock()
{
    if (!m_handle || pthread_mutex_unlock(m_handle) != 0)
        return false;
    // The count may be changed by the next holder meanwhile, so decrement only above 0.
    int32_t n = m_holdCount.load();
    while (n > 0 && !m_holdCount.compare_exchange_weak(n, n - 1)) {
    }
    return true;
}

CMutexGuard::CMutexGuard(CMutexLock& lock) : m_lock(lock.Lock() ? &lock : nullptr) {}

CMutexGuard::~CMutexGuard() { Unlock(); }

void CMutexGuard::Unlock()
{
    if (m_lock) {
        m_lock->Unlock();
        m_lock = nullptr;
    }
}
