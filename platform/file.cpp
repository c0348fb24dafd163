/*
 * Does byte input and output behind one set of virtual calls, either over a POSIX descriptor or
 * over a block in memory. The descriptor side loops over short reads and writes, retries them
 * after a signal and turns errno into a CFileException that carries the stored path. While nothing
 * is open m_fd is -1, and the calls that need a descriptor test for that first. The memory side
 * leaves m_fd unused: its position may run past its size, Write fills the gap, GrowTo enlarges the
 * block, and FreeBlock releases it only while it is owned.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- CFile ----

CFile::CFile(const char* path, UINT flags)
{
    CFileException error;
    if (!Open(path, flags, &error))
        throw error;
}

CFile::~CFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CFile::Open(const char* path, UINT flags, CFileException* error)
{
    if (m_fd >= 0)
        Abort();
    m_path = path;
    int oflags = O_CLOEXEC;
    // The access mode sits in the low two bits; 0 and the unassigned value 3 both open for
    // reading.
    switch (flags & 3) {
    case modeWrite:
        oflags |= O_WRONLY;
        break;
    case modeReadWrite:
        oflags |= O_RDWR;
        break;
    default:
        oflags |= O_RDONLY;
        break;
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    int err = 0;
    int fd = -1;
    if (!path || !*path) {
        err = ENOENT;
    } else {
        do {
            fd = ::open(path, oflags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            err = errno;
        } else {
            // open() succeeds on a folder when only reading is asked for, so the type is checked.
            // Asking the descriptor rather than the path means that the file checked is the file
            // opened.
            struct stat st;
            if (fstat(fd, &st) != 0)
                err = errno;
            else if (S_ISDIR(st.st_mode))
                err = EISDIR;
            if (err != 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    if (fd < 0) {
        if (error) {
            error->m_cause = CFileException::OsErrorToCause(err);
            error->m_lOsError = err;
            error->m_strFileName = path;
        }
        return false;
    }
    m_fd = fd;
    return true;
}

void CFile::ThrowOsError(int err) const
{
    throw CFileException(CFileException::OsErrorToCause(err), err, m_path);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    UINT done = 0;
    // read() may deliver less than asked before the end, as from a pipe, so only a result of 0
    // ends the loop early.
    while (done < count) {
        ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    UINT done = 0;
    while (done < count) {
        ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        // A write() that takes nothing and reports no error would loop for ever, so it is treated
        // as a full disk.
        if (n == 0)
            ThrowOsError(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    struct stat st;
    if (fstat(m_fd, &st) != 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length)
{
    if (m_fd < 0)
        ThrowOsError(EBADF);
    if (length > static_cast<ULONGLONG>(LLONG_MAX))
        ThrowOsError(EFBIG);
    int r;
    do {
        r = ::ftruncate(m_fd, static_cast<off_t>(length));
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        ThrowOsError(errno);
}

ULONGLONG CFile::GetBytesLeft() const
{
    ULONGLONG length = GetLength();
    ULONGLONG pos = GetPosition();
    // A seek may leave the position past the end, where the unsigned subtraction would wrap to a
    // huge count: length 10 and position 12 give 0.
    return pos < length ? length - pos : 0;
}

void CFile::Flush()
{
    // Descriptors that cannot be synced, such as pipes, answer EINVAL, and EROFS is tolerated in
    // the same way. Without an open file this does nothing instead of throwing.
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        ThrowOsError(errno);
}

void CFile::Close()
{
    if (m_fd < 0)
        return;
    // The member is cleared first, so that the object counts as closed even if the throw below is
    // taken and the destructor does not close the same number again.
    int fd = m_fd;
    m_fd = -1;
    // close() is never retried: the descriptor is gone even when it reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno);
}

void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CFile::GetStatus(const char* path, CFileStatus& status)
{
    struct stat st;
    if (!path || !*path || ::stat(path, &st) != 0)
        return false;
    status.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    status.m_mtime = CTime(static_cast<int64_t>(st.st_mtime));
    BYTE attr = normal;
    if (S_ISDIR(st.st_mode))
        attr |= directory;
    if (::access(path, W_OK) != 0)
        attr |= readOnly;
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    if (name[0] == '.' && name[1] != '\0' && std::strcmp(name, "..") != 0)
        attr |= hidden;
    status.m_attribute = attr;
    return true;
}

void CFile::Rename(const char* oldPath, const char* newPath)
{
    if (::rename(oldPath, newPath) != 0) {
        int err = errno;
        throw CFileException(CFileException::OsErrorToCause(err), err, oldPath);
    }
}

void CFile::Remove(const char* path)
{
    if (::unlink(path) != 0) {
        int err = errno;
        throw CFileException(CFileException::OsErrorToCause(err), err, path);
    }
}

// ---- CMemFile ----

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes ? growBytes : 1024)
{
    m_path = "memory file";
}

CMemFile::CMemFile(BYTE* buffer, ULONGLONG size, UINT growBytes)
{
    m_path = "memory file";
    Attach(buffer, size, growBytes);
}

CMemFile::~CMemFile()
{
    FreeBlock();
}

bool CMemFile::Open(const char*, UINT, CFileException* error)
{
    if (error)
        *error = CFileException(CFileException::genericException, 0, "memory file");
    return false;
}

// Brings the object back to empty and owned. free() accepts the null pointer of an empty one, so a
// second call does no harm.
void CMemFile::FreeBlock()
{
    if (m_owned)
        std::free(m_buffer);
    m_buffer = nullptr;
    m_size = m_capacity = m_position = 0;
    m_owned = true;
}

void CMemFile::Attach(BYTE* buffer, ULONGLONG size, UINT growBytes)
{
    FreeBlock();
    m_buffer = buffer;
    m_size = m_capacity = buffer ? size : 0;
    m_position = 0;
    m_growBytes = growBytes;
    m_owned = growBytes != 0;
}

// The members are reset without freeing, which leaves the block to the caller. A step of 0, set by
// a borrowed block, goes back to 1024 so that later writes can grow a new one.
BYTE* CMemFile::Detach()
{
    BYTE* block = m_buffer;
    m_buffer = nullptr;
    m_size = m_capacity = m_position = 0;
    m_owned = true;
    if (m_growBytes == 0)
        m_growBytes = 1024;
    return block;
}

void CMemFile::GrowTo(ULONGLONG capacity)
{
    if (capacity <= m_capacity)
        return;
    if (!m_owned || m_growBytes == 0)
        throw CFileException(CFileException::diskFull, ENOSPC, m_path);
    // Whole steps, and at least half again, so that many small writes stay linear.
    ULONGLONG want = (capacity + m_growBytes - 1) / m_growBytes * m_growBytes;
    // With steps of 1024 and a capacity of 4096, a request for 4097 rounds up to 5120, but half
    // again is 6144, so 6144 is allocated.
    if (want < m_capacity + m_capacity / 2)
        want = m_capacity + m_capacity / 2;
    if (want > static_cast<ULONGLONG>(SIZE_MAX))
        throw CMemoryException();
    void* p = std::realloc(m_buffer, static_cast<size_t>(want));
    if (!p)
        throw CMemoryException();
    m_buffer = static_cast<BYTE*>(p);
    m_capacity = want;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    ULONGLONG left = GetBytesLeft();
    UINT n = left < count ? static_cast<UINT>(left) : count;
    if (n > 0) {
        std::memcpy(buffer, m_buffer + m_position, n);
        m_position += n;
    }
    return n;
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    ULONGLONG endPos = m_position + count;
    // Grows before anything else changes, so a throw leaves size, position and content as they
    // were.
    GrowTo(endPos);
    if (m_position > m_size) // a seek past the end leaves a gap of zeros
        std::memset(m_buffer + m_size, 0, static_cast<size_t>(m_position - m_size));
    std::memcpy(m_buffer + m_position, buffer, count);
    m_position = endPos;
    if (endPos > m_size)
        m_size = endPos;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == current ? static_cast<LONGLONG>(m_position)
                    : from == end   ? static_cast<LONGLONG>(m_size)
                                    : 0;
    // Split by the sign of the offset so that the tests themselves cannot overflow. A result below
    // 0 or above LLONG_MAX is refused; one past the size is allowed.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > LLONG_MAX - offset))
        throw CFileException(CFileException::badSeek, EINVAL, m_path);
    m_position = static_cast<ULONGLONG>(base + offset);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG length)
{
    GrowTo(length);
    if (length > m_size)
        std::memset(m_buffer + m_size, 0, static_cast<size_t>(length - m_size));
    m_size = length;
    // Shrinking pulls the position back to the new end, whereas the descriptor version leaves it
    // where it was.
    if (m_position > m_size)
        m_position = m_size;
}

void CMemFile::Close()
{
    // An owned block is freed here with its content, so Detach must come before Close to keep it.
    FreeBlock();
    m_growBytes = m_growBytes ? m_growBytes : 1024;
}
