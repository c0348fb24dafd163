// The scheduler's string table.
#include "scheduler/stringtable.h"

namespace
{

// Pairs an id with a string literal, so a row owns nothing and nothing has to be freed.
struct StringEntry {
    // Keep ids unique: the lookup stops at the first equal id, so a later row with the same one
    // would never be returned.
    uint32_t id;
    // LoadTempString measures this with strlen, so the text ends at its first NUL. Newlines are
    // ordinary bytes of the text and reach the caller unsplit.
    const char* text;
};

// Row order has no effect on lookup as long as ids are unique. In a text with %s the arguments
// fill the placeholders from left to right, so rewording must keep their number and order:
// IDS_AFTER_PROJECT_N takes the minutes first, then the project. Some texts carry their own
// separators, such as the spaces around "via" or the slash in "Mon/", and trimming them would run
// joined texts together.
const StringEntry g_strings[] = {
    {IDR_MAINFRAME, "Tarnwick Quarn Scheduler\nschedule\n\nScheduler Documents (*.ini)\n.ini\n\n"},
    {IDS_TODAY_AT, "today at %s"},
    {IDS_TOMORROW_AT, "tomorrow at %s"},
    {IDS_YESTERDAY_AT, "yesterday at %s"},
    {IDS_DATE_AT, "%s at %s"},
    {IDS_COL_PROJECT, "Project"},
    {IDS_COL_SCHEDULE, "Schedule"},
    {IDS_COL_PARAMETERS, "Parameters"},
    {IDS_COL_NEXT_RUN, "Next Run"},
    {IDS_COL_LAST_RUN, "Last Run"},
    {IDS_NEVER, "Never"},
    {IDS_COL_LAST_RESULT, "Last Result"},
    {IDS_NO_MAIN_PROGRAM, "The Scheduler cannot find Tarnwick Quarn!  The Tarnwick Quarn program (quarn.exe) must be "
                          "located in the same directory as the Scheduler."},
    {IDS_NO_TIMER, "The scheduler cannot set a system timer, and therefore cannot activate.  Please try again when "
                   "fewer applications are running."},
    {IDS_SCHEDULER, "Scheduler"},
    {IDS_SUSPENDED_TIP, " (suspended)"},
    {7017, "Connection was in use by another project; could not run."},
    {7018, "A system error prevented the project from running."},
    {7019, "This project's connection would conflicts with an already running project; do you want to run it "
           "anyway? "},
    {IDS_TOOLBAR, "Toolbar"},
    {IDS_PROJECT_FILES, "Tarnwick Quarn Files"},
    {IDS_ALL_FILES, "All Files"},
    {IDS_FIND_PROJECT, "Find Project"},
    {IDS_NEW_PROJECT_FAILED, "Cannot find the Tarnwick Quarn program to create new project file.  Please make sure "
                             "that the Tarnwick Quarn Scheduler program is located in the same directory as the "
                             "quarn.exe file."},
    {IDS_DISABLED, "Disabled"},
    {IDS_ENABLED, "Enabled"},
    {IDS_NEED_PROJECT_FILE, "You must enter the name of an existing project file."},
    {IDS_NEED_A_DAY, "You must select at least one day for this project to run."},
    {IDS_NEED_LATER_TIME, "You must select a time to run that is later than today."},
    {IDS_ANY_CONNECTION, "any open connection"},
    {IDS_RUN_NORMALLY, "Run normally"},
    {IDS_RUN_UPDATE, "Run update only"},
    {IDS_RUN_RELINK, "Relink files"},
    {IDS_RUN_REFRESH, "Run complete refresh"},
    {IDS_SHEET_CAPTION, "Project Schedule"},
    {IDS_AFTER_PROJECT, "when project %s is finished"},
    {IDS_AFTER_PROJECT_1, "1 minute after project %s is finished"},
    {IDS_AFTER_PROJECT_N, "%s minutes after project %s is finished"},
    {IDS_AT_STARTUP, "at startup"},
    {IDS_AFTER_STARTUP_1, "1 minute after startup"},
    {IDS_AFTER_STARTUP_N, "%s minutes after startup"},
    {IDS_HOURLY_0, "hourly on the hour"},
    {IDS_HOURLY_1, "hourly at 1 minute after the hour"},
    {IDS_HOURLY_N, "hourly at %s minutes after the hour"},
    {IDS_EVERY_DAY, "every day at %s"},
    {7046, "Mon/"},
    {7047, "Tue/"},
    {7048, "Wed/"},
    {7049, "Thu/"},
    {7050, "Fri/"},
    {7051, "Sat/"},
    {7052, "Sun/"},
    {IDS_EVERY_DAYS, "every %s at %s"},
    {IDS_MONTHLY, "on day %s of every month at %s"},
    {IDS_ONCE, "on %s at %s"},
    {IDS_LIMIT_1, " for up to 1 minute"},
    {IDS_LIMIT_N, " for up to %s minutes"},
    {IDS_VIA, " via "},
    {IDS_DISCONNECT, "; disconnect when done"},
    {IDS_RUNNING, "Running"},
    {IDS_INACTIVE, "(Inactive)"},
    {IDS_SUSPENDED, "(Suspended)"},
    {IDS_DISABLED_ITEM, "(Disabled)"},
    {IDS_NOW, "Now"},
    {IDS_WAITING_FOR, "Waiting for "},
    {IDS_NEXT_STARTUP, "Next startup"},
    {IDS_OPEN_WHILE_RUNNING, "A scheduled project is still running.  Open another schedule when it has finished."},
    {IDS_NO_HELP_FILE, "The help file %s cannot be found."},
    {32771, "Removes the selected project from the schedule\nRemove Project"},
    {32775, "Edits the schedule for the selected project\nEdit Project Schedule"},
    {32776, "Adds a new project to the schedule\nAdd Project"},
    {32778, "Activates the scheduler in background mode\nActivate"},
    {32779, "Suspends further scheduled programs, but schedule remains active\nSuspend"},
    {32780, "Sets your preferences for how the Scheduler will function\nPreferences"},
    {32781, "Runs this project now, instead of on schedule\nRun Now"},
    {57670, "Displays help for using the scheduler\nHelp"},
    {IDS_APP_TITLE_TEXT, "Tarnwick Quarn Scheduler"},
};

} // namespace

// Returns the literal itself, not a copy, so the pointer stays valid while the program runs and
// must not be freed or written to. The signature matches StringResourceLookup, so the function can
// be installed with SetStringResourceLookup; LoadTempString then copies the result into the
// calling thread's ring. The table is constant, so concurrent calls need no lock.
const char* SchedulerString(uint32_t id)
{
    // The loop takes its bounds from the array itself, so a new row needs no count or end marker.
    for (const StringEntry& entry : g_strings) {
        if (entry.id == id)
            return entry.text;
    }
    // Null means an unknown id, which LoadTempString turns into an empty view.
    return nullptr;
}
