// FTP servers for the network tests, each started on a free port of 127.0.0.1 from a
// configuration kept in tests/support and stopped by its own process id.
#pragma once

#include <string>

#include "tests/support/workdirserver.h"

namespace quarntest
{

// What both FTP servers share: the addresses of their files and their logs.
class FtpServerBase : public WorkDirServer
{
public:
    explicit FtpServerBase(const char* prefix) : WorkDirServer(prefix) {}
    std::string BaseUrl() const; // ftp://127.0.0.1:PORT and the folder's path on the server
    // ftp://127.0.0.1:PORT alone: paths below it name files in the login folder, which is the
    // served folder, as a proxy that walks each path's folders from there (RFC 1738) reads them.
    std::string LoginUrl() const;
    std::string Log() const; // what the server wrote, for failure messages

protected:
    std::string m_prefix; // what is before the served folder's paths on the server
};

// vsftpd serving a folder to anonymous users (tests/support/vsftpd.conf.in), in the foreground,
// with the given greeting (several lines make a multi-line reply). It runs as the user who starts
// it, so it cannot confine a session to the folder: paths on it are the system's, and BaseUrl
// ends with the folder's path. Start() is false when vsftpd cannot be started.
class VsftpdServer : public FtpServerBase
{
public:
    VsftpdServer() : FtpServerBase("quarn-vsftpd") {}
    bool Start(const std::string& rootDir, const std::string& greeting);
};

// pyftpdlib (tests/support/pyftpserver.py) serving a folder to one user with a password, and
// read-only to anonymous users. Start() is false when Python or pyftpdlib is missing.
class PyFtpServer : public FtpServerBase
{
public:
    PyFtpServer() : FtpServerBase("quarn-pyftpd") {}
    bool Start(const std::string& rootDir, const std::string& user, const std::string& password);
};

} // namespace quarntest
