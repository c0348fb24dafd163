// squid as an HTTP proxy for the network tests, on a free port of 127.0.0.1, from
// tests/support/squid.conf.in, stopped by its own process id.
#pragma once

#include <string>

#include "tests/support/workdirserver.h"

namespace quarntest
{

class SquidServer : public WorkDirServer
{
public:
    SquidServer() : WorkDirServer("quarn-squid") {}
    ~SquidServer();
    // ftpPassword: what squid sends as the anonymous FTP password. False when squid is missing or
    // does not come up.
    bool Start(const std::string& ftpPassword);
    std::string Log() const;

private:
    void RemoveSegments();

    // squid names its shared memory segments after the service name: one of our own per instance,
    // so that instances running at once, or segments a killed one left, never meet.
    std::string m_service;
};

} // namespace quarntest
