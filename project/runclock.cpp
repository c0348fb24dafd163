/*
 * Backs the shared clock with a monotonic tick.
 */
#include "project/runclock.h"

#include <chrono>

DWORD CRunClock::TickMs()
{
    using namespace std::chrono;
    // Setting the system time cannot disturb waits.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CRunClock& TheRunClock()
{
    static CRunClock clock;
    return clock;
}
