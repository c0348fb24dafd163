/*
 * Drives a dial-up connection through a small state machine. Run sends EV_START, then pumps
 * messages; progress and timer messages reach OnMessage, which turns them into events for Handle,
 * and Handle decides by m_state what each may do. Attempt and Finish carry out the moves, while
 * ShowProgress only translates service states into window text, except that the connected state
 * also finishes the session. Run must come first, since it creates the message target that the
 * dialer and the redial timer need.
 */
#include "project/dialsession.h"

#include "core/base/buf.h"
#include "core/base/textutil.h"
#include "project/dialup.h"

namespace
{

const char kVerifying[] = "Verifying username and password...";
const char kFailed[] = "Connection failed.";
const char kHangingUp[] = "Hanging up...";
const char kOpeningPort[] = "Opening port...";
const char kDialing[] = "Dialing...";
const char kLoggingOn[] = "Logging on to network...";
const char kConnected[] = "Connected.";
const char kFirstTitle[] = "Connecting to %s...";
const char kRetryTitle[] = "Connecting to %s (%s%s try)";

} // namespace

// The entry is looked up once; each later dial and hang-up uses this index into theRasEntries.
CDialSession::CDialSession(const CDialRequest& request)
    : m_request(request), m_entryIndex(DialerFindEntry(request.entry)), m_triesLeft(request.tries)
{
}

CDialSession::~CDialSession()
{
    if (m_target) {
        // The target's handler captures this, so the timer and the target must go before the
        // session does.
        KillTimer(m_target, REDIAL_TIMER);
        DestroyMessageTarget(m_target);
    }
}

int CDialSession::GetResult() const
{
    switch (m_state) {
    case DS_CONNECTED:
        return RESULT_CONNECTED;
    case DS_FAILED:
    case DS_CANCELLED:
        return RESULT_FAILED;
    // Idle and the redial wait count as dialling too, which keeps Run's loop alive between two
    // attempts.
    default:
        return RESULT_DIALLING;
    }
}

int CDialSession::Run(CDialWindow* window)
{
    m_window = window;
    if (!m_target)
        m_target = CreateMessageTarget([this](UINT msg, WPARAM w, LPARAM l) { return OnMessage(msg, w, l); });
    // Even a request for zero or negative tries makes one attempt.
    if (m_triesLeft < 1)
        m_triesLeft = 1;
    Handle(EV_START);
    // One loop for every attempt: a redial is a move of the session, not a loop of its own.
    while (GetResult() == RESULT_DIALLING && m_window && m_window->WindowExists())
        WaitAndPumpMessages(100);
    // If the window vanished in mid-attempt the state still says dialling; the caller gets failed
    // instead.
    return GetResult() == RESULT_CONNECTED ? RESULT_CONNECTED : RESULT_FAILED;
}

LRESULT CDialSession::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_RASDIALEVENT)
        Handle(EV_PROGRESS, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    else if (msg == WM_TIMER && wParam == REDIAL_TIMER)
        Handle(EV_TIMER);
    return 0;
}

void CDialSession::Handle(EventKind event, DWORD state, DWORD error)
{
    // The user may cancel whenever the window is there to press Cancel on.
    if (event == EV_CANCEL && (m_state == DS_DIALLING || m_state == DS_REDIAL_WAIT)) {
        // Killing the timer keeps a pending redial from firing after the cancel. The hang-up may
        // block for up to DIAL_HANGUP_WAIT_MS.
        KillTimer(m_target, REDIAL_TIMER);
        m_cancelled = 1;
        DialerHangUp(m_entryIndex);
        m_state = DS_CANCELLED; // the window stays until the session's owner closes it
        return;
    }
    switch (m_state) {
    case DS_IDLE:
        if (event == EV_START)
            Attempt();
        return;
    case DS_DIALLING:
        if (event != EV_PROGRESS)
            return;
        // A disconnect fails the attempt even when it carries no error code.
        if (error != 0 || state == RASCS_Disconnected) {
            ShowStatus(kFailed);
            DialerHangUp(m_entryIndex);
            // A timer that cannot be set counts as no tries left.
            if (m_triesLeft > 0 && SetTimer(m_target, REDIAL_TIMER, REDIAL_DELAY_MS))
                m_state = DS_REDIAL_WAIT;
            else
                Finish(DS_FAILED);
            return;
        }
        ShowProgress(state);
        return;
    case DS_REDIAL_WAIT:
        // Progress now belongs to the attempt that was hung up; only the timer moves on.
        if (event == EV_TIMER) {
            // The timer would repeat, so it is stopped before the one attempt it stands for.
            KillTimer(m_target, REDIAL_TIMER);
            Attempt();
        }
        return;
    case DS_CANCELLED:
        // What the service still reports after Cancel only closes the window.
        if (event == EV_PROGRESS) {
            ShowStatus(kHangingUp);
            DialerHangUp(m_entryIndex);
            if (m_window)
                m_window->DestroyWindow();
        }
        return;
    case DS_CONNECTED:
    case DS_FAILED:
        return;
    }
}

void CDialSession::Attempt()
{
    // Counted before dialling, so tries = 3 leaves 2, 1 and 0 after the successive attempts, and a
    // failure at 0 is final.
    --m_triesLeft;
    const int started = DialerDial(m_target, m_entryIndex, m_request.account, m_request.password, m_request.number,
                                   m_request.hangUpOthers);
    if (started == DIAL_NOT_STARTED) {
        Finish(DS_FAILED); // a refusal is not redialled
        return;
    }
    if (started == DIAL_ALREADY_CONNECTED) {
        Finish(DS_CONNECTED);
        return;
    }
    ++m_attempts;
    m_state = DS_DIALLING;
    // Each attempt starts from the plain text, dropping the dots gathered by the one before.
    m_status = kVerifying;
    ShowStatus(m_status);
    CBuf title;
    if (m_attempts == 1) {
        title = FormatBuf(kFirstTitle, m_request.entry);
    } else {
        const CString number = LongToText(m_attempts);
        title = FormatBuf(kRetryTitle, m_request.entry, number, OrdinalSuffix(m_attempts));
    }
    if (m_window)
        m_window->SetTitle(title.ToCString());
}

void CDialSession::ShowProgress(DWORD state)
{
    switch (state) {
    case RASCS_OpenPort:
        ShowStatus(kOpeningPort);
        break;
    case RASCS_ConnectDevice:
        ShowStatus(kDialing);
        break;
    case RASCS_Authenticate:
        ShowStatus(m_status);
        break;
    case RASCS_AuthNotify:
        // The text already ends in three dots; two notices make it five.
        m_status += '.';
        ShowStatus(m_status);
        break;
    case RASCS_LogonNetwork:
        ShowStatus(kLoggingOn);
        break;
    case RASCS_Connected:
        ShowStatus(kConnected);
        Finish(DS_CONNECTED);
        break;
    // Other states leave the last text standing.
    default:
        break;
    }
}

void CDialSession::ShowStatus(const char* text)
{
    if (m_window)
        m_window->SetStatusText(text);
}

void CDialSession::Finish(State state)
{
    // The state is set first, so whatever runs while the window is being destroyed already finds
    // the final result.
    m_state = state;
    if (m_window)
        m_window->DestroyWindow();
}
