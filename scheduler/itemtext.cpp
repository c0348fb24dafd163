// The texts of the schedule list: column titles, the schedule, parameter, next-run and last-run
// texts of an item, and dates relative to today. All come from the string table.
#include "scheduler/dynarray.h"
#include "scheduler/scheduleitem.h"
#include "scheduler/strformat.h"
#include "scheduler/stringtable.h"

namespace
{

CStrRef Text(uint32_t id)
{
    return CStrRef::LoadString(id);
}

CDynString TimeText(CTimeValue t)
{
    return GetTimeText(t, false, true);
}

CDynString DateText(CTimeValue t)
{
    return GetDateText(t, false);
}

// Gives an empty title when the context has no item list or the index is past its end, so callers
// can put the result into a text without a check of their own.
CDynString FollowedTitle(const CScheduleItem& item, const ScheduleTextContext& context)
{
    if (!context.items || item.m_followedItem >= context.items->GetCount())
        return CDynString();
    return (*context.items)[item.m_followedItem].GetTitle();
}

// The text of one of three forms by the count: 0, 1, or the count put into the third.
CDynString ByCount(int32_t count, uint32_t zero, uint32_t one, uint32_t many)
{
    if (count == 0)
        return CDynString(Text(zero));
    if (count == 1)
        return CDynString(Text(one));
    // A negative count would also land here, since only 0 and 1 have forms of their own.
    return FormatString(Text(many), FormatInt(count));
}

} // namespace

CDynString GetScheduleColumnName(int column)
{
    // The order must match the cases of GetColumnText, or a title would stand over another
    // column's text.
    static const uint32_t kTitles[SCHEDULE_COLUMN_COUNT] = {IDS_COL_PROJECT,  IDS_COL_SCHEDULE, IDS_COL_PARAMETERS,
                                                            IDS_COL_NEXT_RUN, IDS_COL_LAST_RUN, IDS_COL_LAST_RESULT};
    if (column < 0 || column >= SCHEDULE_COLUMN_COUNT)
        return CDynString();
    return CDynString(Text(kTitles[column]));
}

// Allows 10 units per character of the title, so an 8-character title gives 80. An unknown column
// has an empty title and gets 0.
int GetScheduleColumnWidth(int column)
{
    return static_cast<int>(GetScheduleColumnName(column).Length()) * 10;
}

int GetScheduleColumnFormat(int)
{
    return 0; // left
}

// Counts calendar days, not 24-hour spans, negative for the past. With now Monday 22:00 and t
// Wednesday 01:00, the 27 hours give days = 1; moved is Tuesday 22:00, another day than t, so the
// result is 2.
int DaysFromToday(CTimeValue t, CTimeValue now)
{
    const int64_t days = t.Difference(now) / 86400; // truncated toward zero
    const CTimeValue moved = now.AddSeconds(days * 86400);
    // After the whole days are added, moved is less than 24 hours from t, so the two are on the
    // same or adjacent days and comparing the day alone is enough.
    if (moved.GetDay() == t.GetDay())
        return static_cast<int>(days);
    // Goes one day further in the direction of t. This also covers days = 0, where the sign is
    // lost: 22:00 yesterday seen from 01:00 today gives -1.
    return static_cast<int>(t > now ? days + 1 : days - 1);
}

CDynString FormatRelativeTime(CTimeValue t, CTimeValue now)
{
    switch (DaysFromToday(t, now)) {
    case 0:
        return FormatString(Text(IDS_TODAY_AT), TimeText(t));
    case 1:
        return FormatString(Text(IDS_TOMORROW_AT), TimeText(t));
    case -1:
        return FormatString(Text(IDS_YESTERDAY_AT), TimeText(t));
    default:
        return FormatString2(Text(IDS_DATE_AT), DateText(t), TimeText(t));
    }
}

CDynString CScheduleItem::GetScheduleText(const ScheduleTextContext& context) const
{
    const CTimeValue time(m_time);
    switch (m_kind) {
    case SCHEDULE_AFTER_PROJECT: {
        const CDynString title = FollowedTitle(*this, context);
        if (m_delayOrMinute == 0)
            return FormatString(Text(IDS_AFTER_PROJECT), title);
        if (m_delayOrMinute == 1)
            return FormatString(Text(IDS_AFTER_PROJECT_1), title);
        // The delay fills the first place of the text and the title the second.
        return FormatString2(Text(IDS_AFTER_PROJECT_N), FormatInt(m_delayOrMinute), title);
    }
    case SCHEDULE_AT_STARTUP:
        return ByCount(m_delayOrMinute, IDS_AT_STARTUP, IDS_AFTER_STARTUP_1, IDS_AFTER_STARTUP_N);
    case SCHEDULE_HOURLY:
        return ByCount(m_delayOrMinute, IDS_HOURLY_0, IDS_HOURLY_1, IDS_HOURLY_N);
    case SCHEDULE_DAILY: {
        CDynString days;
        bool all = true;
        for (int d = 0; d < SCHEDULE_DAY_FLAGS; ++d) {
            // The day texts are joined with nothing between them, so any separator has to be part
            // of the strings. Their ids must be consecutive, in the order of m_dayFlags.
            if (m_dayFlags[d])
                days.Append(Text(IDS_MONDAY_SHORT + static_cast<uint32_t>(d)));
            else
                all = false;
        }
        if (all)
            return FormatString(Text(IDS_EVERY_DAY), TimeText(time));
        return FormatString2(Text(IDS_EVERY_DAYS), days, TimeText(time));
    }
    case SCHEDULE_MONTHLY:
        return FormatString2(Text(IDS_MONTHLY), FormatInt(m_dayOfMonth), TimeText(time));
    // Takes one-time items and also any kind not listed above.
    default:
        return FormatString2(Text(IDS_ONCE), DateText(time), TimeText(time));
    }
}

CDynString CScheduleItem::GetParametersText() const
{
    CDynString text;
    switch (m_runCommand) {
    case RUN_NORMAL:
        text = Text(IDS_RUN_NORMALLY);
        break;
    case RUN_UPDATE:
        text = Text(IDS_RUN_UPDATE);
        break;
    case RUN_RELINK:
        text = Text(IDS_RUN_RELINK);
        break;
    case RUN_REFRESH:
        text = Text(IDS_RUN_REFRESH);
        break;
    default:
        break;
    }
    // A relink shows neither time limit, connection nor disconnect.
    if (m_runCommand == RUN_RELINK)
        return text;
    // A limit of 0 adds no text.
    if (m_timeLimit == 1)
        text.Append(Text(IDS_LIMIT_1));
    else if (m_timeLimit != 0)
        text.Append(FormatString(Text(IDS_LIMIT_N), FormatInt(m_timeLimit)));
    text.Append(Text(IDS_VIA));
    // The explicit CStrRef gives both branches the same type.
    text.Append(m_connection.IsEmpty() ? Text(IDS_ANY_CONNECTION) : CStrRef(m_connection));
    if (m_disconnect)
        text.Append(Text(IDS_DISCONNECT));
    return text;
}

// The first state that applies wins, so the order of the tests matters: a running item says so
// even when the schedule is suspended or the item is disabled.
CDynString CScheduleItem::GetNextRunText(const ScheduleTextContext& context) const
{
    if (m_running)
        return CDynString(Text(IDS_RUNNING));
    if (!context.activated)
        return CDynString(Text(IDS_INACTIVE));
    if (context.suspended)
        return CDynString(Text(IDS_SUSPENDED));
    if (m_disabled)
        return CDynString(Text(IDS_DISABLED_ITEM));
    // Tested before the kinds, so an item that follows a project or waits for start-up shows as
    // due once its time is reached; a time equal to now counts as reached.
    if (!(context.now < CTimeValue(m_nextRun)))
        return CDynString(Text(IDS_NOW));
    if (m_kind == SCHEDULE_AFTER_PROJECT)
        return Concat(Text(IDS_WAITING_FOR), FollowedTitle(*this, context));
    if (m_kind == SCHEDULE_AT_STARTUP)
        return CDynString(Text(IDS_NEXT_STARTUP));
    // Must come before the date formatting, because this value is a marker and not a real time.
    if (m_nextRun == NEXT_RUN_NEVER)
        return CDynString(Text(IDS_NEVER));
    return FormatRelativeTime(CTimeValue(m_nextRun), context.now);
}

CDynString CScheduleItem::GetLastRunText(CTimeValue now) const
{
    // Both markers mean there is no run to date.
    if (m_lastRun == 0 || m_lastRun == NEXT_RUN_NEVER)
        return CDynString(Text(IDS_NEVER));
    return FormatRelativeTime(CTimeValue(m_lastRun), now);
}

CDynString CScheduleItem::GetColumnText(int column, const ScheduleTextContext& context) const
{
    switch (column) {
    case 0:
        return GetTitle();
    case 1:
        return GetScheduleText(context);
    case 2:
        return GetParametersText();
    case 3:
        return GetNextRunText(context);
    case 4:
        return GetLastRunText(context.now);
    case 5:
        return m_lastResult;
    default:
        return CDynString();
    }
}

// Orders by the displayed texts, not by the times or counts behind them. Both texts use the same
// context, so relative dates are taken from the same now. An unknown column makes all items equal.
int CScheduleItem::Compare(const CScheduleItem& other, int column, const ScheduleTextContext& context) const
{
    if (column < 0 || column >= SCHEDULE_COLUMN_COUNT)
        return 0;
    return GetColumnText(column, context).Compare(other.GetColumnText(column, context));
}
