// Moving an item's settings to and from the "Project Schedule" sheet. Only the fields of the
// item's own kind are filled from it: the others start at their defaults, so that a value that
// is valid for one kind (a delay of 90 minutes) never fails the range of another (the minute of
// the hour) in a field the user cannot see.
#include "scheduler/maindoc.h"
#include "scheduler/schedulesheet.h"

// Splits a NUL-separated list into views of its names; the views point into the caller's text and
// last no longer than it does. The loop runs one step past the end so that a last name without a
// closing NUL is kept, and empty pieces are dropped: "ab", NUL, NUL, "c" gives "ab" and "c".
std::vector<CStrRef> SplitEntryNames(const CStrRef& names)
{
    std::vector<CStrRef> out;
    uint32_t start = 0;
    for (uint32_t i = 0; i <= names.Length(); ++i) {
        if (i == names.Length() || names[i] == '\0') {
            if (i > start)
                out.push_back(CStrRef(names.Data() + start, i - start));
            start = i + 1;
        }
    }
    return out;
}

COleDateTime TimeToDateTime(CTimeValue t)
{
    return t.GetTime() == 0 ? COleDateTime() : COleDateTime::FromTime(t.GetTime());
}

CTimeValue DateTimeToTime(const COleDateTime& value)
{
    if (value.m_dt == 0)
        return CTimeValue(0);
    int year, month, day, hour, minute, second;
    // Starts at never, so a date that GetDateTime refuses ends as "not due" instead of 0, which
    // would mean due at once.
    CTimeValue t(NEXT_RUN_NEVER);
    if (value.GetDateTime(year, month, day, hour, minute, second))
        t.SetDateTime(year, month, day, hour, minute, second);
    return t;
}

void CMainDoc::PresetNewItemSheet(CScheduleSheetValues& sheet, CTimeValue now) const
{
    const uint32_t count = m_items.GetCount();
    // A new item is proposed as a follower of the last one (with 3 items, position 2); in an empty
    // list there is nothing to follow.
    sheet.kind = count ? SCHEDULE_AFTER_PROJECT : SCHEDULE_AT_STARTUP;
    sheet.followedPosition = count ? static_cast<int>(count - 1) : 0;
    sheet.dailyTime = TimeToDateTime(now);
    sheet.monthlyTime = TimeToDateTime(now);
    // One minute ahead, because ComputeNextRun accepts a one-time run only when it is strictly
    // later than now.
    sheet.onceTime = TimeToDateTime(now.AddSeconds(60));
}

// Fills the sheet from an item. The connection is passed as a position in entryNames, so
// ItemFromSheet must be given the same list or it would pick another name.
void CMainDoc::ItemToSheet(CScheduleSheetValues& sheet, const CScheduleItem& item, CTimeValue now,
                           const CStrRef& entryNames) const
{
    sheet.projectPath = item.m_projectPath;
    sheet.disabled = item.m_disabled ? 1 : 0;

    sheet.kind = item.m_kind;
    sheet.dailyTime = TimeToDateTime(CTimeValue(item.m_time));
    sheet.monthlyTime = sheet.dailyTime;
    sheet.onceTime = item.m_kind == SCHEDULE_ONCE ? sheet.dailyTime : TimeToDateTime(now.AddSeconds(60));
    sheet.delayAfterProject = item.m_kind == SCHEDULE_AFTER_PROJECT ? item.m_delayOrMinute : 0;
    sheet.delayAfterStartup = item.m_kind == SCHEDULE_AT_STARTUP ? item.m_delayOrMinute : 0;
    sheet.minute = item.m_kind == SCHEDULE_HOURLY ? item.m_delayOrMinute : 0;
    // The sheet's list lacks the item at leftOut, so later positions move down by one: with
    // leftOut 2, item 1 stays 1 and item 3 becomes 2. A leftOut of -1 becomes 4294967295 in the
    // cast, and ordinary positions stay as they are.
    uint32_t position = item.m_followedItem;
    if (!(position < static_cast<uint32_t>(sheet.leftOut)))
        --position;
    sheet.followedPosition = static_cast<int>(position);
    for (int d = 0; d < SCHEDULE_DAY_FLAGS; ++d)
        sheet.days[d] = item.m_dayFlags[d] ? 1 : 0;
    sheet.dayOfMonth = item.m_dayOfMonth;

    sheet.runCommand = item.m_runCommand;
    // 0 means no connection, 1 to n a listed name, and n + 1 the item's own name when the list
    // lacks it. With 3 names, the second is 2 and an unlisted one is 4, so a name that has left
    // the list is not lost by opening the sheet.
    sheet.connection = 0;
    sheet.unlistedConnection.Empty();
    if (!item.m_connection.IsEmpty()) {
        const std::vector<CStrRef> names = SplitEntryNames(entryNames);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].Compare(item.m_connection) == 0) {
                sheet.connection = static_cast<int>(i) + 1;
                break;
            }
        }
        if (sheet.connection == 0) {
            sheet.unlistedConnection = item.m_connection;
            sheet.connection = static_cast<int>(names.size()) + 1;
        }
    }
    sheet.disconnect = item.m_disconnect ? 1 : 0;
    sheet.timeLimit = item.m_timeLimit;
    sheet.retryLimit = item.m_retryLimit;
    sheet.retryInterval = static_cast<uint32_t>(item.m_retryInterval);
}

// Writes the settings only: the slot, the running flag, the retry count and m_nextRun keep their
// values, so a changed schedule has no effect on the due test until m_nextRun is computed again.
void CMainDoc::ItemFromSheet(CScheduleItem& item, const CScheduleSheetValues& sheet, const CStrRef& entryNames) const
{
    item.m_projectPath = sheet.projectPath;
    item.m_disabled = sheet.disabled ? 1 : 0;

    item.m_kind = sheet.kind;
    // Kinds without a time of their own fall through to onceTime, just as the kinds without a
    // delay take the minute below.
    const COleDateTime& time = sheet.kind == SCHEDULE_DAILY     ? sheet.dailyTime
                               : sheet.kind == SCHEDULE_MONTHLY ? sheet.monthlyTime
                                                                : sheet.onceTime;
    item.m_time = DateTimeToTime(time).GetTime();
    item.m_delayOrMinute = sheet.kind == SCHEDULE_AFTER_PROJECT ? sheet.delayAfterProject
                           : sheet.kind == SCHEDULE_AT_STARTUP  ? sheet.delayAfterStartup
                                                                : sheet.minute;
    // Undoes the shift of ItemToSheet: with leftOut 2, position 1 stays 1 and position 2 becomes
    // item 3.
    uint32_t followed = static_cast<uint32_t>(sheet.followedPosition);
    if (!(followed < static_cast<uint32_t>(sheet.leftOut)))
        ++followed;
    item.m_followedItem = followed;
    for (int d = 0; d < SCHEDULE_DAY_FLAGS; ++d)
        item.m_dayFlags[d] = sheet.days[d] ? 1 : 0;
    item.m_dayOfMonth = sheet.dayOfMonth;
    item.m_runCommand = sheet.runCommand;
    item.m_timeLimit = sheet.timeLimit;
    item.m_retryLimit = sheet.retryLimit;
    item.m_retryInterval = static_cast<int32_t>(sheet.retryInterval);

    // Cleared first, so that 0 or a position beyond n + 1 leaves the item without a connection.
    item.m_connection.Empty();
    if (sheet.connection > 0) {
        const std::vector<CStrRef> names = SplitEntryNames(entryNames);
        const size_t at = static_cast<size_t>(sheet.connection) - 1;
        if (at < names.size())
            item.m_connection = names[at];
        else if (at == names.size())
            item.m_connection = sheet.unlistedConnection;
    }
    item.m_disconnect = sheet.disconnect ? 1 : 0;
}
