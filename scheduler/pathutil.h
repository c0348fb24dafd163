// Paths and files for the scheduler: the test whether a file or folder exists (with the file
// search behind it) and the splitting of paths. Paths are POSIX: the separator is "/".
#pragma once

#include <cstdint>

#include "scheduler/callback.h"
#include "scheduler/dynstring.h"
#include "scheduler/timevalue.h"

// Handed to a FindFiles callback for every matching file (as the record argument).
struct FileSearchRecord {
    const CStrRef* path = nullptr; // the full path of the match
    CTimeValue lastWrite;
    uint64_t size = 0;
    uint32_t attributes = 0; // st_mode of the file
};

// With "*" or "?" in the name: true when FindFiles finds a file (folders do not count).
// Otherwise true when the file or folder is there. False for an empty path or one with a NUL.
bool PathExists(const CStrRef& path);
// Searches the folder of the pattern (up to its last "/", else the current folder) for names
// matching its last part ("*" any run, "?" any one byte). Counts every match that is not a
// folder and hands it to the callback when set, stopping as soon as that returns non-zero.
uint32_t FindFiles(const CStrRef& pattern, const CCallback& callback);
// The part after the last "/" (the whole path when there is none).
CDynString PathFileName(const CStrRef& path);
// The part up to and including the last "/" (the whole path when there is none).
CDynString PathDirectory(const CStrRef& path);
// PathFileName without everything from its last "." on.
CDynString GetPathTitle(const CStrRef& path);

// The system's version, read once: kernel release numbers and name. Platform id 2 is the
// family whose registry deletes keys one by one; our store deletes a key whole in any case.
struct OSVersionInfo {
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 2;
    char version[160] = {};
};
const OSVersionInfo& GetOSVersion();
