// Dial-up networking as the run uses it: whether the service exists, whether an entry is
// connected, and hanging up. This platform has no dial-up service, so by default every call gives
// its neutral answer and the run takes the path for a system without one; a test may install a
// service of its own to drive the run's dialling decisions.
#pragma once

#include "platform/types.h"

class CDialupService
{
public:
    virtual ~CDialupService() = default;
    virtual bool IsConnected(const char* entry) = 0;
    virtual bool HangUp(const char* entry) = 0;
    virtual bool HangUpAll() = 0;
};

// Set only while a service is installed.
extern BYTE g_bDialerAvailable;

// Installs a service (null: none); the caller keeps it alive while installed.
void SetDialupService(CDialupService* service);

// False when no service is installed.
bool DialerIsConnectedByName(const char* entry);
bool DialerHangUpByName(const char* entry);
bool DialerHangUpAll();
