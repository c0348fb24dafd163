/*
 * Moves a run through its states. Apply checks the event against the current state and refuses it
 * before anything is changed, so a false return leaves both members as they were. IsRunning
 * answers from the state alone except in Ending, where m_underWay decides; End, SuspendRun,
 * ResumeRun and the two Finish events set that flag.
 */
#include "project/runstate.h"

bool CRunState::IsRunning() const
{
    switch (m_state) {
    case RunState::Running:
    case RunState::Paused:
    case RunState::Stopping:
    case RunState::Aborting:
        return true;
    case RunState::Ending:
        return m_underWay;
    default:
        return false;
    }
}

bool CRunState::Apply(RunEvent event)
{
    const RunState s = m_state;
    RunState next = s;
    switch (event) {
    case RunEvent::Start:
        if (s != RunState::Idle && s != RunState::WaitingRestart)
            return false;
        next = RunState::Running;
        break;
    case RunEvent::Cancel:
        if (s != RunState::WaitingRestart)
            return false;
        next = RunState::Idle;
        break;
    case RunEvent::Pause:
        if (s == RunState::Running)
            next = RunState::Paused;
        else if (s == RunState::Paused)
            next = RunState::Running;
        else
            return false;
        break;
    case RunEvent::Stop:
        if (s != RunState::Running && s != RunState::Paused)
            return false;
        next = RunState::Stopping;
        break;
    case RunEvent::Abort:
        if (s != RunState::Running && s != RunState::Paused && s != RunState::Stopping)
            return false;
        next = RunState::Aborting;
        break;
    case RunEvent::End:
        if (s == RunState::Ending)
            return false;
        // Must come before the state moves: ending from Paused records true, ending from Idle
        // records false. Once m_state is Ending, IsRunning would just hand back the old
        // m_underWay.
        m_underWay = IsRunning();
        next = RunState::Ending;
        break;
    case RunEvent::SuspendRun:
    case RunEvent::ResumeRun:
        if (s != RunState::Ending)
            return false;
        m_underWay = event == RunEvent::ResumeRun;
        return true;
    case RunEvent::Finish:
    case RunEvent::FinishToWait:
        if (s != RunState::Ending)
            return false;
        m_underWay = false;
        next = event == RunEvent::Finish ? RunState::Idle : RunState::WaitingRestart;
        break;
    }
    m_state = next;
    return true;
}
