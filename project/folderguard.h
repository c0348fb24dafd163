// Deleting what a project stored, and nothing else: a path is deleted only when it lies inside the
// project folder once "." and ".." are resolved and the links among its folders followed, and
// only one file (or link) at a time, never a folder.
#pragma once

namespace folderguard
{

// True when the path names an entry below the folder (not the folder itself).
bool IsInsideFolder(const char* folder, const char* path);

// Deletes the file or link at the path when it lies inside the folder: to the trash, or with
// toTrash false outright. Folders are never deleted. True when the path is gone afterwards.
bool DeleteFileInFolder(const char* folder, const char* path, bool toTrash);

} // namespace folderguard
