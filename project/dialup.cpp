#include "project/dialup.h"

BYTE g_bDialerAvailable = 0;

namespace
{
CDialupService* g_service = nullptr;
}

void SetDialupService(CDialupService* service)
{
    g_service = service;
    g_bDialerAvailable = service ? 1 : 0;
}

bool DialerIsConnectedByName(const char* entry)
{
    return g_service && g_service->IsConnected(entry ? entry : "");
}

bool DialerHangUpByName(const char* entry)
{
    return g_service && g_service->HangUp(entry ? entry : "");
}

bool DialerHangUpAll()
{
    return g_service && g_service->HangUpAll();
}
