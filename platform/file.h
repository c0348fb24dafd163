// Files: CFile over a POSIX descriptor and CMemFile in memory. Failures arrive as CFileException
// (thrown by value, caught by reference).
#pragma once

#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/types.h"

struct CFileStatus {
    ULONGLONG m_size = 0;
    CTime m_mtime;        // last modification
    BYTE m_attribute = 0; // CFile::Attribute bits
    bool IsFolder() const { return (m_attribute & 0x10) != 0; }
};

class CFile
{
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000, // the share flags are accepted and have no effect here
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080, // always so: descriptors are close-on-exec
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000, // no conversion is made here: files are bytes
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, directory = 0x10 };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(const char* path, UINT flags);
    virtual ~CFile(); // closes without reporting errors
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // False on failure, with the cause filled in when an exception object is given. Folders are
    // never opened (accessDenied).
    virtual bool Open(const char* path, UINT flags, CFileException* error = nullptr);
    bool IsOpen() const { return m_fd >= 0; }
    CString GetFilePath() const { return m_path; }

    // Bytes read; fewer than asked only at the end of the file. Throws on an I/O error.
    virtual UINT Read(void* buffer, UINT count);
    // Writes everything or throws (diskFull, hardIO, ...).
    virtual void Write(const void* buffer, UINT count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    // What remains to be read from the position on (0 past the end). A stream without a length
    // (a socket) must override this, or an archive over it will refuse every counted read.
    virtual ULONGLONG GetBytesLeft() const;
    // Forces written data to the disk (fsync).
    virtual void Flush();
    // Throws when the system reports a failure on closing.
    virtual void Close();
    // Closes and ignores every error.
    virtual void Abort();

    // False when the path cannot be examined.
    static bool GetStatus(const char* path, CFileStatus& status);
    // Throw CFileException on failure.
    static void Rename(const char* oldPath, const char* newPath);
    static void Remove(const char* path);

protected:
    [[noreturn]] void ThrowOsError(int err) const;

    int m_fd = -1;
    CString m_path;
};

// A file in memory that grows by growBytes steps. Its block comes from malloc.
class CMemFile : public CFile
{
public:
    explicit CMemFile(UINT growBytes = 1024);
    // Works on the caller's block; see Attach.
    CMemFile(BYTE* buffer, ULONGLONG size, UINT growBytes = 0);
    ~CMemFile() override;

    bool Open(const char*, UINT, CFileException* error = nullptr) override; // not supported: false

    // Takes over a block of size bytes, positioned at 0. With growBytes 0 the block stays the
    // caller's and cannot grow (writing past it throws diskFull); otherwise the memory file owns
    // it (it must come from malloc) and may reallocate and free it.
    void Attach(BYTE* buffer, ULONGLONG size, UINT growBytes = 0);
    // Hands the block to the caller (free it with free()) and leaves the file empty. Call
    // GetLength() first for its size.
    BYTE* Detach();

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_size; }
    void SetLength(ULONGLONG length) override;
    ULONGLONG GetBytesLeft() const override { return m_position < m_size ? m_size - m_position : 0; }
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

private:
    void GrowTo(ULONGLONG capacity);
    void FreeBlock();

    BYTE* m_buffer = nullptr;
    ULONGLONG m_size = 0;
    ULONGLONG m_capacity = 0;
    ULONGLONG m_position = 0;
    UINT m_growBytes = 1024;
    bool m_owned = true;
};
