// A short busy wait before a thread goes to sleep. Handing work to a sleeping thread costs a
// wake-up in the kernel, which on a virtual machine whose idle processors halt costs far more than
// the few microseconds the next piece of work is usually away; a thread that spins a moment first
// takes it without one.
#pragma once

#include <chrono>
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

} // namespace spinwait
