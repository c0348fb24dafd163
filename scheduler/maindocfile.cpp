// Loading and saving the schedule file (layouts in schedulefile.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/archive.h"
#include "platform/fileops.h"
#include "scheduler/maindoc.h"
#include "scheduler/schedulefile.h"
#include "scheduler/strstream.h"

namespace
{

// Reads a block of memory the caller keeps alive.
class CMemReadStream : public CByteStream
{
public:
    CMemReadStream(const void* data, size_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
    bool Write(const void*, uint32_t) override { return false; }
    uint32_t Read(void* buffer, uint32_t n) override
    {
        const size_t take = n < m_size - m_position ? n : m_size - m_position;
        if (take)
            std::memcpy(buffer, m_data + m_position, take);
        m_position += take;
        return static_cast<uint32_t>(take);
    }
    uint64_t BytesLeft() const override { return m_size - m_position; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// The whole file; false with errno set when it cannot be read.
bool ReadWholeFile(const char* path, CDynString& bytes)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= static_cast<off_t>(CStrRef::LENGTH_MASK)) {
        close(fd);
        errno = EINVAL;
        return false;
    }
    bytes.Empty();
    if (st.st_size && !bytes.SetLength(static_cast<uint32_t>(st.st_size))) {
        close(fd);
        errno = ENOMEM;
        return false;
    }
    size_t got = 0;
    const size_t want = static_cast<size_t>(st.st_size);
    while (got < want) {
        const ssize_t n = read(fd, bytes.Buffer() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.SetLength(static_cast<uint32_t>(got));
    return true;
}

// Names for copies of schedule files that did not load: "<path>.bad", then "<path>.bad.1", ...
// Past the last one nothing more is kept.
constexpr unsigned kAsideNames = 1000;

CDynString AsideName(const CDynString& path, unsigned n)
{
    CDynString name = Concat(path, CStrRef(".bad"));
    if (n > 0) {
        char suffix[16];
        const int length = std::snprintf(suffix, sizeof suffix, ".%u", n);
        name.Append(CStrRef(suffix, static_cast<uint32_t>(length)));
    }
    return name;
}

// Moves a file to the first aside name that is free; never replaces a file already there.
bool MoveToFreeAsideName(const char* from, const CDynString& path)
{
    for (unsigned n = 0; n < kAsideNames; ++n) {
        const CDynString name = AsideName(path, n);
        if (renameat2(AT_FDCWD, from, AT_FDCWD, name.CStr(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without it: a new link never replaces a file either.
        if (link(from, name.CStr()) == 0) {
            unlink(from);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// A copy of the bytes under the first free aside name; false (and nothing left behind) when
// it cannot be written whole.
bool CopyToFreeAsideName(const CDynString& path, const CDynString& bytes)
{
    const int slash = path.ReverseFind('/');
    std::string temp = slash < 0 ? std::string() : std::string(path.Data(), static_cast<size_t>(slash) + 1);
    temp += ".schedule-aside-XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.Length()) {
        const ssize_t n = write(fd, bytes.Data() + done, bytes.Length() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    const bool written = done == bytes.Length() && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (written && closed && MoveToFreeAsideName(temp.c_str(), path))
        return true;
    unlink(temp.c_str());
    return false;
}

// Puts a schedule file that did not load where the next save cannot overwrite it: a copy of
// its bytes beside it, or, when no copy can be written (a full disk, a file too large or
// unreadable), the file itself moved there. Copies kept from earlier loads stay as they are.
void KeepAside(const CDynString& path, const CDynString* bytes)
{
    if (bytes && CopyToFreeAsideName(path, *bytes))
        return;
    struct stat st;
    if (lstat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode))
        MoveToFreeAsideName(path.CStr(), path);
}

} // namespace

bool CMainDoc::StoreStream(CByteStream& s) const
{
    return WriteScheduleDword(s, SCHEDULE_FILE_MAGIC) && WriteScheduleItems(s, m_items) &&
           WriteScheduleDword(s, m_waitMinutes) && WriteScheduleDword(s, static_cast<uint32_t>(m_conflictMode));
}

bool CMainDoc::LoadStream(CByteStream& s, CTimeValue now)
{
    m_items.RemoveAll();
    m_waitMinutes = 0;
    m_conflictMode = CONFLICT_WAIT;
    const uint64_t size = s.BytesLeft();
    uint32_t first = 0;
    if (!ReadScheduleDword(s, first))
        return size == 0; // an empty file is an empty schedule; one of 1 to 3 bytes is damaged
    if (first == SCHEDULE_FILE_MAGIC) {
        // A failure empties the items (they never had rows: no notification), but a preference
        // read before it stays, as in the older form.
        uint32_t wait = 0, mode = 0;
        bool complete = ReadScheduleItems(s, m_items) && ReadScheduleDword(s, wait);
        if (complete)
            m_waitMinutes = wait;
        complete = complete && ReadScheduleDword(s, mode);
        if (!complete) {
            m_items.SetSize(0);
            return false;
        }
        m_conflictMode = static_cast<int32_t>(mode);
        AfterLoad(now, 0);
        return true;
    }
    // The older form has no magic: its first four bytes are the wait minutes.
    m_waitMinutes = first;
    uint32_t mode = 0;
    if (!ReadScheduleDword(s, mode))
        return false;
    m_conflictMode = static_cast<int32_t>(mode);
    const bool complete = ImportOldSchedule(s);
    AfterLoad(now, m_items.GetCount());
    return complete;
}

bool CMainDoc::ImportOldSchedule(CByteStream& s)
{
    uint32_t count = 0;
    if (!ReadScheduleDword(s, count))
        return false;
    m_items.RemoveAll();
    // Records are read one by one, so a huge count costs nothing: the data ends first.
    unsigned char record[OLD_SCHEDULE_RECORD_BYTES];
    for (uint32_t i = 0; i < count; ++i) {
        if (s.Read(record, OLD_SCHEDULE_RECORD_BYTES) != OLD_SCHEDULE_RECORD_BYTES)
            return false;
        CScheduleItem item;
        ConvertOldScheduleRecord(record, item);
        if (m_items.InsertAt(static_cast<int>(m_items.GetCount()), item) < 0)
            return false;
    }
    return true;
}

void CMainDoc::AfterLoad(CTimeValue now, uint32_t alreadyShown)
{
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        CScheduleItem& item = m_items[i];
        item.ClearRunState();
        item.m_nextRun = ComputeNextRun(item, now).GetTime();
    }
    // Items sized without notification get their rows now, in item order.
    const uint32_t count = m_items.GetCount();
    if (count > alreadyShown)
        NotifyObserverList(m_items.Observers(), alreadyShown, static_cast<int32_t>(count - alreadyShown), true);
}

void CMainDoc::Serialize(CArchive& ar)
{
    CArchiveIO io(ar);
    if (ar.IsStoring()) {
        if (!StoreStream(io))
            ar.ThrowArchive(CArchiveException::genericException);
        return;
    }
    LoadStream(io, CTimeValue::GetCurrentTime());
}

bool CMainDoc::StoreToBytes(CDynString& bytes) const
{
    CStrStream stream;
    if (!StoreStream(stream))
        return false;
    bytes.Attach(stream.Text());
    return true;
}

bool CMainDoc::SaveTo(const CStrRef& path) const
{
    CDynString bytes;
    if (path.IsEmpty() || !StoreToBytes(bytes))
        return false;
    return fileops::WriteFileAtomic(path.CStr(), bytes.Data(), bytes.Length());
}

bool CMainDoc::Save()
{
    return SaveTo(m_pathName);
}

bool CMainDoc::LoadFromBytes(const void* data, size_t size, CTimeValue now)
{
    CMemReadStream stream(data, size);
    return LoadStream(stream, now);
}

bool CMainDoc::Load(CTimeValue now)
{
    CDynString bytes;
    if (m_pathName.IsEmpty() || !ReadWholeFile(m_pathName.CStr(), bytes)) {
        const bool missing = errno == ENOENT;
        m_items.RemoveAll();
        m_waitMinutes = 0;
        m_conflictMode = CONFLICT_WAIT;
        if (m_pathName.IsEmpty())
            return false;
        if (!missing)
            KeepAside(m_pathName, nullptr);
        return missing;
    }
    if (LoadFromBytes(bytes.Data(), bytes.Length(), now))
        return true;
    KeepAside(m_pathName, &bytes);
    return false;
}
