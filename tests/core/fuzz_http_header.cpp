// Any bytes as the start of a server's reply: the header is split off and read the same way
// whether the bytes arrive at once or in two reads split anywhere, header and body together are the bytes
// received, and the header's values are read without reading past them.
#include "core/net/connection.h"
#include "core/net/connmgr.h"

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

struct Parsed {
    bool done = false;
    std::string header, body;
    unsigned status = 0, contentLength = 0;
    bool noHeader = false;
    bool operator==(const Parsed& o) const
    {
        // The content type is left out: a sniffed page type depends on how much of the body had
        // arrived with the header, by design.
        return done == o.done && header == o.header && body == o.body && status == o.status &&
               contentLength == o.contentLength && noHeader == o.noHeader;
    }
};

std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

// Feeds the bytes as Receive does: appended to the body, the header parsed after each read
// until it has been handled.
Parsed Parse(const uint8_t* data, size_t size, size_t split)
{
    static const CUrl url("http://127.0.0.1/dir/page.html", theDefaultUrl, false);
    CConnectionRequest request;
    request.url = url;
    request.slot = 0;
    CConnection conn(request, CProxySettings(), &theConnectionManager);
    conn.CreateSockets();
    Parsed p;
    const size_t pieces[2][2] = {{0, split}, {split, size}};
    for (const auto& piece : pieces) {
        if (piece[1] <= piece[0])
            continue;
        conn.m_body.AppendBytes(data + piece[0], static_cast<int>(piece[1] - piece[0]));
        if (!p.done)
            p.done = conn.ParseResponseHeader();
    }
    p.header = Text(conn.m_header);
    p.body = Text(conn.m_body);
    p.status = conn.m_status;
    p.contentLength = conn.m_contentLength.load();
    p.noHeader = conn.m_noHeader != 0;
    conn.CheckHtml();
    conn.IsXml();
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 20000)
        return 0;
    const size_t choice = static_cast<size_t>(data[0]) * 256 + data[1];
    data += 2;
    size -= 2;
    const size_t split = choice % size;
    Parsed whole = Parse(data, size, size);
    Parsed parts = Parse(data, size, split);
    Check(whole == parts);
    Check(whole.header + whole.body == std::string(reinterpret_cast<const char*>(data), size));
    Check(whole.header.size() <= 8192);
    return 0;
}
