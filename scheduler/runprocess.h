// Starting the main program for a run and waiting for it: posix_spawn with an argument vector
// (never a shell), no inherited descriptors, the show state in QUARN_SHOWCMD, waitpid on that
// child alone.
#pragma once

#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"

// Show states as QUARN_SHOWCMD carries them.
constexpr int SHOW_HIDDEN = 0;
constexpr int SHOW_NORMAL = 1;
constexpr int SHOW_MINIMIZED = 2;
constexpr int SHOW_MAXIMIZED = 3;

// The calling process's environment, one "NAME=value" text each; taken on the thread that
// owns the environment and handed to the thread that starts the program.
void CopyEnvironment(CDynArray<CDynString>& environment);

// Starts program with the arguments after argv[0] (the program path), in the given
// environment with QUARN_SHOWCMD replaced by the show state, and waits until it ends. Returns a
// RunEnd value (maindoc.h): exited, not started (also for a text holding a NUL byte, which
// no argument vector can carry whole) or killed by a signal.
int RunProgramAndWait(const CStrRef& program, const CDynArray<CDynString>& arguments,
                      const CDynArray<CDynString>& environment, int showState);
