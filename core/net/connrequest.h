// What a connection is given when it starts: the request value that the run loop fills for
// CConnectionManager::StartConnection, and the proxy settings that the manager copies into the
// connection at that moment. A worker reads only its own connection, never the manager's proxy
// fields, which the user interface thread may rewrite at any time (the Proxy dialog during a run).
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"
#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/message.h"
#include "platform/types.h"

// One request. Texts left empty, dates of 0 and sizes of 0 mean none.
struct CConnectionRequest {
    CUrl url;             // the address to request
    DWORD serverAddr = 0; // the server's IPv4 address (network order) when already known, else 0
    HWND ownerWnd = 0;    // receives the worker messages (the main frame); 0 = none
    int slot = -1;        // -1 = the smallest free slot
    int tag = 0;          // the address record's index; -1 a robots file, -2 and -3 the connectivity probes
    bool htmlOnly = false;
    CString referer;
    CString userAgent;
    CTime modifiedSince; // date of the copy already stored
    DWORD minSize = 0;
    DWORD maxSize = 0;
    CString account; // the server's Basic authorization; empty account = none
    CString password;
    int probeX = 0; // the two numbers of an image-map probe, carried for the result processing
    int probeY = 0;
    CTime notBefore; // lower and upper date bounds
    CTime notAfter;
    bool post = false;
    CBuf postBody;
    CBuf extraHeaders;     // extra request header lines
    CBuf spillFolder;      // folder for a temporary file; empty = the body always stays in memory
    DWORD memoryLimit = 0; // body bytes kept in memory before spilling; 0 = no limit
};

// The manager's proxy fields as one connection saw them when it started.
struct CProxySettings {
    bool useProxy = false;
    CString server; // name or dotted address
    int port = 80;
    CString account; // Proxy-Authorization; empty = none
    CString password;
};
