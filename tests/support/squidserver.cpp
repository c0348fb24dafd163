#include "tests/support/squidserver.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/testenv.h"

namespace quarntest
{

bool SquidServer::Start(const std::string& ftpPassword)
{
    const std::string squid = FindProgram("squid");
    const std::string templ = ReadFile(FixturePath("support/squid.conf.in"));
    if (squid.empty() || templ.empty() || m_work.empty())
        return false;
    // squid will not run as root: it takes the packaged "proxy" user then, who must be able to
    // write its logs here.
    std::string user;
    if (geteuid() == 0) {
        if (!getpwnam("proxy"))
            return false;
        user = "cache_effective_user proxy";
        chmod(m_work.c_str(), 0777);
    }
    return StartOnFreePort(15000, [&](int port, std::vector<std::string>& argv) {
        const std::string conf = m_work + "/squid.conf";
        RemoveSegments();
        m_service = "quarn" + std::to_string(port);
        argv = {squid, "-N", "-n", m_service, "-f", conf};
        return WriteFile(
            conf,
            Substitute(templ,
                       {{"PORT", std::to_string(port)}, {"WORK", m_work}, {"FTPUSER", ftpPassword}, {"USER", user}}));
    });
}

SquidServer::~SquidServer()
{
    // Stopped here already: a squid that does not end within the stop's grace is killed and leaves
    // its segments behind.
    m_process.Stop();
    RemoveSegments();
}

void SquidServer::RemoveSegments()
{
    if (m_service.empty())
        return;
    std::error_code ec;
    const std::string prefix = m_service + "-";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
        if (entry.path().filename().string().compare(0, prefix.size(), prefix) == 0)
            std::filesystem::remove(entry.path(), ec);
}

std::string SquidServer::Log() const
{
    return ReadFile(m_work + "/run.log") + ReadFile(m_work + "/cache.log");
}

} // namespace quarntest
