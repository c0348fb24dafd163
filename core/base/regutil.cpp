/*
 * Passes C-string arguments to the registry store as std::string and hands results back as a CBuf,
 * so a failed read gives an empty buffer or the caller's default.
 */
#include "core/base/regutil.h"

#include <climits>
#include <cstring>
#include <string>

namespace
{

std::string Text(const char* text)
{
    return text ? std::string(text) : std::string();
}

CBuf BufOf(const std::string& bytes)
{
    CBuf out;
    // AppendBytes takes an int count, so data of INT_MAX bytes or more gives an empty buffer
    // instead of a narrowed length.
    if (bytes.size() < static_cast<size_t>(INT_MAX)) {
        out.AppendBytes(bytes.data(), static_cast<int>(bytes.size()));
        out.GetText(); // NUL past the end, as a read text always has
    }
    return out;
}

} // namespace

CBuf RegReadString(HKEY root, const char* subkey, const char* name)
{
    RegValue value;
    if (!RegStoreRead(root, Text(subkey), Text(name), value))
        return CBuf();
    // Drops one NUL at most: "ab\0\0" keeps its first, and data stored without one stays whole.
    if (!value.data.empty() && value.data.back() == '\0')
        value.data.pop_back();
    return BufOf(value.data);
}

DWORD RegReadDword(HKEY root, const char* subkey, const char* name, DWORD defaultValue)
{
    RegValue value;
    if (!RegStoreRead(root, Text(subkey), Text(name), value) || value.type != REG_DWORD || value.data.size() != 4)
        return defaultValue;
    return RegBytesDword(value.data);
}

int RegWriteString(HKEY root, const char* subkey, const char* name, const char* text)
{
    std::string data = Text(text);
    // The NUL counts in the string's size, so "ab" is stored as 3 bytes and a null text as 1.
    data += '\0';
    return RegStoreWrite(root, Text(subkey), Text(name), REG_SZ, data) ? 1 : 0;
}

int RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value)
{
    return RegStoreWrite(root, Text(subkey), Text(name), REG_DWORD, RegDwordBytes(value)) ? 1 : 0;
}

CBuf GetExtensionFileType(const char* fileName)
{
    // The dot stays in the lookup text: "a.tar.gz" asks for ".gz".
    const char* dot = fileName ? strrchr(fileName, '.') : nullptr;
    if (!dot)
        return CBuf();
    return BufOf(RegFileTypeOfExtension(dot));
}
