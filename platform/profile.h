// The per-user profile of a program: sections of values below
// HKEY_CURRENT_USER\Software\<maker>\<application title>, as the registry store keeps them.
// Integers are REG_DWORD values, texts REG_SZ with their terminating NUL, binary data REG_BINARY.
// Reads that fail give the default; writes report success only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sets the profile's key for the rest of the process: "Software\<maker>\<application>".
void SetProfileKey(const std::string& maker, const std::string& application);
// The key of a section ("Software\Maker\App\Section"); the profile key itself for "".
std::string ProfileSectionKey(const std::string& section);

// An integer: the stored REG_DWORD; the default when missing or of another type.
uint32_t GetProfileInt(const std::string& section, const std::string& entry, uint32_t defaultValue);
bool WriteProfileInt(const std::string& section, const std::string& entry, uint32_t value);
// A text: the stored REG_SZ without its NUL; the default when missing or of another type.
std::string GetProfileString(const std::string& section, const std::string& entry,
                             const std::string& defaultValue = std::string());
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& text);
// Binary data; false (data emptied) when missing.
bool GetProfileBinary(const std::string& section, const std::string& entry, std::string& data);
bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& data);

// A secret (a password): kept in the protected form of protect.h. A stored text without that
// form is an older profile's plain text and reads as itself; wasPlain tells so, for the caller to
// write it again protected. A protected value that cannot be opened reads as empty.
std::string GetProfileSecret(const std::string& section, const std::string& entry, bool* wasPlain = nullptr);
// Writes the secret protected; false, and nothing written, when it cannot be sealed. An empty
// secret is written as an empty text.
bool WriteProfileSecret(const std::string& section, const std::string& entry, const std::string& secret);

// The recent-file list of a program: entries "File1" ... of section "Recent File List", the
// most recent first.
class CRecentFileList
{
public:
    explicit CRecentFileList(int size = 4) : m_size(size) {}
    void ReadList();
    void WriteList() const;
    // Puts the path first (moving it when it is there already, comparing exactly).
    void Add(const std::string& path);
    void Remove(int index);
    int GetSize() const { return m_size; }
    const std::vector<std::string>& Files() const { return m_files; }

private:
    int m_size;
    std::vector<std::string> m_files;
};
