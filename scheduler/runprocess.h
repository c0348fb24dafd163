// Starting the main program for a run and waiting for it, with the platform's processes
// (platform/process.h): an argument vector, never a shell; no inherited descriptors; the show
// state in QUARN_SHOWCMD; waitpid on that child alone; normal priority also from a run thread at
// idle priority.
#pragma once

#include <string>
#include <vector>

#include "scheduler/dynarray.h"
#include "scheduler/dynstring.h"

// Starts program with the arguments after argv[0] (the program path), in the given environment
// ("NAME=value" each, taken on the thread that owns the environment) with QUARN_SHOWCMD set to
// showCommand (SW_HIDE to SW_SHOWMAXIMIZED), and waits until it ends. Returns a RunEnd value
// (maindoc.h): exited, not started (also for a text holding a NUL byte, which no argument vector
// can carry whole) or killed by a signal.
int RunProgramAndWait(const CStrRef& program, const CDynArray<CDynString>& arguments,
                      const std::vector<std::string>& environment, int showCommand);
