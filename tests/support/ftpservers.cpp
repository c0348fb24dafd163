/*
 * Starts vsftpd or a pyftpdlib script for a test and builds the addresses and log text the test
 * reads back. Both Start methods check their program and files first, then hand StartOnFreePort a
 * callback that prepares the command line for a given port. BaseUrl and LoginUrl read m_port, so
 * they are of use after Start.
 */
#include "tests/support/ftpservers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/testenv.h"

namespace quarntest
{

std::string FtpServerBase::BaseUrl() const
{
    return LoginUrl() + m_prefix;
}

std::string FtpServerBase::LoginUrl() const
{
    return "ftp://127.0.0.1:" + std::to_string(m_port);
}

std::string FtpServerBase::Log() const
{
    return ReadFile(m_work + "/run.log") + ReadFile(m_work + "/vsftpd.log");
}

bool VsftpdServer::Start(const std::string& rootDir, const std::string& greeting)
{
    const std::string vsftpd = FindProgram("vsftpd");
    const std::string templ = ReadFile(FixturePath("support/vsftpd.conf.in"));
    if (vsftpd.empty() || templ.empty() || m_work.empty())
        return false;
    // BaseUrl puts this right after the port, so rootDir needs its leading slash: 2121 and /srv/a
    // end the address in :2121/srv/a.
    m_prefix = rootDir;
    if (!WriteFile(m_work + "/banner", greeting) || mkdir((m_work + "/empty").c_str(), 0755) != 0)
        return false;
    return StartOnFreePort(5000, [&](int port, std::vector<std::string>& argv) {
        // The configuration holds the port, so each call writes it anew.
        const std::string conf = m_work + "/vsftpd.conf";
        argv = {vsftpd, conf};
        return WriteFile(conf,
                         Substitute(templ, {{"PORT", std::to_string(port)}, {"ROOT", rootDir}, {"WORK", m_work}}));
    });
}

bool PyFtpServer::Start(const std::string& rootDir, const std::string& user, const std::string& password)
{
    // The system's Python carries the packaged pyftpdlib; another python3 on the path may not.
    const std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : FindProgram("python3");
    const std::string script = FixturePath("support/pyftpserver.py");
    if (python.empty() || m_work.empty() || access(script.c_str(), R_OK) != 0)
        return false;
    // The port travels on the command line, and m_prefix stays empty, so BaseUrl equals LoginUrl
    // here.
    return StartOnFreePort(5000, [&](int port, std::vector<std::string>& argv) {
        argv = {python, script, std::to_string(port), rootDir, user, password};
        return true;
    });
}

} // namespace quarntest
