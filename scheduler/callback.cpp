#include "scheduler/callback.h"

#include "platform/message.h"

CCallback CCallback::Message(uint32_t message, uintptr_t window)
{
    CCallback callback;
    callback.m_message = message;
    callback.m_window = window;
    callback.m_isMessage = true;
    return callback;
}

intptr_t CCallback::SendToWindow(uintptr_t argument) const
{
    // No message or no window: nothing is sent, and 0 is the refusal.
    if (m_message == 0 || m_window == 0)
        return 0;
    return SendMessage(static_cast<HWND>(m_window), m_message, static_cast<WPARAM>(argument), 0);
}
