// CBuf's whole-file reading and writing.
#include <climits>
#include <cstring>

#include "core/base/buf.h"
#include "platform/archive.h"

namespace
{

// Creates or truncates the file and writes the bytes; false when any step fails.
bool WriteWholeFile(const char* path, const char* bytes, int length)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return false;
    try {
        // With nothing to write, the open has already left an empty file.
        if (length > 0)
            file.Write(bytes, static_cast<UINT>(length));
        // Closed inside the try so that an error raised while closing also returns false.
        file.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

bool CBuf::LoadFile(const char* path)
{
    // Done before opening, so a file that can't be opened leaves no old content behind.
    Empty();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    try {
        ULONGLONG length = file.GetLength();
        // Lengths and offsets here are int, so larger files are refused before any allocation.
        if (length >= static_cast<ULONGLONG>(INT_MAX))
            return false;
        int n = static_cast<int>(length);
        if (n == 0)
            return true;
        Reserve(n);
        UINT got = file.Read(m_begin, static_cast<UINT>(n));
        // A short read keeps the bytes that arrived, but the result below is false.
        SetEnd(static_cast<int>(got));
        return got == static_cast<UINT>(n);
    } catch (const CException&) {
        Empty();
        return false;
    }
}

bool CBuf::SaveFile(const char* path) const
{
    return WriteWholeFile(path, m_begin, GetLength());
}

bool CBuf::SaveTextFile(const char* path)
{
    const char* text = GetText();
    // The text ends at its first NUL; bytes after it aren't written.
    int length = text ? static_cast<int>(strnlen(text, static_cast<size_t>(GetLength()))) : 0;
    // Line ends are written as CR LF, as the text files of the program have always been.
    int lineFeeds = 0;
    for (int i = 0; i < length; ++i)
        lineFeeds += text[i] == '\n';
    // Step 0 makes Reserve allocate the exact size, once: "a\nb\n" needs 4 + 2 = 6 bytes.
    CBuf out(0, 0);
    out.Reserve(length + lineFeeds);
    int from = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            out.AppendBytes(text + from, i - from);
            out.AppendBytes("\r\n", 2);
            from = i + 1;
        }
    }
    // The bytes after the last line feed, or the whole text when there is none.
    out.AppendBytes(text + from, length - from);
    return WriteWholeFile(path, out.GetData(), out.GetLength());
}
