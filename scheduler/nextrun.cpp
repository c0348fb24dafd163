// When each item is next due. Every step is done on 64-bit seconds through CTimeValue, and a
// step that fails (or leaves the 32-bit range) ends in NEXT_RUN_NEVER, never in 0, which
// would mean "due at once".
#include "scheduler/maindoc.h"
#include "scheduler/runcontext.h"

namespace
{

const CTimeValue kNever(NEXT_RUN_NEVER);

CTimeValue Hourly(int32_t minute, CTimeValue now)
{
    // A minute outside the hour (only a damaged file holds one) would land in the past.
    if (minute < 0 || minute > 59 || now.GetTime() < 0)
        return kNever;
    const CTimeValue hour = StartOfHour(now);
    if (hour.IsNever())
        return kNever;
    CTimeValue next = hour.AddSeconds(MinutesToSeconds(minute));
    // In the item's own minute the next run is already the next hour.
    if (static_cast<uint32_t>(now.GetMinute()) >= static_cast<uint32_t>(minute))
        next = next.AddSeconds(HoursToSeconds(1));
    return next;
}

CTimeValue Daily(const CScheduleItem& item, CTimeValue now)
{
    if (now.GetTime() < 0)
        return kNever;
    const CTimeValue today = StartOfDay(now);
    if (today.IsNever())
        return kNever;
    CTimeValue t = today.AddSeconds(TimeOfDaySeconds(CTimeValue(item.m_time)));
    // A day of 25 hours can leave one step short of now: step until now is reached.
    while (!t.IsNever() && t < now)
        t.Advance(DaysToSeconds(1));
    for (int i = 0; i < 7 && !t.IsNever(); ++i) {
        if (item.RunsOnWeekday(t.GetDayOfWeek()))
            break;
        t.Advance(DaysToSeconds(1));
    }
    return t;
}

// Day `day` of the month of `first` (a day 1 at 00:00), at the item's time of day. A day the
// month does not have is taken as the month's last day.
CTimeValue DayOfMonth(CTimeValue first, int32_t day, int64_t timeOfDay)
{
    if (first.IsNever())
        return kNever;
    const SystemTimeRecord r = first.ToSystemTime();
    int last = 31;
    while (last > 28) {
        CTimeValue probe;
        if (probe.SetDateTime(r.year, r.month, last, 12, 0, 0) && probe.GetMonth() == r.month)
            break;
        --last;
    }
    CTimeValue t;
    if (!t.SetDateTime(r.year, r.month, day < last ? day : last, 0, 0, 0))
        return kNever;
    return t.AddSeconds(timeOfDay);
}

CTimeValue Monthly(const CScheduleItem& item, CTimeValue now)
{
    if (item.m_dayOfMonth < 1 || item.m_dayOfMonth > 31 || now.GetTime() < 0)
        return kNever;
    const int64_t timeOfDay = TimeOfDaySeconds(CTimeValue(item.m_time));
    const CTimeValue t = DayOfMonth(StartOfMonth(now), item.m_dayOfMonth, timeOfDay);
    if (t.IsNever() || !(t < now))
        return t;
    return DayOfMonth(StartOfNextMonth(now), item.m_dayOfMonth, timeOfDay);
}

} // namespace

CTimeValue CMainDoc::ComputeNextRun(const CScheduleItem& item, CTimeValue now) const
{
    switch (item.m_kind) {
    case SCHEDULE_AFTER_PROJECT:
        return kNever;
    case SCHEDULE_AT_STARTUP:
        return IsSchedulerStarting() ? CTimeValue(0) : kNever;
    case SCHEDULE_HOURLY:
        return Hourly(item.m_delayOrMinute, now);
    case SCHEDULE_DAILY:
        return Daily(item, now);
    case SCHEDULE_MONTHLY:
        return Monthly(item, now);
    case SCHEDULE_ONCE:
        return CTimeValue(item.m_time) > now ? CTimeValue(item.m_time) : kNever;
    default:
        return kNever;
    }
}

void CMainDoc::RecomputeNextRuns(CTimeValue now)
{
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (!m_items[i].m_running)
            m_items[i].m_nextRun = ComputeNextRun(m_items[i], now).GetTime();
    }
}
