// Files and archives: CFile over a POSIX descriptor, CMemFile in memory, and CArchive, which
// reads and writes little-endian values and the platform's length-prefixed strings over either.
// Failures arrive as CFileException / CArchiveException (thrown by value, caught by reference).
#pragma once

#include <vector>

#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/types.h"

struct CFileStatus {
    ULONGLONG m_size = 0;
    CTime m_mtime;      // last modification
    BYTE m_attribute = 0; // CFile::Attribute bits
    bool IsFolder() const { return (m_attribute & 0x10) != 0; }
};

class CFile {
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
class CMemFile : public CFile {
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

// Reads or writes a file as a stream of little-endian values. Buffered: on loading it reads ahead
// and seeks back over what it did not use when flushed or closed.
class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    ~CArchive(); // a storing archive that was not closed is flushed, errors ignored
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    CFile* GetFile() const { return m_file; }

    // Bytes read; fewer only at the end of the data. Never throws for a short read.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Loading: bytes that remain to be read. Check a stored length or count against it before
    // allocating for it. Storing: 0.
    ULONGLONG GetBytesLeft() const;

    // Storing: writes out the buffer (no fsync). Loading: gives back what was read ahead.
    void Flush();
    void Close();
    // Detaches without writing anything further.
    void Abort();

    CArchive& operator<<(BYTE v);
    CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
    CArchive& operator<<(WORD v);
    CArchive& operator<<(short v) { return *this << static_cast<WORD>(v); }
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(int v) { return *this << static_cast<DWORD>(v); } // also LONG
    CArchive& operator<<(ULONGLONG v);
    CArchive& operator<<(LONGLONG v) { return *this << static_cast<ULONGLONG>(v); }

    // These throw CArchiveException(endOfFile) when the data ends before the value does.
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(short& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(ULONGLONG& v);
    CArchive& operator>>(LONGLONG& v);

    // Exactly count bytes or CArchiveException(endOfFile).
    void ReadExact(void* buffer, UINT count);
    [[noreturn]] void ThrowArchive(int cause) const;

private:
    void CheckOpen(bool wantLoading) const;
    void FillBuffer();
    void WriteOut();

    CFile* m_file;
    bool m_loading;
    std::vector<BYTE> m_buffer;
    size_t m_cur = 0; // next byte to use
    size_t m_max = 0; // loading: end of the bytes read ahead; storing: end of the bytes buffered
};

// The platform string form: length below 255 in one byte; else 0xFF and a 16-bit length (below
// 0xFFFF); else 0xFF, 0xFFFF and a 32-bit length; then the bytes. A stored length greater than
// the bytes left fails with endOfFile before anything is allocated.
CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
