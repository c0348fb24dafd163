// File services over POSIX and Qt: free space, the freedesktop trash, deleting, folder paths,
// full paths, temporary files, folder listings and atomic whole-file writes. Paths are native
// byte strings with '/'. Every routine reports failure by its result and never throws.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/types.h"

namespace fileops
{

// Bytes that an unprivileged user may still write on the file system holding the path
// (statvfs: f_bavail * f_frsize). A path that does not exist yet is measured at its nearest
// existing parent folder. False when none can be examined.
bool FreeSpace(const char* path, ULONGLONG& bytes);

// Moves a file or folder to the user's freedesktop trash. True only when it went into a trash
// (the data folder's, or the trash of the path's own mount) and is gone from its place.
bool MoveToTrash(const char* path);

// The trash folder of the data folder ($XDG_DATA_HOME or ~/.local/share, then "/Trash").
CString TrashFolder();

// Deletes a file, a symbolic link or an empty folder; with recursive, also a folder with all it
// holds (links are removed, never followed). True when the path existed and no longer exists
// afterwards; false for a path that did not exist.
bool DeletePermanently(const char* path, bool recursive = false);

// Moves a file (or folder) to a new name without ever replacing what is there: false, and nothing
// moved, when the target exists or the move fails. Uses renameat2 with RENAME_NOREPLACE, and on a
// file system without it a hard link to the new name followed by removing the old one.
bool MoveNoReplace(const char* from, const char* to);

// Makes the folder and every missing parent. True when it exists as a folder afterwards.
bool MakeFolderPath(const char* path, mode_t mode = 0777);

// The absolute form of the path (relative to the working folder), with "//", "." and ".."
// removed lexically; a trailing '/' is kept. Links are not resolved. Empty for an empty path
// or when the working folder cannot be read.
CString FullPath(const char* path);

// The system's temporary folder ($TMPDIR when it names a folder, else /tmp), without a final '/'.
CString TempFolder();

// Creates a new empty file with a unique name (prefix + six random characters) in the folder
// (mkstemp, mode 0600) and returns its path; empty on failure.
CString MakeTempFile(const char* folder, const char* prefix);

struct FolderEntry {
    CString name;
    bool isFolder = false; // a folder, or a link to one
    bool isLink = false;   // a symbolic link (walkers should not descend into it)
    ULONGLONG size = 0;
    CTime mtime;
};

// The entries of a folder without "." and "..", in the order the system lists them. False when
// the folder cannot be read (the list is then empty).
bool ListFolder(const char* folder, std::vector<FolderEntry>& entries);

// Writes the bytes to a temporary file beside the path, forces them to the disk and renames it
// over the path, so that readers see the old content or the new, never a part. mode -1: the
// existing file's permissions, or 0666 less the umask for a new one. On failure the temporary
// file is removed and the old file is untouched.
bool WriteFileAtomic(const char* path, const void* bytes, size_t size, int mode = -1);
inline bool WriteFileAtomic(const char* path, const CString& bytes, int mode = -1)
{
    return WriteFileAtomic(path, bytes.GetString(), static_cast<size_t>(bytes.GetLength()), mode);
}

} // namespace fileops
