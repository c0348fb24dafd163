// What the run machinery needs from the application: the starting flag (at-startup items are
// due only while it is set), the main program's path and the window that hears of finished
// runs. The application sets them during start-up; tests point the program path at a fake.
#pragma once

#include "platform/message.h"
#include "scheduler/dynstring.h"

// Set from the beginning to the end of the scheduler's start-up.
void SetSchedulerStarting(bool starting);
bool IsSchedulerStarting();
// Activated: the timer runs; suspended: it starts nothing. The schedule list shows them.
void SetSchedulerActivated(bool activated);
bool IsSchedulerActivated();
void SetSchedulerSuspended(bool suspended);
bool IsSchedulerSuspended();

// The folder of the scheduler's own executable, with a trailing "/" (empty when unknown).
CDynString GetProgramFolder();
// The main program the runs start: the program folder followed by "quarn", unless set.
void SetMainProgramPath(const CStrRef& path);
CDynString GetMainProgramPath();

// The main window: run threads send WM_RUN_FINISHED to it. 0 until published.
void PublishMainWindow(HWND window);
HWND GetMainWindow();
