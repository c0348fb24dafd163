// Robots exclusion files: a server's file reduced to the path prefixes this program must not
// retrieve from that server.
#pragma once

class CBuf;

// Replaces the body of a robots exclusion file by its disallowed path prefixes, each followed by
// a line feed, in the order found. Only the records whose User-agent line holds '*' or the
// program's product word (any case) count; CR LF, LF and CR line ends read alike. An empty
// Disallow value gives an empty line, which excludes nothing.
void ParseRobotsTxt(CBuf& body);
