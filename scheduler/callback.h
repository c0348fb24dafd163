// CCallback: a small callable object: a plain function, a function bound to a target object,
// or (message form) a window message sent to a target window. An unset callback answers 0,
// which callers take as a refusal.
#pragma once

#include <cstdint>

class CCallback
{
public:
    // The target is null for a plain function; the argument is a 32-bit value or a pointer to
    // a record, as the caller documents.
    typedef intptr_t (*Function)(void* target, uintptr_t argument);

    CCallback() = default;
    explicit CCallback(Function function, void* target = nullptr) : m_function(function), m_target(target) {}
    // Message form: sends message (argument, 0) to the window and answers what it returns.
    static CCallback Message(uint32_t message, uintptr_t window);
    // Calls (target->*Method)(argument).
    template <class T, intptr_t (T::*Method)(uintptr_t)> static CCallback Member(T* target)
    {
        return CCallback(&CallMember<T, Method>, target);
    }

    bool IsSet() const { return m_isMessage ? m_message != 0 : m_function != nullptr; }
    bool IsMessage() const { return m_isMessage; }
    intptr_t Invoke(uint32_t value) const { return Call(value); }
    intptr_t Invoke(const void* record) const { return Call(reinterpret_cast<uintptr_t>(record)); }

private:
    template <class T, intptr_t (T::*Method)(uintptr_t)> static intptr_t CallMember(void* target, uintptr_t argument)
    {
        return (static_cast<T*>(target)->*Method)(argument);
    }
    intptr_t Call(uintptr_t argument) const
    {
        if (m_isMessage)
            return SendToWindow(argument);
        return m_function ? m_function(m_target, argument) : 0;
    }
    intptr_t SendToWindow(uintptr_t argument) const;

    Function m_function = nullptr;
    void* m_target = nullptr;
    uint32_t m_message = 0; // message form: the window message
    uintptr_t m_window = 0; // message form: the window that receives it
    bool m_isMessage = false;
};
