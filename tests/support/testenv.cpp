/*
 * Gives tests temporary folders, whole-file reads and writes, and changes to the process
 * environment. The scope classes save the old value on construction and put it back on
 * destruction, so nested ones must end in reverse order. UsePrivateXdgFolders restores nothing.
 */
#include "tests/support/testenv.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quarntest
{

TempDir::TempDir(const char* prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    // mkdtemp overwrites the six X characters in place, hence the writable, null-terminated copy.
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    // With ec, a failed removal is not thrown out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

void UsePrivateXdgFolders(const std::string& base)
{
    const char* names[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "HOME"};
    const char* dirs[] = {"config", "data", "runtime", "home"};
    for (int i = 0; i < 4; ++i) {
        std::string dir = base + "/" + dirs[i];
        // Makes one level only, so base must exist; for i = 2, XDG_RUNTIME_DIR becomes
        // base/runtime.
        mkdir(dir.c_str(), 0700);
        setenv(names[i], dir.c_str(), 1);
    }
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string FixturePath(const std::string& rel)
{
    return std::string(QUARN_SOURCE_DIR) + "/tests/" + rel;
}

// Keeps the pointer, not a copy, so name must outlive the object.
ScopedEnv::ScopedEnv(const char* name) : m_name(name)
{
    const char* old = std::getenv(name);
    // Tells an unset variable from an empty one, which the destructor restores differently.
    m_had = old != nullptr;
    if (old)
        m_old = old;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name)
{
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        setenv(m_name, m_old.c_str(), 1);
    else
        unsetenv(m_name);
}

ScopedTimeZone::ScopedTimeZone()
{
    const char* old = std::getenv("TZ");
    m_hadTz = old != nullptr;
    if (old)
        m_oldTz = old;
}

ScopedTimeZone::ScopedTimeZone(const char* tz) : ScopedTimeZone()
{
    Use(tz);
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_hadTz)
        setenv("TZ", m_oldTz.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it last parsed; without this, localtime_r could go on using the
    // test's zone.
    tzset();
}

void ScopedTimeZone::Use(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

} // namespace quarntest
