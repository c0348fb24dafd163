// New... of the Project page: the main program makes a new project with its wizard, started
// with "-s255 -w" and its window hidden, and leaves the project's path under the result key of
// slot 255. The user interface thread waits for it without a time limit; it keeps drawing its
// windows meanwhile, but no timer tick runs (IsWaitingForNewProject).
#pragma once

#include "scheduler/dynstring.h"

// Runs the main program and waits for it. project becomes the "Project" value of slot 255
// (empty when missing; the single blank the main program writes for an empty text counts as
// empty), and the key is deleted, whether the program ran or not. False when it could not be
// started.
bool RunNewProjectFlow(CDynString& project);
bool IsWaitingForNewProject();
