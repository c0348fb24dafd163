// Proxy detection: the HTTP proxy the user's browser settings name, read from the store, with
// this platform's own convention (the http_proxy environment variable) behind them.
#pragma once

#include "platform/cstring.h"

// Registry sources of the detection, under HKEY_CURRENT_USER (the .htm open command under
// HKEY_CLASSES_ROOT, which is empty on this platform, chooses between them).
extern const char* const PROXY_KEY_SYSTEM;    // values ProxyEnable (number), ProxyServer (text)
extern const char* const PROXY_KEY_NAVIGATOR; // values HTTP_Proxy (text), HTTP_Port (number)

struct CProxyFound {
    bool useProxy = false;
    CString server;
    int port = 80;
};

// Mode 0 chooses by the default browser's open command (mode 2 when it names "netscape", else
// mode 1); mode 1 reads the system settings, mode 2 the other browser's. When the chosen source
// names no server, a server in the http_proxy environment variable ("http://host:port/", with
// or without the scheme and any "user:password@") is taken and turned on. An empty server always
// leaves the proxy off.
CProxyFound DetectProxySettings(int mode);

// CConnectionManager::DetectProxy (declared in core/connmgr.h) puts the result into the manager's
// m_useProxy, m_proxyServer and m_proxyPort, leaving its proxy account and password alone.

// The proxy named by an http_proxy text; false (result untouched) when it names no server or
// another scheme than http.
bool ParseProxyEnvironment(const char* text, CProxyFound& result);
