// Any bytes as an FTP server's reply, and as an ftp address whose path goes into a command.
// Never crashes or reads past the input; a PASV port is a real port or 0; a path that is
// accepted for a command never carries a line break or a NUL.
#include "core/base/buf.h"
#include "core/base/url.h"
#include "core/net/ftp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    CBuf reply(data, static_cast<int>(size));
    const int code = FtpReplyCode(reply);
    Check(code == -1 || (code >= 0 && code <= 999));
    const bool complete = FtpReplyComplete(reply, code);
    Check(!complete || reply.EndsWith("\r\n"));
    const int port = FtpPasvPort(reply);
    Check(port >= 0 && port <= 65535);

    const std::string text = "ftp://h.test/" + std::string(reinterpret_cast<const char*>(data), size);
    CUrl url(text.c_str(), theDefaultUrl, false);
    CBuf path;
    if (url.GetScheme() == SCHEME_FTP && FtpPathOf(url, path)) {
        for (int i = 0; i < path.GetLength(); ++i)
            Check(path[i] != '\r' && path[i] != '\n' && path[i] != '\0');
    }
    return 0;
}
