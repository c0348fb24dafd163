// nginx serving a folder on 127.0.0.1 for the benchmarks that copy whole sites.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/benchnet.h"

namespace bench
{

// The configuration of nginx serving root on 127.0.0.1:port, its files below work, no access log.
// Four worker processes, each with a listening socket of its own, so that the server is not what
// holds a client of 10 connections back (one worker is: the floor row of bench_project_wholerun,
// plain GETs and nothing else, then takes about as long as a whole copy). Run by root, the workers
// stay root, as the folders the benchmarks make are their own user's alone.
inline std::string NginxConfig(const std::string& work, const std::string& root, int port)
{
    const std::string user = geteuid() == 0 ? "user root;\n" : "";
    return "daemon off;\nmaster_process on;\nworker_processes 4;\n" + user + "pid " + work + "/nginx.pid;\nerror_log " +
           work +
           "/error.log warn;\nevents { worker_connections 256; }\n"
           "http {\n default_type application/octet-stream;\n types { text/html html htm; image/gif gif; "
           "image/jpeg jpg jpeg; }\n access_log off;\n sendfile on;\n keepalive_timeout 0;\n client_body_temp_path " +
           work + "/cb;\n proxy_temp_path " + work + "/px;\n fastcgi_temp_path " + work + "/fc;\n uwsgi_temp_path " +
           work + "/uw;\n scgi_temp_path " + work + "/sc;\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
           " reuseport;\n  root " + root + ";\n }\n}\n";
}

// nginx serving root; stopped with the object.
class Nginx
{
public:
    bool Start(const std::string& work, const std::string& root)
    {
        const std::string nginx = FindProgram("nginx");
        m_port = FreePort();
        const std::string conf = NginxConfig(work, root, m_port);
        std::FILE* f = std::fopen((work + "/nginx.conf").c_str(), "wb");
        if (nginx.empty() || !f)
            return false;
        std::fwrite(conf.data(), 1, conf.size(), f);
        std::fclose(f);
        m_pid = Spawn({nginx, "-p", work, "-c", work + "/nginx.conf", "-e", work + "/error.log"}, work + "/run.log");
        return m_pid > 0 && WaitForPort(m_port);
    }
    ~Nginx()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitExit(m_pid);
        }
    }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace bench
