// One connect operation of the Connecting window: a dial attempt, the service's progress shown as
// it comes, and on a failure a redial 3000 ms later while tries are left, until the entry is
// connected, the tries are used up or the user cancels. The moves between the states are all in
// CDialSession::Handle; the window only shows what it is told and passes on Cancel.
#pragma once

#include "platform/cstring.h"
#include "platform/message.h"
#include "platform/types.h"

// The window of the operation, as the session sees it.
class CDialWindow
{
public:
    virtual ~CDialWindow() = default;
    virtual void SetStatusText(const CString& text) = 0;
    virtual void SetTitle(const CString& text) = 0;
    // The window goes; it shows nothing more.
    virtual void DestroyWindow() = 0;
    virtual bool WindowExists() = 0;
};

// What to dial.
struct CDialRequest {
    CString entry;
    int tries = 1;                     // attempts in all
    CString account, password, number; // empty: the entry's own
    bool hangUpOthers = false;
};

class CDialSession
{
public:
    enum State {
        DS_IDLE,        // not started
        DS_DIALLING,    // an attempt is under way; its progress comes as messages
        DS_REDIAL_WAIT, // an attempt failed; the redial timer runs
        DS_CONNECTED,   // result 1
        DS_FAILED,      // result 2: refused, failed with no tries left
        DS_CANCELLED,   // result 2: the user cancelled
    };
    enum Result {
        RESULT_CONNECTED = 1,
        RESULT_FAILED = 2,
        RESULT_DIALLING = 3,
    };
    enum EventKind {
        EV_START,
        EV_PROGRESS, // the service's state and error
        EV_TIMER,    // the redial timer fired
        EV_CANCEL,   // the Cancel button
    };

    static constexpr UINT REDIAL_TIMER = 1;
    static constexpr UINT REDIAL_DELAY_MS = 3000;

    // Looks the entry up in the phone book (-1 when it is not there: every attempt then fails).
    explicit CDialSession(const CDialRequest& request);
    ~CDialSession();
    CDialSession(const CDialSession&) = delete;
    CDialSession& operator=(const CDialSession&) = delete;

    // Starts the first attempt and handles messages until the result is known or the window has
    // gone; returns the result (1 or 2).
    int Run(CDialWindow* window);
    // Cancel pressed: the entry is hung up and the session ends with result 2.
    void Cancel() { Handle(EV_CANCEL); }

    State GetState() const { return m_state; }
    int GetResult() const;
    int GetAttempts() const { return m_attempts; }
    int GetTriesLeft() const { return m_triesLeft; }
    int GetEntryIndex() const { return m_entryIndex; }
    bool IsCancelled() const { return m_cancelled != 0; }
    // The attempt's own status text ("Verifying username and password..." with a dot per
    // authentication notice); the other steps are only shown.
    const CString& GetStatusText() const { return m_status; }
    // The window that receives the progress and the redial timer (0 before Run).
    HWND GetNotifyWindow() const { return m_target; }

    // Every move of the session.
    void Handle(EventKind event, DWORD state = 0, DWORD error = 0);

private:
    void Attempt();
    void ShowProgress(DWORD state);
    void ShowStatus(const char* text);
    void Finish(State state);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    CDialRequest m_request;
    int m_entryIndex = -1;
    int m_triesLeft = 0;
    CString m_status;
    int m_attempts = 0;
    BYTE m_cancelled = 0;
    State m_state = DS_IDLE;
    CDialWindow* m_window = nullptr;
    HWND m_target = 0;
};
