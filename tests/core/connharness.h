// Test harness for connections: a recording owner window on the test's main thread, which runs
// the event loop while it waits, and a request record with the defaults of a plain GET.
#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/net/connection.h"
#include "core/net/connmgr.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "tests/support/nothreads.h"

namespace quarntest
{

inline long MsSince(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Runs an event loop until done() holds or the time is up; true when done() held.
inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QEventLoop loop;
    QTimer check;
    auto start = std::chrono::steady_clock::now();
    QObject::connect(&check, &QTimer::timeout, [&]() {
        if (done() || MsSince(start) > timeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!done())
        loop.exec();
    return done();
}

// Wake events alive in the process. Every CConnection holds one from construction to deletion, so
// once the workers are gone an unchanged count shows that each connection started was deleted.
inline int CountWakeEvents()
{
    return CWakeEvent::GetLiveCount();
}

// Stops every connection and puts the manager's run flags and proxy fields back as constructed.
inline void ResetManager()
{
    theConnectionManager.Reset();
    theConnectionManager.m_useProxy = 0;
    theConnectionManager.m_proxyServer = "";
    theConnectionManager.m_proxyPort = 80;
    theConnectionManager.m_proxyAccount = "";
    theConnectionManager.m_proxyPassword = "";
}

// What a connection held when its WM_CONN_DONE was handled.
struct DoneRecord {
    CConnection* conn = nullptr;
    WORD status = 0;
    std::string body, header, contentType, spillPath, redirect, dateText;
    DWORD contentLength = 0, received = 0, serverAddr = 0;
    int capacity = 0; // of the body buffer
    BYTE noHeader = 0;
    CTime lastModified;
    int tag = 0;
    WORD port = 0;
};

struct Event {
    UINT msg;
    LPARAM lParam;
    CConnection* conn;
};

// Checks the messages of a request connected to 127.0.0.1 by name, in order: CONNECTING,
// SERVER_ADDR, REQUESTING, RECEIVING, any number of PROGRESS, DONE, IDLE. Returns how many
// PROGRESS states came, or -1 (with a failure) when the sequence does not hold.
inline int CheckConnectByNameSequence(const std::vector<Event>& ev)
{
    if (ev.size() < 6) {
        ADD_FAILURE() << "only " << ev.size() << " messages";
        return -1;
    }
    EXPECT_EQ(ev[0].msg, WM_CONN_STATE);
    EXPECT_EQ(ev[0].lParam, CONN_CONNECTING);
    EXPECT_EQ(ev[1].msg, WM_CONN_SERVER_ADDR);
    EXPECT_EQ(static_cast<DWORD>(ev[1].lParam), MakeIPv4(127, 0, 0, 1));
    EXPECT_EQ(ev[2].lParam, CONN_REQUESTING);
    EXPECT_EQ(ev[3].lParam, CONN_RECEIVING);
    size_t i = 4;
    while (i < ev.size() && ev[i].msg == WM_CONN_STATE && ev[i].lParam == CONN_PROGRESS)
        ++i;
    if (ev.size() != i + 2) {
        ADD_FAILURE() << ev.size() - i << " messages after the progress states, not DONE and IDLE";
        return -1;
    }
    EXPECT_EQ(ev[i].msg, WM_CONN_DONE);
    EXPECT_EQ(ev[i + 1].msg, WM_CONN_STATE);
    EXPECT_EQ(ev[i + 1].lParam, CONN_IDLE);
    return static_cast<int>(i - 4);
}

inline std::string Text(const CBuf& b)
{
    return std::string(b.GetData() ? b.GetData() : "", static_cast<size_t>(b.GetLength()));
}

class Recorder
{
public:
    Recorder()
    {
        m_hwnd = CreateMessageTarget([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            auto* conn = reinterpret_cast<CConnection*>(w);
            if (msg != WM_CONN_STATE && msg != WM_CONN_SERVER_ADDR && msg != WM_CONN_DONE)
                return 0;
            events.push_back({msg, l, conn});
            if (msg == WM_CONN_DONE) {
                DoneRecord d;
                d.conn = conn;
                d.status = conn->m_status;
                d.body = Text(conn->m_body);
                d.header = Text(conn->m_header);
                d.contentType = Text(conn->m_contentType);
                d.spillPath = Text(conn->m_spillPath);
                d.redirect = conn->m_redirect.GetScheme() ? Text(conn->m_redirect.GetText()) : std::string();
                d.dateText = Text(conn->m_dateText);
                d.contentLength = conn->m_contentLength.load();
                d.received = conn->m_received;
                d.capacity = conn->m_body.GetCapacity();
                d.serverAddr = conn->m_serverAddr;
                d.noHeader = conn->m_noHeader;
                d.lastModified = conn->m_lastModified;
                d.tag = conn->m_tag;
                d.port = conn->m_url.GetPort();
                done.push_back(d);
            }
            if (onMessage)
                onMessage(msg, conn, l);
            return 1;
        });
    }
    ~Recorder()
    {
        if (m_hwnd)
            DestroyMessageTarget(m_hwnd);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    HWND hwnd() const { return m_hwnd; }

    // Waits until n connections have reported their end and every worker has gone.
    bool WaitDone(size_t n, int timeoutMs = 10000)
    {
        return RunLoopUntil(
            [&] { return done.size() >= n && theConnectionManager.GetCount() == 0 && GetWorkerThreadCount() == 0; },
            timeoutMs);
    }

    // The messages one connection received, in order.
    std::vector<Event> EventsOf(CConnection* conn) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.conn == conn)
                out.push_back(e);
        return out;
    }

    std::vector<Event> events;
    std::vector<DoneRecord> done;
    std::function<void(UINT, CConnection*, LPARAM)> onMessage;

private:
    HWND m_hwnd = 0;
};

// The fields of a request value, as plain texts, with the defaults of a plain GET.
struct Request {
    std::string url;
    // When set, the address as these parts, unparsed (for bytes that a parse would clean away).
    std::optional<CUrl> parts;
    DWORD serverAddr = 0;
    HWND owner = 0;
    int slot = -1;
    int tag = 0;
    bool htmlOnly = false;
    std::string referer, userAgent;
    CTime modifiedSince;
    DWORD minSize = 0, maxSize = 0;
    std::string account, password;
    int probeX = 0, probeY = 0;
    CTime notBefore, notAfter;
    bool post = false;
    std::string postBody;
    std::string extraHeaders;
    std::string spillFolder;
    DWORD memoryLimit = 0;
};

// The request value of these fields.
inline CConnectionRequest MakeRequest(const Request& r)
{
    CConnectionRequest q;
    q.url = r.parts ? *r.parts : CUrl(r.url.c_str(), theDefaultUrl, false);
    q.serverAddr = r.serverAddr;
    q.ownerWnd = r.owner;
    q.slot = r.slot;
    q.tag = r.tag;
    q.htmlOnly = r.htmlOnly;
    q.referer = r.referer.c_str();
    q.userAgent = r.userAgent.c_str();
    q.modifiedSince = r.modifiedSince;
    q.minSize = r.minSize;
    q.maxSize = r.maxSize;
    q.account = r.account.c_str();
    q.password = r.password.c_str();
    q.probeX = r.probeX;
    q.probeY = r.probeY;
    q.notBefore = r.notBefore;
    q.notAfter = r.notAfter;
    q.post = r.post;
    q.postBody = CBuf(r.postBody.data(), static_cast<int>(r.postBody.size()));
    q.extraHeaders = CBuf(r.extraHeaders.data(), static_cast<int>(r.extraHeaders.size()));
    q.spillFolder = CBuf(r.spillFolder.data(), static_cast<int>(r.spillFolder.size()));
    q.memoryLimit = r.memoryLimit;
    return q;
}

inline bool StartRequest(const Request& r, CConnectionManager& manager = theConnectionManager)
{
    return manager.StartConnection(MakeRequest(r));
}

// Runs one request to its end with a recorder as owner; the record of its WM_CONN_DONE.
inline DoneRecord Fetch(Request r, Recorder& rec, int timeoutMs = 10000)
{
    r.owner = rec.hwnd();
    size_t before = rec.done.size();
    if (!StartRequest(r) || !rec.WaitDone(before + 1, timeoutMs) || rec.done.size() <= before)
        return DoneRecord{};
    return rec.done.back();
}

} // namespace quarntest
