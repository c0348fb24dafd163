// The clock a run reads: the time of day for its limits and stamps, and a millisecond tick for the
// wait between requests to one server. Tests give the document one they move by hand.
#pragma once

#include "platform/datetime.h"
#include "platform/types.h"

class CRunClock
{
public:
    virtual ~CRunClock() = default;
    virtual CTime Now() { return CTime::GetCurrentTime(); }
    // Milliseconds from an arbitrary start; wraps as a 32-bit count does.
    virtual DWORD TickMs();
};

// The real clock.
CRunClock& TheRunClock();
