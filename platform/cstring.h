// CString: the platform's reference-counted byte string. Copies share one block until one of them
// changes (copy on write). It may hold any bytes, NUL included, and never converts encodings.
// Case operations are ASCII only. Allocation failure throws CMemoryException.
#pragma once

#include <cstddef>

struct CStringData;

class CString
{
public:
    CString() noexcept : m_data(nullptr) {}
    CString(const char* text);         // null counts as empty
    CString(const char* bytes, int n); // n bytes (none when null or n <= 0)
    explicit CString(char ch, int repeat = 1);
    CString(const CString& other) noexcept;
    CString(CString&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
    ~CString();

    CString& operator=(const CString& other) noexcept;
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const char* text);
    CString& operator=(char ch);

    int GetLength() const noexcept;
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;

    // Always NUL-terminated; "" for an empty string. Valid until the string changes.
    operator const char*() const noexcept { return GetString(); }
    const char* GetString() const noexcept;

    char GetAt(int index) const;    // index must lie in 0..length-1
    void SetAt(int index, char ch); // index must lie in 0..length-1
    char operator[](int index) const { return GetAt(index); }

    // Room for at least minLength bytes plus a NUL, owned by this string alone; the caller writes
    // into it and then calls ReleaseBuffer with the length (-1: up to the first NUL).
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    void Append(const char* bytes, int n);

    // <0, 0, >0 by unsigned bytes; the text argument counts up to its NUL.
    int Compare(const char* text) const noexcept;
    int Compare(const CString& other) const noexcept;
    int CompareNoCase(const char* text) const noexcept;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    // Offsets or -1. An empty text is found at start when start <= length.
    int Find(char ch, int start = 0) const noexcept;
    int Find(const char* text, int start = 0) const noexcept;
    int ReverseFind(char ch) const noexcept;
    int FindOneOf(const char* set) const noexcept;

    void MakeLower();
    void MakeUpper();

    // Without an argument: space, tab, CR, LF, VT, FF.
    void TrimLeft();
    void TrimLeft(char ch);
    void TrimLeft(const char* set);
    void TrimRight();
    void TrimRight(char ch);
    void TrimRight(const char* set);
    void Trim()
    {
        TrimRight();
        TrimLeft();
    }

    // Number of replacements.
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);

    // printf-style; the format is always one of the program's own texts.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    char* MakeUnique(int minCapacity); // an unshared block with room for minCapacity bytes
    void SetLength(int length);
    void Assign(const char* bytes, int n);
    void MapBytes(unsigned char (*map)(unsigned char));

    CStringData* m_data; // null for the empty string
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

bool operator==(const CString& a, const CString& b) noexcept;
bool operator==(const CString& a, const char* b) noexcept;
bool operator==(const char* a, const CString& b) noexcept;
bool operator!=(const CString& a, const CString& b) noexcept;
bool operator!=(const CString& a, const char* b) noexcept;
bool operator!=(const char* a, const CString& b) noexcept;
bool operator<(const CString& a, const CString& b) noexcept;
bool operator<(const CString& a, const char* b) noexcept;
bool operator<(const char* a, const CString& b) noexcept;
bool operator>(const CString& a, const CString& b) noexcept;
