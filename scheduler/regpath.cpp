/*
 * Turns one path text into a key and a value name and passes both to the registry store. Reads and
 * writes share RegSplitPath, so a path written by one function is found by the matching reader.
 * The readers check type or size before they convert the stored bytes, and the writers build those
 * bytes first.
 */
#include "scheduler/regpath.h"

#include <string>

namespace
{

std::string Std(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

bool ReadValue(HKEY root, const CStrRef& path, RegValue& value)
{
    CStrRef key, name;
    RegSplitPath(path, key, name);
    return RegStoreRead(root, Std(key), Std(name), value);
}

bool WriteValue(HKEY root, const CStrRef& path, uint32_t type, const std::string& data)
{
    CStrRef key, name;
    RegSplitPath(path, key, name);
    return RegStoreWrite(root, Std(key), Std(name), type, data);
}

} // namespace

void RegSplitPath(const CStrRef& path, CStrRef& key, CStrRef& name)
{
    const int at = path.ReverseFind('\\');
    if (at < 0) {
        key = path;
        name = CStrRef();
        return;
    }
    // "A\B\Result" gives key "A\B" and name "Result"; "A\B\" gives the same key and an empty name.
    key = path.Mid(0, at);
    name = path.Mid(at + 1);
}

bool RegQueryPathString(HKEY root, const CStrRef& path, CDynString& text)
{
    RegValue value;
    if (!ReadValue(root, path, value))
        return false;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_MULTI_SZ)
        return false;
    // A larger size would not fit the string's length field.
    if (value.data.empty() || value.data.size() > CStrRef::LENGTH_MASK)
        return false;
    // A value made of NULs alone ends at length 0 and is still a success with an empty text.
    size_t n = value.data.size();
    while (n > 0 && value.data[n - 1] == '\0')
        --n;
    // Built aside first, so a failed copy leaves the caller's text as it was.
    CDynString fresh;
    if (!fresh.Assign(value.data.data(), static_cast<uint32_t>(n)))
        return false;
    text.Empty();
    return text.Assign(fresh);
}

CDynString RegReadPathString(HKEY root, const CStrRef& path)
{
    CDynString text;
    RegQueryPathString(root, path, text);
    return text;
}

uint32_t RegReadPathDword(HKEY root, const CStrRef& path, uint32_t defaultValue)
{
    RegValue value;
    // The type is not checked, only the size.
    if (!ReadValue(root, path, value) || value.data.size() > 4)
        return defaultValue;
    return RegBytesDword(value.data);
}

bool RegReadPathBinary(HKEY root, const CStrRef& path, CDynString& bytes)
{
    // Unlike RegQueryPathString, a failure here leaves the caller with an empty string, not the
    // old content.
    bytes.Empty();
    RegValue value;
    if (!ReadValue(root, path, value) || value.type != REG_BINARY || value.data.empty() ||
        value.data.size() > CStrRef::LENGTH_MASK)
        return false;
    return bytes.Assign(value.data.data(), static_cast<uint32_t>(value.data.size()));
}

bool RegWritePathString(HKEY root, const CStrRef& path, const CStrRef& text)
{
    std::string data = Std(text);
    // The NUL makes even an empty text one byte long, which RegQueryPathString needs to accept it.
    data.push_back('\0');
    return WriteValue(root, path, REG_SZ, data);
}

bool RegWritePathDword(HKEY root, const CStrRef& path, uint32_t value)
{
    return WriteValue(root, path, REG_DWORD, RegDwordBytes(value));
}

// Empty bytes are stored with size 0, which RegReadPathBinary reports as false.
bool RegWritePathBinary(HKEY root, const CStrRef& path, const CStrRef& bytes)
{
    return WriteValue(root, path, REG_BINARY, Std(bytes));
}

bool RegDeletePathValue(HKEY root, const CStrRef& path)
{
    CStrRef key, name;
    RegSplitPath(path, key, name);
    return RegStoreDeleteValue(root, Std(key), Std(name));
}

bool RegDeletePathKey(HKEY root, const CStrRef& keyPath)
{
    CStrRef key, name;
    // The part after the last backslash is dropped, so the ending matters: "A\B\" deletes "A\B",
    // but "A\B" deletes "A" with everything below it.
    RegSplitPath(keyPath, key, name);
    // The store removes a key with everything below it in one step, so no walk over the
    // sub-keys is needed; the root itself (an empty key path) is never deleted.
    return RegStoreDeleteKey(root, Std(key));
}
