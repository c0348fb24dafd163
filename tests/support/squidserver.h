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
    // ftpPassword: what squid sends as the anonymous FTP password. False when squid is missing or
    // does not come up.
    bool Start(const std::string& ftpPassword);
    std::string Log() const;
};

} // namespace quarntest
