// Helpers shared by the test programs: temporary folders and private XDG folders.
#pragma once

#include <string>

namespace quarntest
{

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir
{
public:
    explicit TempDir(const char* prefix = "quarn-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and HOME at folders below base.
void UsePrivateXdgFolders(const std::string& base);

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes a whole file; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

// Path of a fixture file: <source>/tests/<rel>.
std::string FixturePath(const std::string& rel);

// Restores an environment variable at the end of a scope; the second form also sets it.
class ScopedEnv
{
public:
    explicit ScopedEnv(const char* name);
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// Sets TZ for its lifetime (Use() may switch it again) and restores the process's own zone after.
class ScopedTimeZone
{
public:
    ScopedTimeZone();
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
    void Use(const char* tz);

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

} // namespace quarntest
