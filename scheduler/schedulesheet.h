// The values of the "Project Schedule" sheet, one plain value per control of its three pages,
// and the phone-book entry list of its connection choice. The document moves values between
// an item and these (CMainDoc::ItemToSheet, ItemFromSheet); the pages move them to and from
// their controls.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/oledate.h"
#include "scheduler/dynstring.h"
#include "scheduler/textlist.h"
#include "scheduler/timevalue.h"

struct CScheduleSheetValues {
    // "Project"
    CDynString projectPath;
    int disabled = 0;

    // "Schedule"
    int kind = 0;             // the radio index is the ScheduleKind
    CTextList otherProjects;  // titles of the items that can be followed
    int leftOut = -1;         // the edited item's index, -1 for a new one
    int followedPosition = 0; // selection in otherProjects
    int32_t delayAfterProject = 0;
    int32_t delayAfterStartup = 0;
    int32_t minute = 0;
    COleDateTime dailyTime;
    int days[7] = {1, 1, 1, 1, 1, 1, 1}; // Monday first
    int32_t dayOfMonth = 1;
    COleDateTime monthlyTime;
    COleDateTime onceTime;

    // "Parameters"
    int runCommand = 0;
    int connection = 0; // 0 any open connection, else 1 + the position among the entry names
    // An item's connection that is no entry of the phone book (the list offers it after the
    // entries, so that editing the item does not lose it); empty when there is none.
    CDynString unlistedConnection;
    int disconnect = 0;
    int32_t timeLimit = 0;
    uint32_t retryLimit = 0;
    uint32_t retryInterval = 0;
};

// The non-empty names of a NUL-separated entry list, in order.
std::vector<CStrRef> SplitEntryNames(const CStrRef& names);

// A time as a date-time of the sheet: the time value 0 is the date-time 0 (no time), both ways.
COleDateTime TimeToDateTime(CTimeValue t);
// The time of the date-time's calendar date and clock time taken as local time; NEXT_RUN_NEVER
// when no 32-bit time has them.
CTimeValue DateTimeToTime(const COleDateTime& value);
