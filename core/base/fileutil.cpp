/*
 * Answers questions about paths and changes the file system through POSIX calls, CFile and the
 * fileops helpers, reporting failure by plain return values. Both deleting routines look for the
 * path before and after the operation, so their answer reflects the disk and not what the
 * operation reported. The recursive listing splits its pattern at the last '/', applies the
 * wildcard to that one folder and builds a new pattern for each subfolder. Nothing is remembered
 * between calls.
 */
#include "core/base/fileutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/archive.h"
#include "platform/ascii.h"
#include "platform/fileops.h"

namespace
{

// lstat looks at a link itself, so a link whose target is gone still counts as existing and can be
// deleted.
bool PathExists(const char* path)
{
    struct stat st;
    return path && *path && ::lstat(path, &st) == 0;
}

CBuf ToBuf(const CString& s)
{
    CBuf buf;
    buf.AppendBytes(s.GetString(), s.GetLength());
    return buf;
}

// The folder part of a pattern, with its final '/', or empty.
int PrefixLength(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<int>(slash - path) + 1 : 0;
}

} // namespace

ULONGLONG GetFreeDiskSpace(const char* path)
{
    ULONGLONG bytes = 0;
    return fileops::FreeSpace(path, bytes) ? bytes : FREE_SPACE_UNKNOWN;
}

bool FileExists(const char* path)
{
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

DWORD GetFileLength(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return 0;
    try {
        ULONGLONG length = file.GetLength();
        // Without the clamp the cast would keep only the low 32 bits, and a 5 GiB file would
        // report 1 GiB.
        return length > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<DWORD>(length);
    } catch (const CException&) {
        return 0;
    }
}

bool DeleteToRecycleBin(const char* path)
{
    if (!PathExists(path))
        return false;
    fileops::MoveToTrash(path);
    return !PathExists(path);
}

bool DeleteFilePermanently(const char* path)
{
    if (!PathExists(path))
        return false;
    fileops::DeletePermanently(path, true);
    return !PathExists(path);
}

bool CreateDirectories(const char* path, bool sanitise)
{
    CBuf full = GetFullPath(path);
    int length = full.GetLength();
    if (length == 0)
        return false;
    char* p = full.GetText();
    if (sanitise) {
        for (int i = 0; i < length; ++i) {
            // strchr also finds the terminating NUL of its list, so a NUL byte has to be excluded
            // separately.
            if (std::strchr(":*?\"<>|", p[i]) && p[i] != '\0')
                p[i] = '-';
        }
    }
    // Every '/' after the root one closes a folder that must exist.
    for (int i = 1; i < length; ++i) {
        if (p[i] != '/')
            continue;
        // Cutting the text here makes p name just the folder so far: "/a/b/c.txt" gives "/a", then
        // "/a/b". The '/' must be back before the next round.
        p[i] = '\0';
        struct stat st;
        bool ok = true;
        // stat follows links, so a link to a folder passes. If another process makes the folder
        // between stat and mkdir, EEXIST leads to a second look.
        if (::stat(p, &st) == 0)
            ok = S_ISDIR(st.st_mode);
        else
            ok = ::mkdir(p, 0777) == 0 || (errno == EEXIST && ::stat(p, &st) == 0 && S_ISDIR(st.st_mode));
        p[i] = '/';
        if (!ok)
            return false;
    }
    return true;
}

CBuf GetFullPath(const char* path)
{
    if (path && path[0] == '/')
        return CBuf(path);
    // A null or empty path stands for the working folder.
    return ToBuf(fileops::FullPath(path && *path ? path : "."));
}

const char* GetFileNamePart(const char* path)
{
    if (!path)
        return path;
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

CBuf GetDirectoryPart(const char* path)
{
    if (!path)
        return CBuf();
    int n = PrefixLength(path);
    return n ? CBuf(path, n) : CBuf(path);
}

CBuf MakeTempFileName(const char* prefix, const char* folder)
{
    if (!folder || !*folder)
        return CBuf();
    return ToBuf(fileops::MakeTempFile(folder, prefix));
}

bool MatchFileWildcard(const char* pattern, const char* name)
{
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    // Iterative matching with one back-track point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        // On a later mismatch the last '*' takes one more character and matching restarts behind
        // it. With "a*bc" and "abbc", 'c' fails on the second 'b', resume moves to that 'b', and
        // "bc" then fits.
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && ToLower(static_cast<unsigned char>(*pattern)) ==
                                                       ToLower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest of the name, so "ab*" matches "ab".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

int FindFilesRecursive(CBuf& output, const char* pattern, bool recurse, bool listFolders)
{
    if (!pattern)
        return 0;
    int prefixLength = PrefixLength(pattern);
    CString prefix(pattern, prefixLength);
    const char* wildcard = pattern + prefixLength;
    std::vector<fileops::FolderEntry> entries;
    // Without a folder part the working folder is listed, but the names are still written without
    // "./".
    if (!fileops::ListFolder(prefixLength ? prefix.GetString() : ".", entries))
        return 0;

    int count = 0;
    for (const fileops::FolderEntry& e : entries) {
        if (!MatchFileWildcard(wildcard, e.name))
            continue;
        if (!e.isFolder || (listFolders && e.name[0] != '.')) {
            output.AppendBytes(prefix.GetString(), prefix.GetLength());
            output.AppendBytes(e.name.GetString(), e.name.GetLength() + 1); // with its NUL
            ++count;
        }
    }
    if (recurse) {
        std::vector<CString> subPatterns;
        for (const fileops::FolderEntry& e : entries) {
            if (e.isFolder && !e.isLink && e.name[0] != '.')
                subPatterns.push_back(prefix + e.name + "/" + wildcard);
        }
        for (const CString& sub : subPatterns)
            count += FindFilesRecursive(output, sub, true, listFolders);
    }
    return count;
}
