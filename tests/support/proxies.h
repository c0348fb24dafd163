// An HTTP proxy for the network tests: tinyproxy on a free port of 127.0.0.1, from the
// configuration template tests/support/tinyproxy.conf.in, stopped by its own process id.
#pragma once

#include <string>

#include "tests/support/servers.h"

namespace quarntest
{

class TinyproxyServer
{
public:
    TinyproxyServer();
    ~TinyproxyServer();
    TinyproxyServer(const TinyproxyServer&) = delete;
    TinyproxyServer& operator=(const TinyproxyServer&) = delete;

    // With a user, the proxy asks for Basic credentials (407 without them). False when tinyproxy
    // cannot be started.
    bool Start(const std::string& user = std::string(), const std::string& password = std::string());
    int Port() const { return m_port; }
    std::string Log() const;

private:
    std::string m_work;
    int m_port = 0;
    ServerProcess m_process;
};

} // namespace quarntest
