// A server process of the network tests with a work folder of its own (configuration, logs),
// made under /tmp and removed with everything in it when the server goes.
#pragma once

#include <string>

#include "tests/support/servers.h"

namespace quarntest
{

// True once process pid listens on the TCP port itself; false as soon as it has ended, or after
// waitMs. A port that merely accepts connections is not enough: FreePort's port is free only
// until someone binds it, and when another program's listener got it first, the server fails to
// bind and exits while the port still answers.
bool WaitUntilListening(int pid, int port, int waitMs);

class WorkDirServer
{
public:
    explicit WorkDirServer(const char* prefix);
    ~WorkDirServer();
    WorkDirServer(const WorkDirServer&) = delete;
    WorkDirServer& operator=(const WorkDirServer&) = delete;
    int Port() const { return m_port; }

protected:
    // Runs argv on a free port (makeArgs fills argv for that port; false gives up), trying again
    // when the port was taken in between; true once the started process itself listens on it.
    template <class MakeArgs> bool StartOnFreePort(int waitMs, MakeArgs makeArgs)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreePort();
            std::vector<std::string> argv;
            if (m_port == 0 || !makeArgs(m_port, argv) || !m_process.Start(argv, m_work + "/run.log"))
                return false;
            if (WaitUntilListening(m_process.Pid(), m_port, waitMs))
                return true;
            m_process.Stop();
        }
        return false;
    }

    std::string m_work;
    int m_port = 0;
    ServerProcess m_process;
};

} // namespace quarntest
