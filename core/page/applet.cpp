// The class-file explorer: descriptors and package constants in raw class-file bytes.
//
// Both searches run in time linear in the file: the next ';' and the next control byte are kept
// as cursors that only move forward, so a hostile file full of 'L' or 1 bytes costs one pass.
#include "core/page/applet.h"

#include "core/base/url.h"
#include "platform/ascii.h"

#include <cstring>

namespace
{

inline bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// First position at or after from (and below end) holding a byte, or end.
class CForwardCursor
{
public:
    CForwardCursor(const unsigned char* data, int end, bool (*test)(unsigned char))
        : m_data(data), m_end(end), m_test(test), m_at(-1)
    {
    }
    int NextFrom(int from)
    {
        if (m_at < from) {
            m_at = from;
            while (m_at < m_end && !m_test(m_data[m_at]))
                ++m_at;
        }
        return m_at;
    }

private:
    const unsigned char* m_data;
    int m_end;
    bool (*m_test)(unsigned char);
    int m_at;
};

bool IsSemicolon(unsigned char c)
{
    return c == ';';
}

bool StartsWith(const unsigned char* p, int n, const CBuf& prefix)
{
    return n >= prefix.GetLength() && std::memcmp(p, prefix.GetData(), static_cast<size_t>(prefix.GetLength())) == 0;
}

void AddName(CBufArray& names, const unsigned char* p, int n, bool dotted, bool addClass)
{
    CBuf name(p, n);
    if (dotted)
        name.ReplaceChar('/', '.');
    if (addClass)
        name.Append(".class");
    name.GetText();
    names.Add(name);
}

void FindDescriptors(const unsigned char* data, int size, const CBuf& package, CBufArray& names)
{
    CForwardCursor semicolon(data, size, IsSemicolon);
    CForwardCursor control(data, size, IsControlByte);
    int pos = 0;
    while (pos < size) {
        const void* l = std::memchr(data + pos, 'L', static_cast<size_t>(size - pos));
        if (!l)
            break;
        int start = static_cast<int>(static_cast<const unsigned char*>(l) - data) + 1;
        int end = semicolon.NextFrom(start);
        if (end >= size)
            break; // no ';' left: no descriptor can follow
        bool candidate = end > start && (IsAlpha(data[start]) || data[start] == '_') && control.NextFrom(start) >= end;
        if (!candidate) {
            pos = start;
            continue;
        }
        pos = end + 1;
        int n = end - start;
        if (n >= 5 && std::memcmp(data + start, "java/", 5) == 0)
            continue; // a system class
        bool dotted = !package.IsEmpty() && StartsWith(data + start, n, package);
        AddName(names, data + start, n, dotted, true);
    }
}

void FindPackageConstants(const unsigned char* data, int size, const CBuf& package, const char* fileName,
                          CBufArray& names)
{
    CForwardCursor control(data, size, IsControlByte);
    int i = 0;
    while (size - i > 5) {
        if (data[i] != 1) {
            ++i;
            continue;
        }
        int n = (data[i + 1] << 8) | data[i + 2];
        int start = i + 3, end = start + n;
        // The string must end inside the file with the next constant's UTF-8 tag right after it.
        if (end >= size || data[end] != 1 || !StartsWith(data + start, n, package) || control.NextFrom(start) < end) {
            ++i;
            continue;
        }
        i = end;
        static const char kClass[] = ".class";
        bool hasClass = n >= 6 && std::memcmp(data + end - 6, kClass, 6) == 0;
        CBuf name(data + start, n);
        name.ReplaceChar('/', '.');
        if (!hasClass)
            name.Append(kClass);
        if (!name.Equals(fileName)) {
            name.GetText();
            names.Add(name);
        }
    }
}

} // namespace

bool CBuf::HasControlChar() const
{
    for (const char* p = m_begin; p < m_end; ++p)
        if (IsControlByte(static_cast<unsigned char>(*p)))
            return true;
    return false;
}

CBuf GetClassPackagePath(const char* fileName)
{
    CBuf package;
    if (!fileName)
        return package;
    const char* last = std::strrchr(fileName, '.');
    if (!last || last == fileName)
        return package;
    // The second-last dot ends the package part.
    const char* cut = nullptr;
    for (const char* p = last - 1; p >= fileName; --p) {
        if (*p == '.') {
            cut = p;
            break;
        }
    }
    if (!cut || cut == fileName)
        return package; // one dot, or nothing before the package's dot

    package.AppendBytes(fileName, static_cast<int>(cut - fileName));
    package.ReplaceChar('.', '/');
    package.Append("/");
    package.GetText();
    return package;
}

void FindClassFileNames(const CBuf& bytes, const char* fileName, CBufArray& names)
{
    if (!fileName)
        fileName = "";
    if (std::strcmp(fileName, "fphover.class") == 0) {
        CBuf extra("fphoverx.class");
        names.Add(extra);
    }
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.GetData());
    int size = bytes.GetLength();
    if (!data || size <= 0)
        return;
    CBuf package = GetClassPackagePath(fileName);
    FindDescriptors(data, size, package, names);
    if (!package.IsEmpty())
        FindPackageConstants(data, size, package, fileName, names);
}

void FindClassFileLinks(const CBuf& bytes, const CUrl& classAddress, CGrowArray<CUrl>& links)
{
    CBuf fileName(classAddress.GetFile());
    CBufArray names;
    FindClassFileNames(bytes, fileName.GetText(), names);
    for (CBuf& name : names) {
        CUrl url(name.GetText(), classAddress, false);
        if (url.GetScheme() != SCHEME_UNKNOWN)
            links.Add(url);
    }
}
