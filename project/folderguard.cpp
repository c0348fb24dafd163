// Deleting inside the project folder.
#include "project/folderguard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/fileops.h"

namespace
{

// The path with every link resolved; empty when it cannot be resolved.
std::string RealPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

} // namespace

namespace folderguard
{

bool IsInsideFolder(const char* folder, const char* path)
{
    if (!folder || !*folder || !path || !*path)
        return false;
    std::string full(fileops::FullPath(path).GetString());
    // Trailing slashes go first, so that "dir/" gives the name dir and not an empty one. A lone
    // "/" stays and is refused below.
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos || slash + 1 >= full.size())
        return false;
    const std::string name = full.substr(slash + 1);
    if (name == "." || name == "..")
        return false;
    // Only the parent is resolved. The entry itself may be a link, and following it would judge
    // the link's target instead of the entry.
    const std::string parent = RealPath(slash == 0 ? "/" : full.substr(0, slash));
    const std::string base = RealPath(folder);
    if (parent.empty() || base.empty())
        return false;
    // The byte after the prefix must be a slash: /p/site2 begins with /p/site but lies outside it.
    // A base of "/" already ends in one.
    return parent == base || (parent.size() > base.size() && parent.compare(0, base.size(), base) == 0 &&
                              (base == "/" || parent[base.size()] == '/'));
}

bool DeleteFileInFolder(const char* folder, const char* path, bool toTrash)
{
    struct stat st;
    // A link to a folder passes this test, since lstat reports the link itself; a real folder does
    // not.
    if (!IsInsideFolder(folder, path) || ::lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (toTrash)
        return fileops::MoveToTrash(path);
    return ::unlink(path) == 0;
}

} // namespace folderguard
