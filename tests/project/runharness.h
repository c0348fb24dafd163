// Whole runs without windows: a host that records what the run shows and plays the main window
// (posted commands and the restart timer are handled from the message loop, the idle processing
// ticks the run and a 250 ms pulse keeps it going), a clock moved by hand, and a scripted network
// that answers requests from a table without sockets. Used by the run's tests and its benchmark;
// it holds no test assertions.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/connection.h"
#include "platform/message.h"
#include "platform/thread.h"
#include "project/quarndoc.h"
#include "project/runnet.h"
#include "project/runstrings.h"
#include "tests/project/fakedoc.h"

namespace runtest
{

// A clock the test moves on: the real time plus what the test added; its millisecond tick
// follows the real one unless frozen.
struct ManualClock : CRunClock {
    int64_t offset = 0;
    bool realTick = true;
    DWORD tick = 1000;
    bool frozen = false; // the time of day moves only by Advance
    CTime base;
    CTime Now() override { return (frozen ? base : CTime::GetCurrentTime()) + CTimeSpan(offset); }
    void Freeze()
    {
        base = CTime::GetCurrentTime();
        frozen = true;
    }
    DWORD TickMs() override { return realTick ? CRunClock::TickMs() : tick; }
    void Advance(int64_t seconds) { offset += seconds; }
};

// The host: records every message, pane text, question, connection state and command, and hands
// the posted commands back to the document from the message loop, as the main window does.
struct RunHost : docfake::FakeHost {
    CQuarnDoc* doc = nullptr;
    std::vector<RunMessage> finalMessages; // the run messages that the one-per-run guard let through
    bool runMessageShown = false;
    std::vector<std::pair<int, std::string>> panes;
    std::vector<UINT> postedCommands;
    std::vector<std::pair<std::string, int>> timedMessages;
    std::vector<std::string> yesNoQuestions;
    bool answerYes = true;
    int closes = 0;
    int runButtonResets = 0;
    int restartTimerSets = 0, restartTimerKills = 0;
    UINT restartMs = 0;
    bool restartTimerWorks = true;
    int connectionStates = 0;
    int retrievedFiles = 0;
    LONG freeSpaceMB = 0;
    std::string probe1 = "http://127.0.0.1:9/", probe2 = "http://127.0.0.1:9/second";
    CString reportPath;
    CDialupSettings dial;
    bool dialConnects = true, reconnects = true;
    int dials = 0, reconnectCalls = 0;
    HWND frame = 0;

    RunHost()
    {
        frame = CreateMessageTarget([this](UINT msg, WPARAM w, LPARAM) -> LRESULT {
            if (!doc)
                return 0;
            if (msg == WM_COMMAND)
                Dispatch(static_cast<UINT>(w));
            else if (msg == WM_TIMER && w == 2) {
                KillTimer(frame, 2);
                PostMessage(frame, WM_COMMAND, ID_PROJECT_START, 0);
            }
            return 0;
        });
    }
    ~RunHost() override { DestroyMessageTarget(frame); }

    void Dispatch(UINT id)
    {
        switch (id) {
        case ID_PROJECT_START:
            doc->OnProjectStart();
            break;
        case ID_PROJECT_ABORT:
            doc->OnProjectAbort();
            break;
        case ID_PROJECT_STOP:
            doc->OnProjectStop();
            break;
        case ID_PROJECT_PAUSE:
            doc->OnProjectPause();
            break;
        default:
            break;
        }
    }

    void ShowRunMessage(const CString& text, bool counts, bool force, int error) override
    {
        docfake::FakeHost::ShowRunMessage(text, counts, force, error);
        if (runMessageShown)
            return;
        runMessageShown = true;
        finalMessages.push_back({text.GetString(), counts, force, error});
    }
    void ClearRunMessageShown() override { runMessageShown = false; }
    void PostCommand(UINT id) override
    {
        postedCommands.push_back(id);
        PostMessage(frame, WM_COMMAND, id, 0);
    }
    void PostClose() override { ++closes; }
    void ResetRunButtons() override { ++runButtonResets; }
    void SetPaneText(int pane, const CString& text) override { panes.emplace_back(pane, text.GetString()); }
    bool SetRestartTimer(UINT ms) override
    {
        ++restartTimerSets;
        restartMs = ms;
        return restartTimerWorks && SetTimer(frame, 2, ms ? ms : 1) != 0;
    }
    void KillRestartTimer() override
    {
        ++restartTimerKills;
        KillTimer(frame, 2);
    }
    bool AskYesNo(const CString& text) override
    {
        yesNoQuestions.emplace_back(text.GetString());
        return answerYes;
    }
    void ShowTimedMessage(const CString& text, int seconds) override
    {
        timedMessages.emplace_back(text.GetString(), seconds);
    }
    void OnConnectionState(const CConnection&, int) override { ++connectionStates; }
    // A main window whose dial-up operations answer in place of the flags above (null: none).
    CDocHost* dialWindow = nullptr;
    bool ConnectDialup() override
    {
        ++dials;
        return dialWindow ? dialWindow->ConnectDialup() : dialConnects;
    }
    bool Reconnect() override
    {
        ++reconnectCalls;
        return dialWindow ? dialWindow->Reconnect() : reconnects;
    }
    CDialupSettings GetDialupSettings() override { return dialWindow ? dialWindow->GetDialupSettings() : dial; }
    LONG GetFreeSpaceMB() override { return freeSpaceMB; }
    void CountRetrievedFile() override { ++retrievedFiles; }
    CString GetProbeAddress(int which) override { return which == 0 ? probe1.c_str() : probe2.c_str(); }
    CString GetReportPath() override { return reportPath; }
    void SetReportPath(const CString& path) override { reportPath = path; }

    std::string LastPane(int pane) const
    {
        for (auto it = panes.rbegin(); it != panes.rend(); ++it)
            if (it->first == pane)
                return it->second;
        return std::string();
    }
};

// Ticks the run from idle processing, as the application does, with the main window's 250 ms
// pulse; RunUntil turns the loop until the condition holds or the time is up.
class IdleDriver
{
public:
    explicit IdleDriver(CQuarnDoc& doc) : m_doc(doc)
    {
        SetIdleHook([this](LONG count) {
            bool more = PlatformOnIdle(count);
            if (m_doc.IsRunning()) {
                ++ticks;
                m_doc.OnIdleTick();
            }
            return more;
        });
        m_pulse = CreateMessageTarget([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        SetTimer(m_pulse, 1, 250);
    }
    ~IdleDriver()
    {
        SetIdleHook(nullptr);
        DestroyMessageTarget(m_pulse);
    }
    // True when the condition held before the time ran out.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs)
    {
        auto start = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer poll;
        bool ok = false;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (done()) {
                ok = true;
                loop.quit();
            } else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
                loop.quit();
            }
        });
        poll.start(2);
        loop.exec();
        return ok;
    }
    // Runs until the run has ended and nothing it posted is left.
    bool RunToEnd(int timeoutMs = 60000)
    {
        return RunUntil([this]() { return !m_doc.IsRunning(); }, timeoutMs);
    }
    int ticks = 0;

private:
    CQuarnDoc& m_doc;
    HWND m_pulse = 0;
};

// One answer of the scripted network.
struct Answer {
    WORD status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::string header; // the raw header; made from the fields when empty
    std::string location;
    int64_t lastModified = 0;
    bool noLength = false;
    DWORD contentLength = 0; // 0: the body's length
    bool sent = true;        // the request got as far as sending
    DWORD serverAddr = 0;    // reported with WM_CONN_SERVER_ADDR when non-zero
};

// A network of tables: each request is answered from the messages loop by the answer for its
// address (404 when none), through the request's owner target, as a connection's worker would.
class ScriptedNet : public CRunNet
{
public:
    ScriptedNet()
    {
        m_target = CreateMessageTarget([this](UINT, WPARAM, LPARAM) -> LRESULT {
            DeliverOne();
            return 0;
        });
    }
    ~ScriptedNet() override { DestroyMessageTarget(m_target); }

    std::map<std::string, Answer> answers;
    std::function<Answer(const CRunRequest&)> answerFor; // takes precedence when set
    std::vector<CRunRequest> requests;
    bool refuseStarts = false;
    bool hold = false; // requests stay in flight until released
    bool sent = false;

    bool Start(const CRunRequest& request) override
    {
        if (refuseStarts)
            return false;
        requests.push_back(request);
        m_flight.push_back(request);
        if (!hold)
            PostMessage(m_target, WM_USER, 0, 0);
        return true;
    }
    // Answers the oldest request in flight; later ones stay held.
    void ReleaseOne() { PostMessage(m_target, WM_USER, 0, 0); }
    // Answers the oldest request in flight with the tag first (false when none is in flight).
    bool ReleaseTag(int tag)
    {
        for (size_t i = 0; i < m_flight.size(); ++i)
            if (m_flight[i].tag == tag) {
                CRunRequest r = m_flight[i];
                m_flight.erase(m_flight.begin() + static_cast<long>(i));
                m_flight.push_front(r);
                PostMessage(m_target, WM_USER, 0, 0);
                return true;
            }
        return false;
    }
    bool HasInFlight(int tag) const
    {
        for (const CRunRequest& r : m_flight)
            if (r.tag == tag)
                return true;
        return false;
    }
    void Release()
    {
        hold = false;
        for (size_t i = 0; i < m_flight.size(); ++i)
            PostMessage(m_target, WM_USER, 0, 0);
    }
    int CountActive(bool) override
    {
        int n = 0;
        for (const CRunRequest& r : m_flight)
            n += r.tag >= 0 ? 1 : 0;
        return n;
    }
    bool IsHostBusy(const char* host) override
    {
        for (const CRunRequest& r : m_flight)
            if (CBuf(r.url.GetHost()).Equals(host))
                return true;
        return false;
    }
    bool HasSentRequest() override { return sent; }
    void StopAll() override
    {
        m_stopped = true;
        for (size_t i = 0; i < m_flight.size(); ++i)
            PostMessage(m_target, WM_USER, 0, 0);
    }
    void Reset() override
    {
        StopAll();
        sent = false;
        m_stopped = false;
    }
    int CheckTimeouts(CTime, int, bool) override { return 0; }
    bool CloseSlot(int) override { return false; }
    size_t InFlight() const { return m_flight.size(); }
    int CountRequests(const std::string& url) const
    {
        int n = 0;
        for (const CRunRequest& r : requests)
            n += CBuf(r.url.GetText()).Equals(url.c_str()) ? 1 : 0;
        return n;
    }

private:
    void DeliverOne()
    {
        if (m_flight.empty())
            return;
        CRunRequest r = m_flight.front();
        m_flight.pop_front();
        Answer a;
        std::string url = CBuf(r.url.GetText()).GetText();
        if (answerFor) {
            a = answerFor(r);
        } else {
            auto it = answers.find(url);
            if (it != answers.end())
                a = it->second;
            else {
                a.status = 404;
                a.body = "<html>not found</html>";
            }
        }
        CConnection conn(r, CProxySettings(), nullptr);
        if (a.serverAddr) {
            conn.m_serverAddr = a.serverAddr;
            SendMessage(r.ownerWnd, WM_CONN_SERVER_ADDR, reinterpret_cast<WPARAM>(&conn), a.serverAddr);
        }
        if (m_stopped) {
            conn.m_status = RS_ABORTED;
        } else {
            if (a.sent)
                sent = true;
            conn.m_status = a.status;
            if (a.status == 200 && r.modifiedSince.GetTime() && a.lastModified &&
                a.lastModified <= r.modifiedSince.GetTime())
                conn.m_status = 304;
            if (conn.m_status == 304)
                a.body.clear();
            conn.m_body.AppendBytes(a.body.data(), static_cast<int>(a.body.size()));
            conn.m_body.GetText();
            conn.m_received = static_cast<DWORD>(a.body.size());
            conn.m_contentLength =
                a.noLength ? 0 : (a.contentLength ? a.contentLength : static_cast<DWORD>(a.body.size()));
            conn.m_contentType.Assign(a.contentType.c_str());
            std::string header = a.header;
            if (header.empty() && a.status < 800)
                header =
                    "HTTP/1.0 " + std::to_string(conn.m_status) + " X\r\nContent-Type: " + a.contentType + "\r\n\r\n";
            conn.m_header.AppendBytes(header.data(), static_cast<int>(header.size()));
            if (!a.location.empty())
                conn.m_redirect.Parse(a.location.c_str(), r.url, false);
            conn.m_requestTime = CTime::GetCurrentTime();
            conn.m_lastModified = CTime(a.lastModified);
        }
        SendMessage(r.ownerWnd, WM_CONN_DONE, reinterpret_cast<WPARAM>(&conn), 0);
    }

    HWND m_target = 0;
    std::deque<CRunRequest> m_flight;
    bool m_stopped = false;
};

} // namespace runtest
