/*
 * Handles whole files and folders by path and reports outcomes as result values. FullPath turns a
 * path into clean absolute text, which ParentOf can shorten step by step until "/"; the search for
 * free space and the trash check rest on that. Trashing and deleting look at the disk afterwards
 * instead of relying only on what a call reported. A whole-file write goes to a temporary name
 * first, and taking the real name is its last step that can make it fail.
 */
#include "platform/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fileops
{

namespace
{

bool Exists(const char* path)
{
    struct stat st;
    return ::lstat(path, &st) == 0;
}

bool IsFolderPath(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder part of a cleaned absolute path: "/a/b" -> "/a", "/a" -> "/".
CString ParentOf(const CString& path)
{
    CString p = path;
    if (p.GetLength() > 1 && p[p.GetLength() - 1] == '/')
        p = p.Left(p.GetLength() - 1);
    int slash = p.ReverseFind('/');
    // Covers a slash at the start as well as none at all, so climbing ends at "/" and never at an
    // empty text.
    if (slash <= 0)
        return CString("/");
    return p.Left(slash);
}

// The real path of a folder, or the text itself when it cannot be resolved.
CString RealFolder(const CString& path)
{
    char* real = ::realpath(path.GetString(), nullptr);
    if (!real)
        return path;
    CString result(real);
    ::free(real);
    return result;
}

CString DataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') // relative values are invalid by the base-directory rules
        return FullPath(xdg);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return CString();
    return FullPath((CString(home) + "/.local/share").GetString());
}

// The top folder of the mount that holds an existing path.
CString MountTop(const CString& path)
{
    struct stat st;
    if (::stat(path.GetString(), &st) != 0)
        return CString();
    CString top = RealFolder(path);
    // Climbs while the parent lies on the same device. For /mnt/usb/docs on a drive mounted at
    // /mnt/usb, /mnt has another device number, so the result is /mnt/usb. Links were resolved
    // first, since the parent in a link's text may lie on another file system.
    while (top != "/") {
        CString parent = ParentOf(top);
        struct stat pst;
        if (::stat(parent.GetString(), &pst) != 0 || pst.st_dev != st.st_dev)
            break;
        top = parent;
    }
    return top;
}

// Reads the mask from /proc because umask() can report it only by setting a new one, which would
// briefly affect files that other threads create. A value of 0022 after "Umask:" is parsed as
// octal; 022 is also the fallback when no such line is found.
int CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "Umask:") == 0)
            return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    return 022;
}

bool WriteAll(int fd, const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool FreeSpace(const char* path, ULONGLONG& bytes)
{
    CString at = FullPath(path);
    if (at.IsEmpty())
        return false;
    for (;;) {
        struct statvfs vfs;
        if (::statvfs(at.GetString(), &vfs) == 0) {
            bytes = static_cast<ULONGLONG>(vfs.f_bavail) * static_cast<ULONGLONG>(vfs.f_frsize);
            return true;
        }
        // Only a missing path part sends the search upwards: /data/new/x is tried, then /data/new,
        // then /data. Other errors end it, as does "/", whose parent is itself and would repeat
        // for ever.
        if ((errno != ENOENT && errno != ENOTDIR) || at == "/")
            return false;
        at = ParentOf(at);
    }
}

CString TrashFolder()
{
    CString data = DataFolder();
    return data.IsEmpty() ? data : data + "/Trash";
}

bool MoveToTrash(const char* path)
{
    CString full = FullPath(path);
    if (full.IsEmpty() || !Exists(full.GetString()))
        return false;
    if (full.GetLength() > 1 && full[full.GetLength() - 1] == '/')
        full = full.Left(full.GetLength() - 1);
    // Without the data folder Qt 6.4 falls back to the working folder and still reports success.
    CString data = DataFolder();
    if (data.IsEmpty() || !MakeFolderPath(data.GetString(), 0700))
        return false;

    // The trashes the item may rightly land in: the user's own, or the one at the top of its mount.
    CString uid;
    uid.Format("%u", static_cast<unsigned>(::getuid()));
    CString top = MountTop(ParentOf(full));
    // An empty top makes the joined names below start with a single slash, as in /.Trash-1000.
    if (top == "/")
        top.Empty();
    QString inTrash;
    if (!QFile::moveToTrash(QFile::decodeName(full.GetString()), &inTrash))
        return false;
    QByteArray trashedBytes = QFile::encodeName(inTrash);
    CString trashed(trashedBytes.constData(), static_cast<int>(trashedBytes.size()));
    // Resolved only now: the trash folders may have just been made.
    const CString allowed[] = {
        RealFolder(TrashFolder() + "/files"),
        RealFolder(top + "/.Trash-" + uid + "/files"),
        RealFolder(top + "/.Trash/" + uid + "/files"),
    };
    bool inside = false;
    if (trashed.GetLength() > 1 && trashed[0] == '/' && Exists(trashed.GetString())) {
        // Both sides are compared as real paths, so that a link on the way to a trash does not
        // make the same folder look different.
        CString folder = RealFolder(ParentOf(trashed));
        for (const CString& a : allowed)
            inside = inside || folder == a;
    }
    if (inside && !Exists(full.GetString()))
        return true;
    // It went somewhere that is no trash: put it back rather than lose it there.
    if (!trashed.IsEmpty() && Exists(trashed.GetString()) && !Exists(full.GetString()))
        ::rename(trashed.GetString(), full.GetString());
    return false;
}

bool DeletePermanently(const char* path, bool recursive)
{
    if (!path || !*path)
        return false;
    struct stat st;
    if (::lstat(path, &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        if (recursive) {
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::path(path), ec);
        } else {
            ::rmdir(path);
        }
    } else {
        ::unlink(path);
    }
    // The results of the calls above are ignored and this check decides. A folder that still holds
    // entries survives rmdir() and gives false.
    return !Exists(path);
}

bool MoveNoReplace(const char* from, const char* to)
{
    if (!from || !*from || !to || !*to)
        return false;
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    // Only answers that mean the flag is unsupported lead to the fallback; others, such as EEXIST
    // for a taken target, are final.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // No RENAME_NOREPLACE here: link() never replaces a name either. Folders cannot be linked.
    struct stat st;
    if (::lstat(from, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    if (::link(from, to) != 0)
        return false;
    // Both names exist for a moment. If the old one cannot be removed, the new one is taken back
    // so that the move counts as not made.
    if (::unlink(from) != 0) {
        ::unlink(to);
        return false;
    }
    return true;
}

bool MakeFolderPath(const char* path, mode_t mode)
{
    CString full = FullPath(path);
    if (full.IsEmpty())
        return false;
    if (IsFolderPath(full.GetString()))
        return true;
    // Makes one level per slash: for /a/b first /a, then, when no slash is left, /a/b itself.
    // EEXIST is accepted at each level, also when another process makes the folder meanwhile; a
    // plain file in the way is caught by the next mkdir() or by the final check.
    for (int slash = full.Find('/', 1);; slash = full.Find('/', slash + 1)) {
        CString part = slash < 0 ? full : full.Left(slash);
        if (!part.IsEmpty() && ::mkdir(part.GetString(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    return IsFolderPath(full.GetString());
}

CString FullPath(const char* path)
{
    if (!path || !*path)
        return CString();
    CString input(path);
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd)
            return CString();
        input = CString(cwd) + "/" + input;
        ::free(cwd);
    }
    bool trailingSlash = input[input.GetLength() - 1] == '/';
    std::vector<CString> parts;
    int start = 0;
    int length = input.GetLength();
    // For /a/./b/../c/ the part "b" is pushed and then popped by "..", which gives /a/c/. Empty
    // parts and "." are skipped, and ".." at the root has nothing to pop, so /../x gives /x.
    while (start <= length) {
        int slash = input.Find('/', start);
        int end = slash < 0 ? length : slash;
        CString part = input.Mid(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.IsEmpty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    CString result;
    for (const CString& part : parts)
        result += "/" + part;
    if (result.IsEmpty() || trailingSlash)
        result += "/";
    return result;
}

CString TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    CString folder = tmp && tmp[0] == '/' && IsFolderPath(tmp) ? FullPath(tmp) : CString("/tmp");
    if (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == '/')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString MakeTempFile(const char* folder, const char* prefix)
{
    CString dir = folder && *folder ? CString(folder) : TempFolder();
    if (dir[dir.GetLength() - 1] != '/')
        dir += '/';
    CString templ = dir + (prefix ? prefix : "") + "XXXXXX";
    // mkostemp() replaces the six X in place, so it needs the string's own writable buffer;
    // ReleaseBuffer then hands it back to the string.
    char* buf = templ.GetBuffer(templ.GetLength());
    int fd = ::mkostemp(buf, O_CLOEXEC);
    templ.ReleaseBuffer();
    if (fd < 0)
        return CString();
    ::close(fd);
    return templ;
}

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* dir = folder && *folder ? ::opendir(folder) : nullptr;
    if (!dir)
        return false;
    int dfd = ::dirfd(dir);
    while (struct dirent* d = ::readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        FolderEntry entry;
        entry.name = d->d_name;
        struct stat st;
        if (::fstatat(dfd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isLink = S_ISLNK(st.st_mode);
            struct stat target;
            // A link is described by its target; if that cannot be reached, the link's own data
            // stay.
            if (entry.isLink && ::fstatat(dfd, d->d_name, &target, 0) == 0)
                st = target;
            entry.isFolder = S_ISDIR(st.st_mode);
            entry.size = entry.isFolder ? 0 : static_cast<ULONGLONG>(st.st_size);
            entry.mtime = CTime(static_cast<int64_t>(st.st_mtime));
        } else {
            entry.isFolder = d->d_type == DT_DIR;
        }
        entries.push_back(entry);
    }
    ::closedir(dir);
    return true;
}

bool WriteFileAtomic(const char* path, const void* bytes, size_t size, int mode)
{
    if (!path || !*path || (size > 0 && !bytes))
        return false;
    CString target(path);
    // Write through a symbolic link to the file it names, so that the link stays a link.
    struct stat st;
    bool exists = ::lstat(path, &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path, nullptr);
        if (real) {
            target = real;
            ::free(real);
        }
        exists = ::stat(target.GetString(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode))
        return false;
    int slash = target.ReverseFind('/');
    CString folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : target.Left(slash);
    CString name = target.Mid(slash + 1);
    // The temporary file lies in the target's folder because rename() works only within one file
    // system. For /data/a.txt it is /data/.a.txt.tmp- plus six random characters.
    CString temp = folder + (folder == "/" ? "" : "/") + "." + name + ".tmp-XXXXXX";
    char* buf = temp.GetBuffer(temp.GetLength());
    int fd = ::mkostemp(buf, O_CLOEXEC);
    temp.ReleaseBuffer();
    if (fd < 0)
        return false;

    // mkostemp() creates the file as 0600, so the permissions are set explicitly. With mode -1, no
    // old file and a umask of 022, 0666 becomes 0644.
    mode_t perms = mode >= 0 ? static_cast<mode_t>(mode) & 07777
                   : exists  ? st.st_mode & 07777
                             : static_cast<mode_t>(0666 & ~CurrentUmask());
    // The data must reach the disk before the rename; otherwise a crash could leave the real name
    // on an incomplete file.
    bool ok = WriteAll(fd, bytes, size) && ::fchmod(fd, perms) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.GetString(), target.GetString()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.GetString());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(folder.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace fileops
