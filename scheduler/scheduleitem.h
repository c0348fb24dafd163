// CScheduleItem: one scheduled run of a project, with its settings and its run state, and the
// observable array the schedule keeps them in. Fields are in record order: the schedule file
// writes and reads them in this order.
#pragma once

#include <cstdint>

#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"
#include "scheduler/timevalue.h"

enum ScheduleKind : int32_t {
    SCHEDULE_AFTER_PROJECT = 0,
    SCHEDULE_AT_STARTUP = 1,
    SCHEDULE_HOURLY = 2,
    SCHEDULE_DAILY = 3,
    SCHEDULE_MONTHLY = 4,
    SCHEDULE_ONCE = 5,
};

enum RunCommand : int32_t {
    RUN_NORMAL = 0,
    RUN_UPDATE = 1,
    RUN_RELINK = 2,
    RUN_REFRESH = 3,
};

// Day flags are kept Monday first.
constexpr int SCHEDULE_DAY_FLAGS = 7;

class CScheduleItemArray;

// What the texts of an item depend on besides the item itself: the other items (the title of
// the followed one), the scheduler's state and the current time.
struct ScheduleTextContext {
    const CScheduleItemArray* items = nullptr;
    bool activated = false;
    bool suspended = false;
    CTimeValue now;
};

// The six columns of the schedule list: titles, default widths (10 pixels per character of the
// title) and alignments (all left); empty, 0 and left for any other column.
constexpr int SCHEDULE_COLUMN_COUNT = 6;
CDynString GetScheduleColumnName(int column);
int GetScheduleColumnWidth(int column);
int GetScheduleColumnFormat(int column);
// Calendar days from now's local date to t's (negative for the past).
int DaysFromToday(CTimeValue t, CTimeValue now);
// "today at", "tomorrow at", "yesterday at" or the date, then the time.
CDynString FormatRelativeTime(CTimeValue t, CTimeValue now);

class CScheduleItem
{
public:
    // A blank item: everything zero or empty, except all seven days on, day of month 1 and a
    // retry interval of 15 minutes.
    CScheduleItem();
    CScheduleItem(const CScheduleItem&) = default;
    CScheduleItem(CScheduleItem&&) = default;
    CScheduleItem& operator=(const CScheduleItem&) = default;
    CScheduleItem& operator=(CScheduleItem&&) = default;

    // The project file's name without folder and extension.
    CDynString GetTitle() const;
    // The switches for a run, each its own argument ("-s3", "-r", "-aEntry name", ...), the
    // project path last: the argument vector the main program is started with, after its path.
    bool BuildArguments(CDynArray<CDynString>& arguments) const;
    // The same switches as one display text in the classic form (" /s3 /r \"/aEntry\" ...").
    CDynString BuildArgumentText() const;
    // The day flag for a local weekday 0-6 from Sunday.
    bool RunsOnWeekday(int dayOfWeek) const;
    // Clears what only a run under way means: running, wait start, run start, slot, retries.
    void ClearRunState();

    // The texts of the schedule list, built whenever a row is drawn.
    CDynString GetColumnText(int column, const ScheduleTextContext& context) const;
    // This item's text of the column against the other's, byte by byte (so texts are ordered,
    // not the times behind them); 0 for any other column.
    int Compare(const CScheduleItem& other, int column, const ScheduleTextContext& context) const;
    CDynString GetScheduleText(const ScheduleTextContext& context) const;
    CDynString GetParametersText() const;
    CDynString GetNextRunText(const ScheduleTextContext& context) const;
    CDynString GetLastRunText(CTimeValue now) const;
    const CDynString& GetLastResultText() const { return m_lastResult; }

    CDynString m_projectPath;
    CDynString m_lastResult;
    int32_t m_lastRun = 0;
    int32_t m_kind = SCHEDULE_AFTER_PROJECT;
    int32_t m_time = 0;
    int32_t m_delayOrMinute = 0;
    uint32_t m_followedItem = 0;
    uint8_t m_dayFlags[SCHEDULE_DAY_FLAGS];
    int32_t m_dayOfMonth = 1;
    int32_t m_runCommand = RUN_NORMAL;
    CDynString m_connection;
    int32_t m_timeLimit = 0;
    uint8_t m_disconnect = 0;
    uint8_t m_disabled = 0;
    uint8_t m_running = 0;
    uint32_t m_reserved1 = 0;
    int32_t m_waitStart = 0;
    int32_t m_runStart = 0;
    uint32_t m_reserved2 = 0;
    uint32_t m_reserved3 = 0;
    uint32_t m_slot = 0;
    int32_t m_nextRun = 0;
    uint32_t m_retryLimit = 0;
    uint32_t m_retriesDone = 0;
    int32_t m_retryInterval = 15;
};

// The schedule's items in list order; an item is named everywhere by its index. Every
// insertion and removal notifies the observers (the schedule list follows them).
class CScheduleItemArray : public CDynArray<CScheduleItem>
{
public:
    // Sets the count without notification: new items are blank, surplus ones destroyed.
    bool SetSize(uint32_t n) { return SetCount(n); }
};
