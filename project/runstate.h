// The state of a project run: one value, changed only by CRunState::Apply, so that every move of a
// run (Start, Pause, Stop, Abort, the end and the wait before a restart) is found in one place.
#pragma once

#include "platform/types.h"

enum class RunState : BYTE {
    Idle,           // no run; Start begins one
    Running,        // requests are started from the idle tick
    Paused,         // the idle tick does nothing; requests under way finish
    Stopping,       // Stop: no new request; the run ends when those under way are done
    Aborting,       // Abort (by the user or a limit): every connection stopped
    Ending,         // the end of the run is being processed
    WaitingRestart, // ended; the restart timer will post Start
};

enum class RunEvent : BYTE {
    Start,        // Idle or WaitingRestart -> Running
    Cancel,       // WaitingRestart -> Idle: a Start that began no run
    Pause,        // Running <-> Paused
    Stop,         // Running, Paused -> Stopping
    Abort,        // Running, Paused, Stopping -> Aborting
    End,          // any -> Ending (also without a run: the end of a run that failed to start)
    SuspendRun,   // Ending: the run is not under way for a while (a relink inside the end)
    ResumeRun,    // Ending: the run is under way again
    Finish,       // Ending -> Idle
    FinishToWait, // Ending -> WaitingRestart
};

class CRunState
{
public:
    RunState Get() const { return m_state; }

    // Moves the state for the event; false, and nothing changed, when the event does not apply.
    bool Apply(RunEvent event);

    // A run is under way: from Start to the clearing of the run state at its end.
    bool IsRunning() const;
    bool IsPaused() const { return m_state == RunState::Paused; }
    bool IsStopping() const { return m_state == RunState::Stopping; }
    bool IsAborting() const { return m_state == RunState::Aborting; }
    // Stop or Abort was chosen: nothing more is queued or started.
    bool IsWindingDown() const { return IsStopping() || IsAborting(); }
    bool IsEnding() const { return m_state == RunState::Ending; }

private:
    RunState m_state = RunState::Idle;
    bool m_underWay = false; // within Ending: whether the run that ends was under way
};
