// A dial-up service for tests: a phone book, open connections, and dials that connect, fail,
// are refused or hang on demand, with their progress posted to the dialling window as the real
// service would send it. Lines drop and hang-ups linger when a test says so.
#pragma once

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project/dialup.h"

namespace quarntest
{

class FakeDialup : public CDialupService
{
public:
    enum Outcome {
        CONNECT, // progress through to connected
        FAIL,    // progress, then an error: the line did not answer
        REFUSE,  // the dial call itself fails
        HANG,    // progress stops after dialling: only Cancel ends it
    };
    struct Connection {
        HRASCONN handle;
        std::string entry;
        DWORD state;
        bool lingers; // a hang-up leaves it in place
    };
    struct Dialled {
        std::string entry, user, password, number;
        HWND notify;
        std::chrono::steady_clock::time_point when;
    };

    static constexpr DWORD ERROR_NO_ANSWER = 678;

    std::vector<std::string> entries;
    // Stored user name and password of an entry.
    std::map<std::string, std::pair<std::string, std::string>> stored;
    std::vector<Connection> connections;
    // What each dial does, in turn; CONNECT once they are used up.
    std::deque<Outcome> outcomes;
    // After a failure, also a stale "connected" for the attempt that was hung up.
    bool staleConnectedAfterFailure = false;
    // Hang-ups leave their connection in place (the waiter gives up).
    bool hangUpsLinger = false;
    // Called after every dial with the window that dialled (tests press Cancel from here).
    std::function<void(HWND)> onDial;

    std::vector<Dialled> dials;
    std::vector<std::string> hungUp;   // entries, in order
    std::vector<DWORD> entryCallBytes; // the buffer size of each EnumEntries call
    int statusQueries = 0;
    int refusedSizes = 0; // calls with a record whose size field was wrong

    void AddConnected(const std::string& entry)
    {
        connections.push_back({++m_lastHandle, entry, RASCS_Connected, false});
    }
    // The line of the entry drops: its connection is still listed, but no longer connected.
    void Drop(const std::string& entry)
    {
        for (Connection& c : connections)
            if (c.entry == entry)
                c.state = RASCS_Disconnected;
    }
    bool IsUp(const std::string& entry) const
    {
        for (const Connection& c : connections)
            if (c.entry == entry && c.state == RASCS_Connected)
                return true;
        return false;
    }

    DWORD EnumEntries(RASENTRYNAMEA* records, DWORD* bytes, DWORD* count) override
    {
        entryCallBytes.push_back(*bytes);
        const DWORD held = *bytes / sizeof(RASENTRYNAMEA);
        for (DWORD i = 0; i < held; ++i)
            if (records[i].size != sizeof(RASENTRYNAMEA)) {
                ++refusedSizes;
                return 632;
            }
        *count = static_cast<DWORD>(entries.size());
        *bytes = static_cast<DWORD>(entries.size() * sizeof(RASENTRYNAMEA));
        if (held < entries.size())
            return DIAL_ERROR_BUFFER_TOO_SMALL;
        for (size_t i = 0; i < entries.size(); ++i)
            Copy(records[i].entryName, sizeof records[i].entryName, entries[i]);
        return DIAL_OK;
    }
    DWORD EnumConnections(RASCONNA* records, DWORD* bytes, DWORD* count) override
    {
        const DWORD held = *bytes / sizeof(RASCONNA);
        for (DWORD i = 0; i < held; ++i)
            if (records[i].size != sizeof(RASCONNA)) {
                ++refusedSizes;
                return 632;
            }
        *count = static_cast<DWORD>(connections.size());
        *bytes = static_cast<DWORD>(connections.size() * sizeof(RASCONNA));
        if (held < connections.size())
            return DIAL_ERROR_BUFFER_TOO_SMALL;
        for (size_t i = 0; i < connections.size(); ++i) {
            records[i].handle = connections[i].handle;
            Copy(records[i].entryName, sizeof records[i].entryName, connections[i].entry);
        }
        return DIAL_OK;
    }
    DWORD GetConnectStatus(HRASCONN handle, RASCONNSTATUSA* status) override
    {
        ++statusQueries;
        if (status->size != sizeof(RASCONNSTATUSA)) {
            ++refusedSizes;
            return 632;
        }
        for (const Connection& c : connections)
            if (c.handle == handle) {
                status->state = c.state;
                return DIAL_OK;
            }
        return DIAL_ERROR_INVALID_HANDLE;
    }
    DWORD HangUp(HRASCONN handle) override
    {
        for (size_t i = 0; i < connections.size(); ++i)
            if (connections[i].handle == handle) {
                hungUp.push_back(connections[i].entry);
                if (!hangUpsLinger && !connections[i].lingers)
                    connections.erase(connections.begin() + static_cast<long>(i));
                return DIAL_OK;
            }
        return DIAL_ERROR_INVALID_HANDLE;
    }
    DWORD Dial(const RASDIALPARAMSA* params, HWND notify, HRASCONN* handle) override
    {
        if (params->size != sizeof(RASDIALPARAMSA)) {
            ++refusedSizes;
            return 632;
        }
        dials.push_back({params->entryName, params->userName, params->password, params->phoneNumber, notify,
                         std::chrono::steady_clock::now()});
        Outcome outcome = CONNECT;
        if (!outcomes.empty()) {
            outcome = outcomes.front();
            outcomes.pop_front();
        }
        if (outcome == REFUSE)
            return 623;
        const std::string entry = params->entryName;
        *handle = ++m_lastHandle;
        connections.push_back({*handle, entry, RASCS_OpenPort, false});
        Post(notify, RASCS_OpenPort, 0);
        Post(notify, RASCS_ConnectDevice, 0);
        if (outcome == CONNECT) {
            Post(notify, RASCS_Authenticate, 0);
            Post(notify, RASCS_AuthNotify, 0);
            Post(notify, RASCS_AuthNotify, 0);
            Post(notify, RASCS_LogonNetwork, 0);
            connections.back().state = RASCS_Connected;
            Post(notify, RASCS_Connected, 0);
        } else if (outcome == FAIL) {
            Post(notify, RASCS_ConnectDevice, ERROR_NO_ANSWER);
            if (staleConnectedAfterFailure)
                Post(notify, RASCS_Connected, 0);
        }
        if (onDial)
            onDial(notify);
        return DIAL_OK;
    }
    DWORD GetErrorString(DWORD error, char* text, DWORD bytes) override
    {
        Copy(text, bytes, "error " + std::to_string(error));
        return DIAL_OK;
    }
    DWORD GetEntryDialParams(RASDIALPARAMSA* params, BOOL* hasPassword) override
    {
        auto it = stored.find(params->entryName);
        if (it == stored.end())
            return 623;
        Copy(params->userName, sizeof params->userName, it->second.first);
        Copy(params->password, sizeof params->password, it->second.second);
        *hasPassword = it->second.second.empty() ? FALSE : TRUE;
        return DIAL_OK;
    }

private:
    static void Copy(char* field, size_t bytes, const std::string& text)
    {
        const size_t n = text.size() < bytes - 1 ? text.size() : bytes - 1;
        std::memcpy(field, text.data(), n);
        field[n] = '\0';
    }
    static void Post(HWND notify, DWORD state, DWORD error)
    {
        PostMessage(notify, WM_RASDIALEVENT, state, static_cast<LPARAM>(error));
    }
    HRASCONN m_lastHandle = 100;
};

// Loads the fake as the system's dial-up service for a scope; none again afterwards.
class ScopedDialup
{
public:
    explicit ScopedDialup(CDialupService* service)
    {
        SetDialupLibrary(service);
        DialerLoad();
    }
    ~ScopedDialup()
    {
        SetDialupLibrary(nullptr);
        DialerLoad();
    }
    ScopedDialup(const ScopedDialup&) = delete;
    ScopedDialup& operator=(const ScopedDialup&) = delete;
};

} // namespace quarntest
