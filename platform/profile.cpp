/*
 * Reads and writes typed values in the registry store below HKEY_CURRENT_USER, with the key of
 * each section built from one process-wide profile key. SetProfileKey has to come before the reads
 * and writes meant for a program's own key, since each call uses the key as it stands then.
 * Secrets travel as ordinary strings after a pass through ProtectSecret or UnprotectSecret. The
 * recent-file list works in memory between ReadList and WriteList, so Add and Remove reach the
 * store just when WriteList runs.
 */
#include "platform/profile.h"

#include <algorithm>

#include "platform/protect.h"
#include "platform/registry.h"

namespace
{

// The string is built at the first call, so it is ready even for a static initialiser in another
// file.
std::string& ProfileKey()
{
    static std::string key = "Software\\Quarn";
    return key;
}

const char kRecentSection[] = "Recent File List";

} // namespace

void SetProfileKey(const std::string& maker, const std::string& application)
{
    ProfileKey() = "Software\\" + maker + "\\" + application;
}

std::string ProfileSectionKey(const std::string& section)
{
    return section.empty() ? ProfileKey() : ProfileKey() + "\\" + section;
}

uint32_t GetProfileInt(const std::string& section, const std::string& entry, uint32_t defaultValue)
{
    RegValue value;
    if (!RegStoreRead(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, value) || value.type != REG_DWORD ||
        value.data.size() != 4)
        return defaultValue;
    return RegBytesDword(value.data);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value)
{
    return RegStoreWrite(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, REG_DWORD, RegDwordBytes(value));
}

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& defaultValue)
{
    RegValue value;
    if (!RegStoreRead(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, value) ||
        (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return defaultValue;
    // Cuts at the first NUL, which removes the stored terminator; data without one is returned
    // whole. A REG_EXPAND_SZ text comes back with its variables unexpanded.
    const size_t nul = value.data.find('\0');
    if (nul != std::string::npos)
        value.data.resize(nul);
    return value.data;
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& text)
{
    // Keeps the text up to its first NUL, or all of it when find returns npos, then adds the
    // single terminator that is stored.
    std::string data = text.substr(0, text.find('\0'));
    data += '\0';
    return RegStoreWrite(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, REG_SZ, data);
}

bool GetProfileBinary(const std::string& section, const std::string& entry, std::string& data)
{
    data.clear();
    RegValue value;
    if (!RegStoreRead(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, value) || value.type != REG_BINARY)
        return false;
    data = std::move(value.data);
    return true;
}

bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& data)
{
    return RegStoreWrite(HKEY_CURRENT_USER, ProfileSectionKey(section), entry, REG_BINARY, data);
}

std::string GetProfileSecret(const std::string& section, const std::string& entry, bool* wasPlain)
{
    const std::string stored = GetProfileString(section, entry);
    // Judged from the stored text before it is opened. A missing or empty entry does not count as
    // plain, so the caller is not told to rewrite it.
    if (wasPlain)
        *wasPlain = !stored.empty() && !IsProtectedSecret(stored);
    std::string plain;
    if (!UnprotectSecret(stored, plain))
        return std::string();
    return plain;
}

bool WriteProfileSecret(const std::string& section, const std::string& entry, const std::string& secret)
{
    // Skips ProtectSecret, so clearing a secret does not depend on sealing.
    if (secret.empty())
        return WriteProfileString(section, entry, std::string());
    std::string stored;
    if (!ProtectSecret(secret, stored))
        return false;
    return WriteProfileString(section, entry, stored);
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 1; i <= m_size; ++i) {
        std::string path = GetProfileString(kRecentSection, "File" + std::to_string(i));
        // Gaps are closed: with File1 and File3 stored, the list holds two paths, and the next
        // WriteList stores them as File1 and File2 and deletes File3.
        if (!path.empty())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    for (int i = 1; i <= m_size; ++i) {
        const std::string name = "File" + std::to_string(i);
        // Names past the end of the list are deleted; otherwise a removed path would come back at
        // the next ReadList.
        if (i <= static_cast<int>(m_files.size()))
            WriteProfileString(kRecentSection, name, m_files[i - 1]);
        else
            RegStoreDeleteValue(HKEY_CURRENT_USER, ProfileSectionKey(kRecentSection), name);
    }
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty())
        return;
    // Erasing before inserting keeps each path once: adding b to a, b, c gives b, a, c. When a new
    // path makes the list too long, the oldest at the end is dropped.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_size)
        m_files.resize(m_size);
}

void CRecentFileList::Remove(int index)
{
    // index counts from 0 while the stored names count from 1, so 0 removes File1's path. An index
    // outside the list is ignored.
    if (index >= 0 && index < static_cast<int>(m_files.size()))
        m_files.erase(m_files.begin() + index);
}
