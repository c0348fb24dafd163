// Where the two programs find each other and what they share, so that both agree: each finds
// the other beside its own executable; the schedule file lives in the user's configuration
// folder; new projects go to "Quarn Projects" in the user's documents folder.
#pragma once

#include <string>

// The running executable's full path (/proc/self/exe); empty when unknown.
std::string ProgramPath();
// Its folder with a trailing "/"; empty when unknown.
std::string ProgramFolder();
// $XDG_CONFIG_HOME/quarn (default ~/.config/quarn), without a trailing "/"; the profile store's
// parent folder.
std::string QuarnConfigFolder();
// QuarnConfigFolder() + "/schedule.ini".
std::string ScheduleFilePath();
// "Quarn Projects" in the user's documents folder (the home folder when there is none), with a
// trailing "/".
std::string ProjectsFolder();
