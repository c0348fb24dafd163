// FTP servers for the network tests, each started on a free port of 127.0.0.1 from a
// configuration kept in tests/support and stopped by its own process id.
#pragma once

#include <string>

#include "tests/support/servers.h"

namespace quarntest {

// What both servers share: a work folder of their own, removed at the end, and the process.
class FtpServerBase {
public:
    explicit FtpServerBase(const char* prefix);
    ~FtpServerBase();
    FtpServerBase(const FtpServerBase&) = delete;
    FtpServerBase& operator=(const FtpServerBase&) = delete;
    int Port() const { return m_port; }
    std::string BaseUrl() const; // ftp://127.0.0.1:PORT and the folder's path on the server
    std::string Log() const;     // what the server wrote, for failure messages

protected:
    std::string m_work;
    std::string m_prefix; // what is before the served folder's paths on the server
    int m_port = 0;
    ServerProcess m_process;
};

// vsftpd serving a folder to anonymous users (tests/support/vsftpd.conf.in), in the foreground,
// with the given greeting (several lines make a multi-line reply). It runs as the user who starts
// it, so it cannot confine a session to the folder: paths on it are the system's, and BaseUrl
// ends with the folder's path. Start() is false when vsftpd cannot be started.
class VsftpdServer : public FtpServerBase {
public:
    VsftpdServer() : FtpServerBase("quarn-vsftpd") {}
    bool Start(const std::string& rootDir, const std::string& greeting);
};

// pyftpdlib (tests/support/pyftpserver.py) serving a folder to one user with a password, and
// read-only to anonymous users. Start() is false when Python or pyftpdlib is missing.
class PyFtpServer : public FtpServerBase {
public:
    PyFtpServer() : FtpServerBase("quarn-pyftpd") {}
    bool Start(const std::string& rootDir, const std::string& user, const std::string& password);
};

} // namespace quarntest
