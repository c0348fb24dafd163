// The message layer: window-like message targets with sent, timed and posted messages, timers and
// idle processing, carried by the Qt event loop of each target's thread.
//
// A handle (HWND) is an id into a locked table of live targets; ids are never reused, so a stale
// handle simply names no target. Every target thread has one FIFO for all queued messages (sent,
// timed and posted alike), drained by whatever Qt loop that thread runs, nested ones included.
// A loop that waits by calling QCoreApplication::processEvents itself should call PumpMessages
// instead, which also delivers what was queued behind the handler it runs in. A thread blocked in
// a send handles nothing meanwhile, so a handler must never wait for a worker.
#pragma once

#include <cstdint>
#include <functional>

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG = std::int32_t;
using DWORD_PTR = std::uintptr_t;
using HWND = std::uintptr_t; // 0 = no window

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_SOCKET_NOTIFY = 0x0373;
constexpr UINT WM_KICKIDLE = 0x036A; // posted only to wake the loop so that idle processing runs again
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT SMTO_NORMAL = 0x0000;

// Something that receives messages. It belongs to the thread that calls Create and must be
// destroyed on that thread; derived classes should call Destroy in their own destructor so that no
// message reaches a half-destroyed object.
class CMsgTarget
{
public:
    CMsgTarget() = default;
    virtual ~CMsgTarget();
    CMsgTarget(const CMsgTarget&) = delete;
    CMsgTarget& operator=(const CMsgTarget&) = delete;

    // Registers the target for the calling thread; returns its handle (the same one when already
    // created), 0 when the thread cannot take targets (no application object).
    HWND Create();
    // Unregisters: kills its timers, drops its queued messages and releases their senders with 0.
    void Destroy();
    HWND GetSafeHwnd() const { return m_hwnd; }

    // Called on the owning thread for every message; the result goes back to a waiting sender.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    HWND m_hwnd = 0;
};

using MessageHandler = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

// A target whose handler is a callback, owned by the calling thread; 0 when none can be made.
HWND CreateMessageTarget(MessageHandler handler);
// Destroys a target made by Create or CreateMessageTarget; call it on the owning thread.
// False for an unknown handle or from another thread.
bool DestroyMessageTarget(HWND hwnd);
// True while hwnd names a live target.
bool IsWindow(HWND hwnd);

// From the target's own thread: calls the handler at once. From any other thread: queues the
// message and waits for the handler's result. 0 for an unknown target, and for a sender released
// because the target went away or the program is ending.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, but a queued message is waited for at most timeoutMs; when that passes the
// sender goes on and the message stays queued and is handled later. Returns nonzero when the
// handler ran in time (its result in *result when given), 0 on time-out, for an unknown target
// and for a sender released unanswered (the target went, the program is ending).
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD_PTR* result);
// SendMessageTimeout in two halves, for a sender with something to wait for meanwhile that needs
// no answer (data on a socket): Begin queues the message (or, on the target's own thread, calls
// the handler at once); End waits for the answer until timeoutMs after Begin and gives what
// SendMessageTimeout would. An answer that comes before End wakes no one. One Begin at a time per
// thread, each followed by its End.
bool BeginSendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EndSendMessageTimeout(UINT timeoutMs, DWORD_PTR* result);
// Two sends in a row, for one wake-up of the sender instead of two: msg1 as SendMessage, then
// between(), then msg2 as SendMessage or, with timeoutMs of 0 or more, as SendMessageTimeout,
// whose time-out counts from the end of msg1's handler. Queued, msg2 joins the end of the
// target's FIFO when msg1's handler returns (when the sender would have sent it) and between()
// runs on the target's thread just before; from the target's own thread, or to a target that has
// gone, the three steps run on the caller as the two calls would. between() runs exactly once.
// The result is msg2's, as SendMessage or SendMessageTimeout give it; msg1's goes to *first.
LRESULT SendMessagePair(HWND hwnd, UINT msg1, WPARAM wParam1, LPARAM lParam1, const std::function<void()>& between,
                        UINT msg2, WPARAM wParam2, LPARAM lParam2, int timeoutMs = -1, LRESULT* first = nullptr);
// Queues the message as PostMessage does, with a follow-up: then() runs once the message's
// handler has returned (on the target's thread), or, when the message is never handled (the
// target went, the program is ending), on the thread that dropped it; at once on the caller, with
// false, for an unknown target. then() runs exactly once and must not wait for the target.
bool PostMessageThen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<void()> then);
// Queues the message without waiting (also from the owning thread); false for an unknown target.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// From a handler of a queued message whose sender waits for it without a time-out (SendMessage,
// or either message of a SendMessagePair without one): hands fn to the sender's thread, which runs
// it once that send has returned, before it goes on (or when its CHandedWorkScope closes). Work for
// a thread that is woken anyway, instead of waking another. False, and fn not taken, for any
// other message (posted, timed, or a handler called at once on its own thread), and, with
// normalPriorityOnly, for a sender that runs at idle priority.
bool RunAfterSendOnSender(std::function<void()> fn, bool normalPriorityOnly = false);
// While one is open on a sender thread, the work handed to it waits; it runs when the last closes.
class CHandedWorkScope
{
public:
    CHandedWorkScope();
    ~CHandedWorkScope();
    CHandedWorkScope(const CHandedWorkScope&) = delete;
    CHandedWorkScope& operator=(const CHandedWorkScope&) = delete;
};

// Dispatches the Qt events and the queued messages that are pending for the calling thread,
// without waiting; for loops that must keep messages flowing while they wait.
void PumpMessages();
// Like PumpMessages, but first waits up to maxWaitMs for something to arrive (so that a waiting
// loop does not spin). Raises the modal nesting counter while it runs.
void WaitAndPumpMessages(int maxWaitMs);

// Starts or restarts timer id on a target of the calling thread: WM_TIMER (wParam id, lParam 0)
// every intervalMs. Returns id, or 0 when refused (unknown or foreign target, id 0).
UINT SetTimer(HWND hwnd, UINT id, UINT intervalMs);
bool KillTimer(HWND hwnd, UINT id);

// Idle processing for the calling thread (the user interface thread): the hook is called when the
// outermost loop is about to wait, with the count 0, 1, ... while it returns true and nothing is
// queued; any message handled starts the count again at 0. Never inside a nested loop or while
// the modal counter is raised. An empty hook removes it. False when the thread has no event loop.
using IdleHook = std::function<bool(LONG count)>;
bool SetIdleHook(IdleHook hook);
// Lets idle processing run again from count 0 (for events that do not come through this layer,
// such as user input).
void KickIdle();
// The platform's own share of idle processing, which the application's hook runs first:
// true (more to do) for count 0, false from count 1 on.
bool PlatformOnIdle(LONG count);

// The modal nesting counter of the calling thread: message boxes, modal dialogs and progress
// pumps raise it while they run so that no idle processing happens inside them.
void EnterModalLoop();
void LeaveModalLoop();
// How deep the calling thread is inside such loops (0 outside every one).
int GetModalDepth();
class CModalLoopScope
{
public:
    CModalLoopScope() { EnterModalLoop(); }
    ~CModalLoopScope() { LeaveModalLoop(); }
    CModalLoopScope(const CModalLoopScope&) = delete;
    CModalLoopScope& operator=(const CModalLoopScope&) = delete;
};

// Ends message delivery for good: every blocked sender is released with 0 and later sends return
// 0 at once. Runs by itself when the application's loop quits or the application object goes.
void ShutdownMessages();
