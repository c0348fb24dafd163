/*
 * Passes each network call of a run straight to theConnectionManager and keeps no state of its
 * own, so all objects of the class act on the same connections.
 */
#include "project/runnet.h"

#include "core/net/connmgr.h"

bool CConnectionRunNet::Start(const CRunRequest& request)
{
    return theConnectionManager.StartConnection(request);
}

int CConnectionRunNet::CountActive(bool countLargeTwice)
{
    return theConnectionManager.CountActive(countLargeTwice);
}

bool CConnectionRunNet::IsHostBusy(const char* host)
{
    return theConnectionManager.IsHostBusy(host);
}

bool CConnectionRunNet::HasSentRequest()
{
    return theConnectionManager.m_requestSent.load();
}

void CConnectionRunNet::StopAll()
{
    theConnectionManager.StopAll();
}

void CConnectionRunNet::Reset()
{
    theConnectionManager.Reset();
}

int CConnectionRunNet::CheckTimeouts(CTime now, int limitSeconds, bool close)
{
    return theConnectionManager.CheckTimeouts(now, limitSeconds, close);
}

bool CConnectionRunNet::CloseSlot(int slot)
{
    return theConnectionManager.CloseSlot(slot);
}

CRunNet& TheConnectionRunNet()
{
    // Built on the first call and kept until the program ends; callers share it and must not
    // delete it.
    static CConnectionRunNet net;
    return net;
}
