// What a run needs of the network: one request value, and the few questions the run asks about the
// requests under way. CConnectionRunNet puts it on theConnectionManager; tests put a scripted
// network in its place, so a whole run can be driven without sockets.
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"
#include "core/net/connrequest.h"
#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/message.h"
#include "platform/types.h"

// One request of a run: the connection's request value.
typedef CConnectionRequest CRunRequest;

class CRunNet
{
public:
    virtual ~CRunNet() = default;
    // Starts the request on a worker that reports to request.owner; false when it cannot start
    // (nothing will be reported then).
    virtual bool Start(const CRunRequest& request) = 0;
    // Requests under way, less robots files and probes; large transfers twice when asked.
    virtual int CountActive(bool countLargeTwice) = 0;
    virtual bool IsHostBusy(const char* host) = 0;
    // Some request of this run has got as far as sending.
    virtual bool HasSentRequest() = 0;
    virtual void StopAll() = 0;
    // Stops everything and clears the run's shared flags.
    virtual void Reset() = 0;
    virtual int CheckTimeouts(CTime now, int limitSeconds, bool close) = 0;
    virtual bool CloseSlot(int slot) = 0;
};

// theConnectionManager as the run sees it.
class CConnectionRunNet : public CRunNet
{
public:
    bool Start(const CRunRequest& request) override;
    int CountActive(bool countLargeTwice) override;
    bool IsHostBusy(const char* host) override;
    bool HasSentRequest() override;
    void StopAll() override;
    void Reset() override;
    int CheckTimeouts(CTime now, int limitSeconds, bool close) override;
    bool CloseSlot(int slot) override;
};

// The process's connection manager face; the document uses it unless told otherwise.
CRunNet& TheConnectionRunNet();
