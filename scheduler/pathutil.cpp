/*
 * Searches folders and takes paths apart with plain byte operations on "/". FindFiles splits its
 * pattern into folder and name, reads the folder entry by entry and passes each name through the
 * wildcard match and then stat. PathExists uses that search only for names with wildcards and
 * otherwise asks stat directly. The system version is gathered separately, on first use.
 */
#include "scheduler/pathutil.h"

#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>

namespace
{

// "*" matches any run of bytes, "?" any one byte; everything else itself, letter case included.
bool WildcardMatch(const char* pattern, size_t patternLength, const char* name, size_t nameLength)
{
    size_t p = 0, n = 0, starP = SIZE_MAX, starN = 0;
    while (n < nameLength) {
        if (p < patternLength && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < patternLength && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != SIZE_MAX) {
            // On a mismatch the last "*" takes one more byte and matching resumes behind it. For
            // "*ab" against "aab", the "*" first takes nothing, fails at the second "a", then
            // takes one "a" and the rest fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over at the end of the name match nothing and are allowed.
    while (p < patternLength && pattern[p] == '*')
        ++p;
    return p == patternLength;
}

// The system calls stop at the first NUL, so a path holding one would reach a different file than
// its full text names.
bool HasNul(const CStrRef& path)
{
    return path.Length() && std::memchr(path.Data(), 0, path.Length()) != nullptr;
}

intptr_t StopAtFirst(void*, uintptr_t)
{
    return 1;
}

} // namespace

uint32_t FindFiles(const CStrRef& pattern, const CCallback& callback)
{
    if (pattern.IsEmpty() || HasNul(pattern))
        return 0;
    const CDynString folder = PathDirectory(pattern);
    const CDynString name = PathFileName(pattern);
    // Without a "/" PathDirectory returns the whole pattern, which is no folder; the current one
    // is opened instead and matches are reported as bare names.
    const bool hasFolder = pattern.ReverseFind('/') >= 0;
    DIR* dir = opendir(hasFolder ? folder.CStr() : ".");
    if (!dir)
        return 0;
    uint32_t count = 0;
    while (struct dirent* entry = readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if ((length == 1 && entry->d_name[0] == '.') || (length == 2 && std::memcmp(entry->d_name, "..", 2) == 0))
            continue;
        if (!WildcardMatch(name.Data(), name.Length(), entry->d_name, length))
            continue;
        CDynString full(hasFolder ? CStrRef(folder) : CStrRef());
        full.Append(CStrRef(entry->d_name, static_cast<uint32_t>(length)));
        struct stat info;
        // stat follows links: a link to a folder is passed over like a folder, and one whose
        // target is gone is skipped.
        if (stat(full.CStr(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        // Counted before the callback, so the match that stops the search is included; PathExists
        // relies on this.
        ++count;
        if (!callback.IsSet())
            continue;
        // The record points at this local view, so a callback that needs the path later must copy
        // its text.
        const CStrRef fullView = full;
        FileSearchRecord record;
        record.path = &fullView;
        const int64_t mtime = static_cast<int64_t>(info.st_mtime);
        record.lastWrite =
            CTimeValue(mtime > 0x7FFFFFFE || mtime < INT32_MIN ? NEXT_RUN_NEVER : static_cast<int32_t>(mtime));
        record.size = static_cast<uint64_t>(info.st_size);
        record.attributes = static_cast<uint32_t>(info.st_mode);
        if (callback.Invoke(&record) != 0)
            break;
    }
    closedir(dir);
    return count;
}

bool PathExists(const CStrRef& path)
{
    if (path.IsEmpty() || HasNul(path))
        return false;
    const CStrRef name = path.Mid(path.ReverseFind('/') + 1);
    if (name.FindFirstOf("*?") >= 0)
        return FindFiles(path, CCallback(StopAtFirst)) > 0;
    const CDynString copy(path);
    struct stat info;
    return stat(copy.CStr(), &info) == 0;
}

CDynString PathFileName(const CStrRef& path)
{
    const int at = path.ReverseFind('/');
    return CDynString(at < 0 ? path : path.Mid(at + 1));
}

CDynString PathDirectory(const CStrRef& path)
{
    const int at = path.ReverseFind('/');
    return CDynString(at < 0 ? path : path.Mid(0, at + 1));
}

CDynString GetPathTitle(const CStrRef& path)
{
    CDynString title = PathFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty title.
    const int dot = title.ReverseFind('.');
    if (dot >= 0)
        title.Erase(dot, -1);
    return title;
}

const OSVersionInfo& GetOSVersion()
{
    static const OSVersionInfo info = [] {
        OSVersionInfo v;
        struct utsname names;
        if (uname(&names) == 0) {
            unsigned major = 0, minor = 0, build = 0;
            // Numbers the release text does not supply stay 0; "5.15.0-91" gives 5, 15 and 0.
            std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build);
            v.majorVersion = major;
            v.minorVersion = minor;
            v.buildNumber = build;
            std::snprintf(v.version, sizeof v.version, "%s %s", names.sysname, names.release);
        }
        return v;
    }();
    return info;
}
