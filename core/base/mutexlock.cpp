#include "core/base/mutexlock.h"

CMutexLock::CMutexLock() : m_handle(new pthread_mutex_t), m_holdCount(0), m_owner(std::thread::id())
{
    pthread_mutexattr_t attr;
    bool made = pthread_mutexattr_init(&attr) == 0;
    // Re-entrant, as the system mutex this stands for.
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
    if (m_depth++ == 0)
        m_owner.store(std::this_thread::get_id());
    ++m_holdCount;
    return true;
}

bool CMutexLock::Unlock()
{
    if (!m_handle || m_owner.load() != std::this_thread::get_id())
        return false;
    // Counted down while still held, so no other holder can interleave.
    if (m_holdCount.load() > 0)
        --m_holdCount;
    if (--m_depth == 0)
        m_owner.store(std::thread::id());
    pthread_mutex_unlock(m_handle);
    return true;
}

CMutexGuard::CMutexGuard(CMutexLock& lock) : m_lock(lock.Lock() ? &lock : nullptr)
{
}

CMutexGuard::~CMutexGuard()
{
    Unlock();
}

void CMutexGuard::Unlock()
{
    if (m_lock) {
        m_lock->Unlock();
        m_lock = nullptr;
    }
}
