// File operations of the registry store and the secret key beside it: whole reads, atomic writes
// (temporary file beside the target, fsync, rename), folder sync and removal of a folder tree.
#pragma once

#include <string>

namespace regfile
{

// Reads a whole regular file (symbolic links are not followed); false when it cannot be read.
bool ReadAll(const std::string& path, std::string& bytes);
// Writes folder/name atomically with mode 0600, replacing what was there. 0 on success, else -1
// with errno set (ENOENT when the folder vanished).
int WriteAtomic(const std::string& folder, const std::string& name, const std::string& bytes);
// The same, but never replaces: -1 with EEXIST when folder/name already exists.
int WriteAtomicNew(const std::string& folder, const std::string& name, const std::string& bytes);
// Makes a folder and the missing ones above it, each 0700; true when it is a folder afterwards.
bool MakeFolders(const std::string& path);
// Flushes a folder's entries to disk.
void SyncFolder(const std::string& folder);
// Removes a folder with everything in it, following no symbolic link; true when it is gone.
bool RemoveTree(const std::string& folder);

} // namespace regfile
