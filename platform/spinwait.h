// A short busy wait before a thread goes to sleep. Handing work to a sleeping thread costs a
// wake-up in the kernel, which on a virtual machine whose idle processors halt costs far more than
// the few microseconds the next piece of work is usually away; a thread that spins a moment first
// takes it without one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>

namespace spinwait
{

// Spins while ready() is false, for at most limitUs microseconds; true once ready() held. On a
// machine of one or two processors it does not spin (the awaited thread would need the processor).
template <class Ready> bool SpinFor(Ready ready, int limitUs)
{
    static const bool worth = std::thread::hardware_concurrency() > 2;
    if (!worth || limitUs <= 0)
        return ready();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(limitUs);
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return ready();
    }
}

// How long a thread tries a taken lock before it sleeps on it (microseconds). Locks here are held
// for a few instructions; a thread asleep on one makes its holder pay a wake-up when it lets go.
constexpr int kLockSpinUs = 20;

// Tries lock (anything with try_lock) for up to limitUs; true once it is held.
template <class Lock> bool TryLockFor(Lock& lock, int limitUs = kLockSpinUs)
{
    return lock.try_lock() || SpinFor([&lock] { return lock.try_lock(); }, limitUs);
}

// Takes lock (anything with try_lock and lock), trying it for up to limitUs before blocking on it.
template <class Lock> void LockSoon(Lock& lock, int limitUs = kLockSpinUs)
{
    if (!TryLockFor(lock, limitUs))
        lock.lock();
}

// The lock of m, taken as LockSoon takes it.
template <class Mutex> std::unique_lock<Mutex> HoldSoon(Mutex& m)
{
    LockSoon(m);
    return std::unique_lock<Mutex>(m, std::adopt_lock);
}

// The spinning side of a job queue guarded by a mutex: the queue's length as spinning threads read
// it without the lock, and how many spin now. Every call but Spin is made with the queue's lock held.
class CSpinningWaiters
{
public:
    // After every change of the queue's length.
    void SetQueued(std::size_t count) { m_queued.store(static_cast<int>(count), std::memory_order_release); }
    // False when spinning threads will take all count queued jobs without a wake.
    bool NeedWake(std::size_t count) const { return m_spinning < static_cast<int>(count); }
    // Lets go of the held lock, spins at most limitUs for a queued job, and takes the lock again;
    // the caller then checks the queue under the lock before it sleeps, so no job is missed. A
    // spinning thread that sees a job first claims it from the count, so that one spinner, not
    // all, goes for the lock; and it only tries the lock: it never sleeps on it while the thread
    // that queued the job still holds it, so that thread need not wake it when it lets go.
    // hasJob() tells, under the lock, whether a job is queued.
    template <class Lock, class HasJob> void Spin(Lock& held, int limitUs, HasJob hasJob)
    {
        ++m_spinning;
        held.unlock();
        bool claimed = false;
        SpinFor(
            [&] {
                if (!claimed) {
                    int queued = m_queued.load(std::memory_order_acquire);
                    if (queued <= 0 || !m_queued.compare_exchange_weak(queued, queued - 1, std::memory_order_acq_rel))
                        return false;
                    claimed = true;
                }
                if (!held.try_lock())
                    return false; // the claim stands: the lock is tried again after a pause
                if (hasJob())
                    return true; // keep the lock and take the job
                held.unlock();   // another thread took it first: look again
                claimed = false;
                return false;
            },
            limitUs);
        if (!held.owns_lock())
            LockSoon(held);
        --m_spinning;
    }

private:
    int m_spinning = 0;
    std::atomic<int> m_queued{0};
};

} // namespace spinwait
