// Real servers for the network tests: each is started by the test itself on a free port of
// 127.0.0.1, from a configuration kept in the repository, and stopped by its own process id.
#pragma once

#include <string>
#include <vector>

namespace quarntest
{

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();

// A listening socket on a free port of 127.0.0.1 (close-on-exec), its port in port; -1 when
// none can be had.
int ListenOnLoopback(int backlog, int& port);

// True once something accepts connections on 127.0.0.1:port, polling for at most timeoutMs.
bool WaitForPort(int port, int timeoutMs);

// Finds a program on the usual system paths (also /usr/sbin); empty when it is not installed.
std::string FindProgram(const std::string& name);

// A child process started with an argument vector (no shell). The destructor stops it (TERM,
// then KILL after a second) and reaps it.
class ServerProcess
{
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts argv[0] (a full path) with its output going to logPath; false when it cannot start.
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);
    void Stop();
    bool Running() const { return m_pid > 0; }
    int Pid() const { return m_pid; }

private:
    int m_pid = -1;
};

// Replaces every "@NAME@" in text by its value.
std::string Substitute(std::string text, const std::vector<std::pair<std::string, std::string>>& values);

// nginx serving a folder on a free port, with a configuration template from
// tests/support/nginx.conf.in. extraServerConfig is put inside its server block (locations of a
// test). Start() returns false (and the test should fail) when nginx cannot be started.
class NginxServer
{
public:
    NginxServer();
    ~NginxServer();
    bool Start(const std::string& rootDir, const std::string& extraServerConfig = std::string());
    int Port() const { return m_port; }
    std::string BaseUrl() const; // http://127.0.0.1:PORT
    const std::string& WorkDir() const { return m_work; }
    std::string Log() const; // the error log, for failure messages

private:
    std::string m_work;
    int m_port = 0;
    ServerProcess m_process;
};

} // namespace quarntest
