/*
 * Reads, writes and removes files so that other processes see a written file whole or not at all.
 * Both atomic writers share WriteTemp, which puts synced bytes under a temporary name; they then
 * differ only in how that name becomes the final one, by rename or by link. Failures are told
 * through errno, so cleanup saves and restores it.
 */
#include "platform/regfile.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regfile
{

namespace
{

bool WriteFully(int fd, const std::string& bytes)
{
    // write may take only part of the bytes, so the loop goes on from where the last call stopped.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes a temporary file in the folder and fsyncs it; its path in tmp. 0 or -1 with errno.
int WriteTemp(const std::string& folder, const std::string& bytes, std::string& tmp)
{
    tmp = folder + "/.tmp.XXXXXX";
    // mkostemp fills in the X's inside tmp itself. The file lies in the target folder because
    // rename and link cannot cross file systems.
    int fd = mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fchmod(fd, 0600) != 0 || !WriteFully(fd, bytes) || fsync(fd) != 0) {
        int err = errno;
        close(fd);
        unlink(tmp.c_str());
        // A write that returns 0 need not set errno, so EIO stands in when it is zero.
        errno = err ? err : EIO;
        return -1;
    }
    if (close(fd) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        errno = err;
        return -1;
    }
    return 0;
}

bool RemoveTreeAt(int parent, const char* name)
{
    // A plain file or a symbolic link fails to open with these flags and is unlinked by name
    // instead, which leaves a link's target alone.
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // One failure does not stop the loop: the remaining entries are still removed, and ok
    // remembers the failure for the result.
    bool ok = true;
    while (dirent* ent = readdir(dir)) {
        std::string entry = ent->d_name;
        if (entry == "." || entry == "..")
            continue;
        struct stat st;
        if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            ok = RemoveTreeAt(fd, entry.c_str()) && ok;
        else if (unlinkat(fd, entry.c_str(), 0) != 0 && errno != ENOENT)
            ok = false;
    }
    // The stream owns fd since fdopendir, so this closes both, and fd must not be closed again.
    closedir(dir);
    return (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

} // namespace

bool ReadAll(const std::string& path, std::string& bytes)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A path that fails to open leaves bytes as they were; a read error later on can leave part of
    // the file in them.
    bytes.clear();
    char buf[65536];
    while (ok) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

int WriteAtomic(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string tmp;
    if (WriteTemp(folder, bytes, tmp) != 0)
        return -1;
    if (rename(tmp.c_str(), (folder + "/" + name).c_str()) != 0) {
        int err = errno;
        unlink(tmp.c_str());
        errno = err;
        return -1;
    }
    // The rename itself reaches the disk only with the folder, so the folder is synced after it.
    SyncFolder(folder);
    return 0;
}

int WriteAtomicNew(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string tmp;
    if (WriteTemp(folder, bytes, tmp) != 0)
        return -1;
    // link() fails when the name exists, so the first of several writers wins and none replaces it.
    int rc = link(tmp.c_str(), (folder + "/" + name).c_str());
    int err = errno;
    // The temporary name goes in either case: after a successful link the file lives on under its
    // final name.
    unlink(tmp.c_str());
    if (rc != 0) {
        errno = err;
        return -1;
    }
    SyncFolder(folder);
    return 0;
}

bool MakeFolders(const std::string& path)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) == 0)
            chmod(prefix.c_str(), 0700);
        else if (errno != EEXIST)
            return false;
    }
    struct stat st;
    // EEXIST is also the answer for a plain file, so the last word is whether the path is a
    // folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SyncFolder(const std::string& folder)
{
    // Syncing is a best effort: a failure is not reported, and the callers still return success.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool RemoveTree(const std::string& folder)
{
    return RemoveTreeAt(AT_FDCWD, folder.c_str());
}

} // namespace regfile
