// Storing retrieved files: the write below the project folder that follows no link, the counters
// and the run and folder limits, and the reads of local-drive addresses.
#include "project/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/fileutil.h"
#include "core/base/textutil.h"
#include "platform/fileops.h"
#include "project/localname.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"

namespace
{

// A descriptor closed when it goes out of scope.
class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Reset(); }
    // Two owners of one descriptor would close it twice, and the second close could hit an
    // unrelated file that had been given the same number meanwhile.
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    // Closes the held descriptor before taking the new one, which lets OpenFolders step down a
    // path while holding one folder at a time. Passing the descriptor already held would leave a
    // closed number here.
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now and reports the close's own failure (a full disk may show only here).
    bool Close()
    {
        int fd = m_fd;
        // Cleared before the close, so the destructor does not close the number again, even when
        // this close fails.
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Loops because write may take fewer bytes than asked; on false, part of the data may already be
// in the file.
bool WriteAll(int fd, const void* bytes, size_t size)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure too, since retrying it could loop forever.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// True only once end of file is reached. A failure leaves a partial copy, which WriteBelowFolder
// removes along with its temporary file.
bool CopyAll(int from, int to)
{
    std::vector<char> block(64 * 1024);
    for (;;) {
        ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, block.data(), static_cast<size_t>(n)))
            return false;
    }
}

// The components of a relative path; false unless each is a plain name and the last names a file.
bool SplitRelative(const CBuf& relative, std::vector<std::string>& parts)
{
    if (relative.IsEmpty() || !localname::IsBelowFolder(relative))
        return false;
    std::string text(relative.GetData(), static_cast<size_t>(relative.GetLength()));
    size_t start = 0;
    // Runs one step past the last character so that the end closes a component like a separator
    // does: "a\b/c.htm" gives "a", "b" and "c.htm". "a/" gives "a" and an empty last part, which
    // the return refuses.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return !parts.back().empty();
}

// Opens the folder that is to hold the file: the project folder (made when missing; the user
// chose it, so it may lie behind links), then each folder of the path, made when missing and
// never followed when it is a link. -1 on failure.
int OpenFolders(const char* folder, const std::vector<std::string>& parts)
{
    if (!fileops::MakeFolderPath(folder))
        return -1;
    CFd dir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return -1;
    // Stops before the last part, which is the file name: for "a/b/c.htm" only "a" and "b" are
    // opened.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const char* name = parts[i].c_str();
        // O_NOFOLLOW guards only the last component of a path, so each folder is opened by its
        // single name relative to its parent's descriptor. Opening the joined path at once would
        // follow links in the middle.
        int next = ::openat(dir.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is accepted because something else may have made the name since the failed
            // open; the second open then decides whether it is a real folder.
            if (::mkdirat(dir.Get(), name, 0777) != 0 && errno != EEXIST)
                return -1;
            next = ::openat(dir.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0)
            return -1;
        dir.Reset(next);
    }
    return dir.Release();
}

// A new file beside the target, made so that nothing already there (a file or a link) is opened.
int CreateTemporary(int dir, std::string& name)
{
    // The process id separates running programs and the atomic counter separates threads of this
    // one. A leftover file of the same name costs one attempt, and the next serial is tried.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char text[64];
        std::snprintf(text, sizeof text, ".kvd-%ld-%u.tmp", static_cast<long>(::getpid()), serial++);
        int fd = ::openat(dir, text, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = text;
            return fd;
        }
        // Other errors, such as a missing permission, would not change with another name.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

namespace store
{

// Puts the file in place by rename in both cases, either the spill file itself or a temporary file
// written beside the target, so a reader sees the old file or the complete new one. On false
// newSize is 0, but oldSize may already be set.
bool WriteBelowFolder(const char* folder, const CBuf& relative, const void* bytes, size_t size, const char* spillPath,
                      ULONGLONG& oldSize, ULONGLONG& newSize)
{
    oldSize = 0;
    newSize = 0;
    std::vector<std::string> parts;
    if (!folder || !*folder || !SplitRelative(relative, parts))
        return false;
    CFd dir(OpenFolders(folder, parts));
    if (dir.Get() < 0)
        return false;
    const char* name = parts.back().c_str();
    struct stat old {
    };
    // A missing target leaves oldSize at 0, and so does a link, whose target's size is not part of
    // what gets replaced.
    if (::fstatat(dir.Get(), name, &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            return false;
        if (S_ISREG(old.st_mode))
            oldSize = static_cast<ULONGLONG>(old.st_size);
    }
    const bool spilled = spillPath && *spillPath;
    if (spilled) {
        // The spill file is moved into place; a link or file at the place is replaced, not written
        // through.
        struct stat st {
        };
        if (::stat(spillPath, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (::renameat(AT_FDCWD, spillPath, dir.Get(), name) == 0) {
            newSize = static_cast<ULONGLONG>(st.st_size);
            return true;
        }
        // EXDEV means the spill file lies on another file system, where rename cannot move it;
        // only then is it copied below.
        if (errno != EXDEV)
            return false;
    }
    std::string temporary;
    CFd file(CreateTemporary(dir.Get(), temporary));
    if (file.Get() < 0)
        return false;
    bool written;
    if (spilled) {
        CFd from(::open(spillPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        written = from.Get() >= 0 && CopyAll(from.Get(), file.Get());
    } else {
        written = WriteAll(file.Get(), bytes, size);
    }
    struct stat st {
    };
    // The size is taken from the descriptor, so it has to be read before the close.
    written = written && ::fstat(file.Get(), &st) == 0;
    // Close stands first so that it runs whatever happened before, and its result is known before
    // the rename puts the file in place.
    written = file.Close() && written;
    if (!written || ::renameat(dir.Get(), temporary.c_str(), dir.Get(), name) != 0) {
        ::unlinkat(dir.Get(), temporary.c_str(), 0);
        return false;
    }
    // Removed only after the copy is in place, so a failed copy leaves the spill file intact.
    if (spilled)
        ::unlink(spillPath);
    newSize = static_cast<ULONGLONG>(st.st_size);
    return true;
}

// 0 stands for a null path, a missing file, anything but a regular file, and an empty file alike;
// PrepareStore takes it as nothing to store.
ULONGLONG FileSize(const char* path)
{
    struct stat st {
    };
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

CBuf LocalDrivePath(const CUrl& url)
{
    CBuf path(url.GetPath());
    path.AppendBuf(url.GetFile());
    path.GetText();
    return path;
}

CLocalRead ReadLocalFile(const char* path)
{
    CLocalRead out;
    out.status = 404;
    out.requestTime = CTime::GetCurrentTime();
    if (!path || !*path)
        return out;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. The check on the open
    // descriptor then refuses both.
    CFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {
    };
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return out;
    // A buffer holds at most INT_MAX - 1 bytes: a larger file cannot be read into one.
    if (st.st_size >= INT_MAX)
        return out;
    out.lastModified = CTime(static_cast<int64_t>(st.st_mtime));
    // The size is below INT_MAX here, so adding 1 cannot overflow.
    out.body.Reserve(static_cast<int>(st.st_size) + 1);
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd.Get(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // The file may have grown since its size was read, so the total is checked again, in a
        // wider type than int. Past the limit the body is dropped and the status stays 404.
        if (static_cast<long long>(out.body.GetLength()) + n >= INT_MAX) {
            out.body.Empty();
            return out;
        }
        out.body.AppendBytes(block, static_cast<int>(n));
    }
    // An empty file keeps status 404.
    if (!out.body.IsEmpty())
        out.status = 200;
    return out;
}

ULONGLONG RunSizeLimit(const CProjectSettings& settings)
{
    const ULONGLONG limit = settings.GetNumber(PS_RUN_SIZE_LIMIT);
    // Multiplied in 64 bits: 4096 megabytes are already 2^32 bytes. A setting of 0 stays 0, which
    // AccountStore takes as no limit.
    return limit * (settings.GetFlag(PS_RUN_SIZE_IN_KB) ? 1024ULL : 1048576ULL);
}

bool FreeSpaceBelowLimit(ULONGLONG freeBytes, LONGLONG limitMB)
{
    if (limitMB <= 0 || freeBytes == FREE_SPACE_UNKNOWN)
        return false;
    // Past 2^43 megabytes every disk is short; the product would not fit otherwise.
    if (static_cast<ULONGLONG>(limitMB) >= (1ULL << 43))
        return true;
    // A limit of 100 means 104857600 bytes; exactly that much free space is not yet short.
    return freeBytes < static_cast<ULONGLONG>(limitMB) * 1048576ULL;
}

} // namespace store

// ---- CQuarnDoc ----

bool CQuarnDoc::PrepareStore(CBuf& body, CAddrRec& rec, const char* spillPath, CBuf& relative)
{
    CActiveAddrDb active(m_db);
    if (rec.GetLocalFile() == 0 && !rec.IsRedirect())
        return false;
    const bool spilled = spillPath && *spillPath;
    if ((spilled ? store::FileSize(spillPath) : static_cast<ULONGLONG>(body.GetLength())) == 0)
        return false;
    relative = rec.GetRelativePath();
    const CBuf path = localname::LocalPath(GetProjectFolder(), relative);
    if (path.IsEmpty())
        return false;
    // Inserts into the caller's buffer, so StoreRetrievedFile must read the data and length only
    // after this call. A spilled file is stored as it is.
    if (!spilled && (path.EndsWithNoCase("htm") || path.EndsWithNoCase("html")) && !body.StartsWithNoCase("<html"))
        body.Insert("<html>", 0);
    return true;
}

void CQuarnDoc::AccountStore(bool rescan, ULONGLONG oldSize, ULONGLONG newSize)
{
    if (!rescan)
        ++m_newFileCount;
    // The new file replaced the old one: the counters move by the difference, never below 0.
    auto apply = [&](ULONGLONG& counter) { counter = counter + newSize > oldSize ? counter + newSize - oldSize : 0; };
    // With a counter at 1000, replacing 300 bytes by 500 gives 1200. With a counter at 100,
    // replacing 300 by 50 would wrap below zero in unsigned arithmetic, so it becomes 0.
    apply(m_bytesStored);
    apply(m_folderSize);

    const ULONGLONG runLimit = store::RunSizeLimit(m_settings);
    // m_stoppedByLimit is shared by both limits and set even without a host, so later files stored
    // while it is set raise no second abort or message.
    if (runLimit != 0 && m_bytesStored > runLimit && !m_stoppedByLimit) {
        m_stoppedByLimit = 1;
        if (m_host) {
            m_host->PostCommand(ID_PROJECT_ABORT);
            CString number = ULongToText(m_settings.GetNumber(PS_RUN_SIZE_LIMIT));
            const char* unit = m_settings.GetFlag(PS_RUN_SIZE_IN_KB) ? "kb" : "Mb";
            m_host->ShowRunMessage(FormatBuf(QuarnString(IDS_RUN_SIZE_LIMIT), number, unit).ToCString(), true, false,
                                   0);
        }
    }
    const ULONGLONG folderLimit = m_settings.GetNumber(PS_FOLDER_SIZE_LIMIT);
    // Tested after the run limit, so a file that crosses both limits is reported for the run limit
    // alone.
    if (folderLimit != 0 && m_folderSize > folderLimit && !m_stoppedByLimit) {
        m_stoppedByLimit = 1;
        if (m_host) {
            m_host->PostCommand(ID_PROJECT_ABORT);
            CString number = ULongToText(m_settings.GetNumber(PS_FOLDER_SIZE_LIMIT));
            m_host->ShowRunMessage(FormatBuf(QuarnString(IDS_FOLDER_SIZE_LIMIT), number).ToCString(), true, false, 0);
        }
    }
}

// Checks, writes, then counts, so a file that could not be written leaves the counters alone.
// Returns the record's index, or -1 on failure and also for a record whose index is ADDR_NONE.
int CQuarnDoc::StoreRetrievedFile(CBuf& body, CAddrRec& rec, bool rescan, const char* spillPath)
{
    CBuf relative;
    if (!PrepareStore(body, rec, spillPath, relative))
        return -1;
    const bool spilled = spillPath && *spillPath;
    ULONGLONG oldSize = 0;
    ULONGLONG newSize = 0;
    if (!store::WriteBelowFolder(GetProjectFolder(), relative, body.GetData(), static_cast<size_t>(body.GetLength()),
                                 spilled ? spillPath : nullptr, oldSize, newSize))
        return -1;
    AccountStore(rescan, oldSize, newSize);
    WORD index = rec.GetIndex();
    return index == ADDR_NONE ? -1 : index;
}

CLocalRead CQuarnDoc::ReadLocalDriveAddress(CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    // Tested before any disk access, so a refused address gets STATUS_OUTSIDE whether or not its
    // file exists.
    if (rec.GetScheme() != SCHEME_DRIVE || !admission::IsLocalDriveAllowed(m_db, rec)) {
        CLocalRead refused;
        refused.status = STATUS_OUTSIDE;
        refused.requestTime = CTime::GetCurrentTime();
        return refused;
    }
    // The temporary path buffer lives until the whole expression ends, so its text stays valid
    // during the read.
    return store::ReadLocalFile(store::LocalDrivePath(rec.GetUrl()).GetText());
}

CBuf CQuarnDoc::GetRequestReferer(const CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    // A referer fixed in the settings wins for every record, roots included.
    CString fixed = m_settings.GetText(PS_REFERER);
    if (!fixed.IsEmpty())
        return CBuf(fixed.GetString());
    const CAddrRec* referrer = rec.IsRoot() ? nullptr : rec.GetReferrer();
    // A record that refers to itself gives no referer, and neither does a page on a local drive,
    // whose path would otherwise go out with the request.
    if (!referrer || referrer == &rec || referrer->GetScheme() == SCHEME_DRIVE)
        return CBuf();
    // The referring page's account and password stay with the request that needs them.
    CUrl url = referrer->GetUrl();
    url.StripUserInfo();
    return url.GetText();
}

bool CQuarnDoc::IsFreeSpaceShort(LONGLONG limitMB)
{
    const CString folder = GetProjectFolder();
    // Without a project folder or a positive limit, the disk is not queried at all.
    if (folder.IsEmpty() || limitMB <= 0)
        return false;
    return store::FreeSpaceBelowLimit(GetFreeDiskSpace(folder), limitMB);
}
