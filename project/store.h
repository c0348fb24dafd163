// Storing retrieved files below the project folder, and reading files of local-drive addresses.
// The document's StoreRetrievedFile and ReadLocalDriveAddress (project/quarndoc.h) keep the
// counters and limits and call these for the file system's part.
//
// Writes never leave the project folder: the folders of a relative path are opened one by one
// from the project folder down without following symbolic links, and the file is created beside
// its place under a temporary name (O_NOFOLLOW, O_EXCL) and renamed over it, so a link planted
// inside the folder cannot carry a write outside it and a failed write leaves the old file whole.
#pragma once

#include <cstddef>

#include "core/base/buf.h"
#include "core/base/url.h"
#include "platform/datetime.h"
#include "platform/types.h"

class CProjectSettings;

// What reading a local file gives the run in place of a connection's answer.
struct CLocalRead {
    WORD status = 0; // 200, 404 (unreadable, empty, not a regular file) or 709 (not admitted)
    CBuf body;
    CTime requestTime;  // when the read was made
    CTime lastModified; // the file's modification time
};

namespace store
{

// Writes size bytes, or with a non-empty spillPath moves that file, to the relative path (backslash
// form) below folder (which ends with "/" and is made when missing). On success oldSize is the
// size of the regular file that was replaced (0 when there was none) and newSize that of the new
// file. False, with nothing changed, when a folder cannot be made or opened without following a
// link, a component is not a plain name, or the write, move or rename fails.
bool WriteBelowFolder(const char* folder, const CBuf& relative, const void* bytes, size_t size, const char* spillPath,
                      ULONGLONG& oldSize, ULONGLONG& newSize);

// The size of the file at the path, 64-bit; 0 when it cannot be read.
ULONGLONG FileSize(const char* path);

// The file a local-drive address names here: every drive letter stands for "/", so d:/x/y is /x/y.
CBuf LocalDrivePath(const CUrl& url);
// Reads a whole local file: only a regular file, opened without blocking (a FIFO or a device can
// neither hang nor feed the program). Status 200 when at least one byte was read, else 404.
CLocalRead ReadLocalFile(const char* path);

// The run's limit on the bytes stored (settings +3293 in kilobytes or megabytes by +3363), 0 none.
ULONGLONG RunSizeLimit(const CProjectSettings& settings);
// True when freeBytes is below limitMB megabytes; a limit of 0 or less is none.
bool FreeSpaceBelowLimit(ULONGLONG freeBytes, LONGLONG limitMB);

} // namespace store
