// A short busy wait before a thread goes to sleep. Handing work to a sleeping thread costs a
// wake-up in the kernel, which on a virtual machine whose idle processors halt costs far more than
// the few microseconds the next piece of work is usually away; a thread that spins a moment first
// takes it without one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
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
    // the caller then checks the queue under the lock before it sleeps, so no job is missed.
    template <class Lock> void Spin(Lock& held, int limitUs)
    {
        ++m_spinning;
        held.unlock();
        SpinFor([this] { return m_queued.load(std::memory_order_acquire) > 0; }, limitUs);
        held.lock();
        --m_spinning;
    }

private:
    int m_spinning = 0;
    std::atomic<int> m_queued{0};
};

} // namespace spinwait
