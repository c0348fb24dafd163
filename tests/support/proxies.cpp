/*
 * Runs tinyproxy from a filled-in configuration template inside a temporary folder of its own. The
 * constructor makes the folder, Start writes the configuration there and tries up to five ports,
 * and the destructor removes everything again. An empty m_work means the folder could not be made,
 * and Start then fails.
 */
#include "tests/support/proxies.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "tests/support/testenv.h"
#include "tests/support/workdirserver.h"

namespace quarntest
{

TinyproxyServer::TinyproxyServer()
{
    char templ[] = "/tmp/quarn-tinyproxy-XXXXXX";
    if (mkdtemp(templ))
        m_work = templ;
}

TinyproxyServer::~TinyproxyServer()
{
    // Stopped first, because the process keeps its configuration and logs in the folder removed
    // next.
    m_process.Stop();
    if (!m_work.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_work, ec);
    }
}

bool TinyproxyServer::Start(const std::string& user, const std::string& password)
{
    std::string program = FindProgram("tinyproxy");
    if (program.empty() || m_work.empty())
        return false;
    std::string templ = ReadFile(FixturePath("support/tinyproxy.conf.in"));
    if (templ.empty())
        return false;
    // Without a user the AUTH placeholder becomes empty text; user joe with password pw gives the
    // line "BasicAuth joe pw".
    std::string auth = user.empty() ? std::string() : "BasicAuth " + user + " " + password;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreePort();
        std::string conf = Substitute(templ, {{"PORT", std::to_string(m_port)}, {"WORK", m_work}, {"AUTH", auth}});
        if (!WriteFile(m_work + "/tinyproxy.conf", conf))
            return false;
        if (!m_process.Start({program, "-d", "-c", m_work + "/tinyproxy.conf"}, m_work + "/run.log"))
            return false;
        // Only tinyproxy itself listening counts: another test may have taken the port after FreePort.
        if (WaitUntilListening(m_process.Pid(), m_port, 5000))
            return true;
        m_process.Stop();
    }
    return false;
}

std::string TinyproxyServer::Log() const
{
    return ReadFile(m_work + "/tinyproxy.log") + ReadFile(m_work + "/run.log");
}

} // namespace quarntest
