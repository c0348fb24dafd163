#include "tests/support/workdirserver.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quarntest
{

WorkDirServer::WorkDirServer(const char* prefix)
{
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (mkdtemp(name.data()))
        m_work = name.data();
}

WorkDirServer::~WorkDirServer()
{
    m_process.Stop();
    if (!m_work.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_work, ec);
    }
}

} // namespace quarntest
