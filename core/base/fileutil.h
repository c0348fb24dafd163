// File helpers of the main program: free space, file status and length, deleting with or without
// the trash, making folder paths, full paths and path parts, temporary files and recursive
// listings. Paths use '/'. No routine throws; each answers false, 0 or an empty buffer.
#pragma once

#include "core/base/buf.h"
#include "platform/types.h"

// What GetFreeDiskSpace answers when the space cannot be measured: larger than any limit.
const ULONGLONG FREE_SPACE_UNKNOWN = ~0ULL;

// Bytes an unprivileged user may still write on the file system of the path (or of its nearest
// existing parent); FREE_SPACE_UNKNOWN when it cannot be measured.
ULONGLONG GetFreeDiskSpace(const char* path);

// True when the file or folder's status can be read.
bool FileExists(const char* path);

// The length of the file opened for reading (clamped to 0xFFFFFFFF); 0 when it cannot be opened.
DWORD GetFileLength(const char* path);

// False, doing nothing, when the path does not exist. Otherwise moves the file or folder to the
// trash; true only when the path no longer exists afterwards.
bool DeleteToRecycleBin(const char* path);

// The same without the trash: a file, or a folder with all it holds, is deleted outright.
bool DeleteFilePermanently(const char* path);

// Makes every folder of the path before its last '/' (the part after it is never made, so a
// folder path must end with '/'). With sanitise, each : * ? " < > | in the full path becomes
// "-" first. False when a folder cannot be made or exists as a file.
bool CreateDirectories(const char* path, bool sanitise);

// An absolute path is returned unchanged; a relative one is made absolute against the working
// folder and cleaned of "." and "..". Empty on failure.
CBuf GetFullPath(const char* path);

// The part after the last '/' (the whole path when there is none); points into the argument.
const char* GetFileNamePart(const char* path);

// The path up to and including its last '/' (the whole path when there is none).
CBuf GetDirectoryPart(const char* path);

// The path of a new, uniquely named empty file made in the folder with the prefix; empty when
// that fails.
CBuf MakeTempFileName(const char* prefix, const char* folder);

// Appends prefix + name + NUL to output for every file matching the pattern's last part (and,
// with listFolders, every matching folder whose name does not begin with '.'), then with recurse
// the same for every such subfolder, files of a folder before those of its subfolders. The
// wildcards '*' and '?' match ignoring ASCII case; "*.*" matches every name. Links to folders
// are listed but never descended into. Returns the count appended.
int FindFilesRecursive(CBuf& output, const char* pattern, bool recurse, bool listFolders);

// Wildcard match of a whole name, as FindFilesRecursive uses it.
bool MatchFileWildcard(const char* pattern, const char* name);
