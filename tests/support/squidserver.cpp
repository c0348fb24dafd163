#include "tests/support/squidserver.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
        argv = {squid, "-N", "-f", conf};
        return WriteFile(
            conf,
            Substitute(templ,
                       {{"PORT", std::to_string(port)}, {"WORK", m_work}, {"FTPUSER", ftpPassword}, {"USER", user}}));
    });
}

std::string SquidServer::Log() const
{
    return ReadFile(m_work + "/run.log") + ReadFile(m_work + "/cache.log");
}

} // namespace quarntest
