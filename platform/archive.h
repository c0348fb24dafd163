// Archives: CArchive reads and writes little-endian values and the platform's length-prefixed
// strings over a CFile or CMemFile. Failures arrive as CArchiveException / CFileException.
#pragma once

#include <vector>

#include "platform/cstring.h"
#include "platform/file.h"

// Reads or writes a file as a stream of little-endian values. Buffered: on loading it reads ahead
// and seeks back over what it did not use when flushed or closed.
class CArchive
{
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
