#include "core/net/robots.h"

#include <cstring>

#include "core/base/buf.h"

namespace
{

// A record applies to every robot ('*') or to this program by its product word.
bool AgentApplies(const CBuf& line)
{
    return line.FindChar('*') >= 0 || line.FindNoCase("tarnwick") >= 0;
}

// The Disallow value: cut at '#', blanks trimmed, control bytes and DEL dropped.
void AppendPrefix(CBuf& out, const char* value, int length)
{
    const char* hash = static_cast<const char*>(memchr(value, '#', length));
    const char* end = hash ? hash : value + length;
    CBuf prefix;
    for (const char* p = value; p < end; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b >= 0x20 && b != 0x7F)
            prefix.AppendBytes(p, 1);
    }
    prefix.TrimLeft(" ");
    prefix.TrimRight(" ");
    out.AppendBuf(prefix);
    out.AppendBytes("\n", 1);
}

} // namespace

void ParseRobotsTxt(CBuf& body)
{
    CBuf out;
    bool applies = false;
    const char* data = body.GetData();
    const int length = body.GetLength();
    int start = 0;
    // Lines end at CR, LF or NUL, so every kind of line end gives the same lines.
    while (start < length) {
        int end = start;
        while (end < length && data[end] != '\r' && data[end] != '\n' && data[end] != '\0')
            ++end;
        if (end > start) {
            const CBuf line(data + start, end - start);
            if (line.StartsWithNoCase("user-agent:") || line.StartsWithNoCase("user agent:"))
                applies = AgentApplies(line);
            else if (applies && line.StartsWithNoCase("disallow:"))
                AppendPrefix(out, line.GetData() + 9, line.GetLength() - 9);
        }
        start = end + 1;
    }
    body.Attach(out);
    body.GetText();
}
