// CBuf: the program's growable byte and text buffer, and CBufArray, an array of buffers.
//
// Offsets count bytes from the start of the content; a limit of -1 means the whole content;
// -1 as a result means "not found". A text is NUL-terminated; a null text counts as empty unless
// said otherwise. Rows marked "NUL past the end" write a NUL just after the content (growing the
// block when it is full); that NUL is never part of the content.
#pragma once

#include "core/base/growarray.h"

class CArchive;
class CString;
class CTime;

class CBuf : public CGrowArray<char, GROW_PLAIN>
{
public:
    // Capacity, grow step and initial length; the initial bytes are uninitialised.
    explicit CBuf(int capacity = 0, int step = 32, int length = 0);
    // Capacity strlen + 1, step 32, content the text; NUL past the end.
    CBuf(const char* text);
    // Step 32, n bytes copied from data when it is non-null (else left uninitialised).
    CBuf(const void* data, int n);
    // Copies the bytes; the copy's grow step is 32 whatever the source's.
    CBuf(const CBuf& other);
    // Takes the block over; the new buffer's grow step is 32, as for a copy.
    CBuf(CBuf&& other) noexcept;
    // Nothing when both share one block; else copies the bytes and the grow step.
    CBuf& operator=(const CBuf& other);
    CBuf& operator=(CBuf&& other) noexcept;

    // Plain accessors.
    int GetLength() const { return GetCount(); }
    int GetCapacity() const { return CGrowArray::GetCapacity(); }
    unsigned GetGrowStep() const { return CGrowArray::GetGrowStep(); }
    bool IsEmpty() const { return CGrowArray::IsEmpty(); }
    char* GetData() { return m_begin; }
    const char* GetData() const { return m_begin; }
    char& operator[](int i) { return m_begin[i]; }
    const char& operator[](int i) const { return m_begin[i]; }
    // Length 0, keeping the block.
    void Empty() { m_end = m_begin; }
    // Releases the block; the grow step stays.
    using CGrowArray::Free;

    // Storage.
    void SetCapacity(int n);  // room for n bytes in all (whole steps, or exactly n for step 0)
    void Reserve(int n);      // room for n more bytes after the end
    int Realloc(int n);       // a block of exactly n bytes, content cut to n; returns n
    void SetEnd(int length);  // the caller wrote the bytes; clamped to 0..capacity
    void Attach(CBuf& other); // takes the other's block over, leaving it empty
    using CGrowArray::Detach;

    // Building.
    void Assign(const char* text);                // NUL past the end
    void Append(const char* text);                // no NUL written, room for one made
    void AppendBytes(const void* data, int n);    // appends n raw bytes (nothing for null data)
    int AppendBuf(const CBuf& other);             // returns the count appended
    void Prepend(const char* text);               // inserts the text with its NUL at the front
    int Insert(const char* text, int offset);     // offset, or -1 past the end
    int InsertBuf(const CBuf& other, int offset); // offset, or -1 past the end
    int InsertChar(char c, int offset);           // returns the index
    int FindOrAddChar(char c, bool add);          // index or -1
    void Erase(int offset, int n);                // n clamped to the end
    void EraseAt(int offset, int n);              // as Erase
    void ReplaceAt(const char* text, int n, int offset);
    int ReplaceNext(const char* find, const char* replacement, int start = 0, int limit = -1,
                    bool caseSensitive = true); // offset after the replacement, or -1
    void ReplaceAll(const char* find, const char* replacement);
    void ReplaceChar(char from, char to);

    // Searching.
    int Find(const char* text, int start = 0, int limit = -1) const;
    int FindNoCase(const char* text, int start = 0, int limit = -1) const;
    int FindChar(char c, int start = 0, int limit = -1) const;
    int FindOneOf(const char* set, int start = 0, int limit = -1) const;
    int FindLastOf(const char* set, int lower = 0, int upper = -1) const;

    // Comparing: the content up to its first NUL; false for a null text.
    bool Equals(const char* text) const;
    bool StartsWith(const char* text) const;
    bool StartsWithNoCase(const char* text) const;
    bool EndsWith(const char* text) const;
    bool EndsWithNoCase(const char* text) const;
    bool IsTerminated() const;

    // Cleaning.
    int TrimLeft(const char* set); // returns how many bytes went
    int TrimRight(const char* set);
    int RemoveNonPrintable(bool alsoHighAndDel); // returns how many bytes went
    void MakeLower();                            // NUL past the end

    // Texts.
    char* GetText();                              // NUL past the end; the content
    CString ToCString();                          // NUL past the end; up to the first NUL
    char* GetNthString(int n);                    // NUL past the end; string n or the end
    int CountStrings() const;                     // NUL-separated strings
    bool StripExtension();                        // cuts at the last dot after the last backslash
    CBuf GetExtension() const;                    // the bytes after that dot, lower-cased
    void DecodeEscapes(const char* prefix = "%"); // prefix and two hex digits become one byte

    // Archive form: u32 length, then the raw bytes.
    void Write(CArchive& ar) const;
    // False on a short read (or a length beyond the bytes left); the buffer is then freed.
    bool Read(CArchive& ar);

    // ---- Text, number and date helpers: defined in core/buf_text.cpp ----
    void Format(const char* format, const char* a1 = nullptr, const char* a2 = nullptr, const char* a3 = nullptr,
                const char* a4 = nullptr, const char* a5 = nullptr, const char* a6 = nullptr, const char* a7 = nullptr,
                const char* a8 = nullptr);
    bool IsText(bool allowHigh) const;
    void MakeTitleCase();
    int FindWord(const char* keyword, int start = 0, int limit = -1) const;
    int FindWordNoCase(const char* keyword, int start = 0, int limit = -1) const;
    int ExtractValueAfter(CBuf& out, const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh,
                          bool caseSensitive) const;
    CBuf GetValueAfter(const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh) const;
    CBuf GetValueAfterEx(const char* keyword, int start, int limit, bool stopAtLineEnd, bool allowHigh,
                         bool caseSensitive) const;
    char* FindToken(int n, const char* separators);
    CBuf GetToken(int n, const char* separators);
    CTime ParseDate();
    CTime ParseRfcDate();
    CTime ParseAscTime();
    CTime ParseNumericDate();

    // ---- Address paths: defined with the address code (core/url*.cpp) ----
    void RemoveDotSegments(char separator);

    // ---- Files: defined in core/buf_file.cpp ----
    bool LoadFile(const char* path);
    bool SaveFile(const char* path) const;
    bool SaveTextFile(const char* path);

    // ---- Applet class files: defined with the class-file explorer ----
    bool HasControlChar() const;

private:
    void Terminate(); // NUL past the end
    int FindIn(const char* text, int start, int limit, bool noCase) const;
    int ReplaceRange(int offset, int n, const char* text, int textLength);
};

// Array of buffers (constructed kind: every slot is a default buffer).
class CBufArray : public CGrowArray<CBuf, GROW_CONSTRUCTED>
{
public:
    explicit CBufArray(int capacity = 0, unsigned step = 0, int count = 0) : CGrowArray(capacity, step, count) {}
    // Inserts a copy of the buffer at index (the end when out of range); returns its index.
    int InsertAt(const CBuf& buf, int index) { return CGrowArray::InsertAt(buf, index); }
    using CGrowArray::Attach;
    using CGrowArray::Free;
    using CGrowArray::Reserve;
};
