// The templates of the program's own small windows: About, Technical Support, Free Space Limit,
// Proxy Server, Connections and Connecting, with their control ids.
#pragma once

#include <cstdint>

#include "platform/gui/resource.h"

enum : uint32_t {
    IDD_ABOUTBOX = 100,
    IDD_CONNECTIONS = 144,
    IDD_FREE_SPACE = 150,
    IDD_CONNECTING = 152,
    IDD_TECH_SUPPORT = 201,
    IDD_PROXY = 202,

    // Proxy Server
    IDC_PROXY_AUTOCONFIGURE = 3,
    IDC_PROXY_USE = 1080,
    IDC_PROXY_ADDRESS = 1081,
    IDC_PROXY_PORT = 1082,
    IDC_PROXY_ACCOUNT = 1083,
    IDC_PROXY_PASSWORD = 1084,

    // Technical Support
    IDC_SUPPORT_WEB = 1078,
    IDC_SUPPORT_VERSION = 1083,
    IDC_SUPPORT_SYSTEM = 1084, // this system's facts, for a support request
    IDC_SUPPORT_MAIL = 1135,

    // Free Space Limit
    IDC_FREE_SPACE_MB = 1134,

    // Connecting
    IDC_CONNECTING_STATUS = 1012,

    // Connections
    IDC_DIAL_ACCOUNT = 1007,
    IDC_DIAL_PASSWORD = 1008,
    IDC_DIAL_NEVER = 1132, // the disconnect group: never, when a project ends, at exit
    IDC_DIAL_AT_PROJECT_END = 1090,
    IDC_DIAL_AT_EXIT = 1091,
    IDC_DIAL_ENTRY = 1153,
    IDC_DIAL_HANG_UP_OTHERS = 1155,
    IDC_DIAL_NUMBER = 1156,
    IDC_DIAL_RETRIES = 1157,
    IDC_DIAL_DEFAULT = 1159, // the connection group: the default one, this entry
    IDC_DIAL_RECONNECT = 1160,
    IDC_DIAL_THIS_ENTRY = 1161,
    IDC_DIAL_CONFIRM = 1181,
};

// The maker's support page and address, shown by Technical Support.
extern const char QUARN_SUPPORT_WEB[];
extern const char QUARN_SUPPORT_MAIL[];

// Puts the templates into the program's table.
void AddDialogResources(CResourceTable& table);
