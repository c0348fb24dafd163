// CCallback: a small callable object: a plain function, a function bound to a target object,
// or (message form) a window message sent to a target window. An unset callback answers 0,
// which callers take as a refusal.
#pragma once

#include <cstdint>

class CCallback {
public:
    // The target is null for a plain function; the argument is a 32-bit value or a pointer to
    // a record, as the caller documents.
    typedef intptr_t (*Function)(void* target, uintptr_t argument);

    CCallback() = default;
    explicit CCallback(Function function, void* target = nullptr) : m_function(function), m_target(target) {}
    // Calls (target->*Method)(argument).
    template <class T, intptr_t (T::*Method)(uintptr_t)>
    static CCallback Member(T* target)
    {
        return CCallback(&CallMember<T, Method>, target);
    }

    bool IsSet() const { return m_function != nullptr; }
    intptr_t Invoke(uint32_t value) const { return Call(value); }
    intptr_t Invoke(const void* record) const { return Call(reinterpret_cast<uintptr_t>(record)); }

private:
    template <class T, intptr_t (T::*Method)(uintptr_t)>
    static intptr_t CallMember(void* target, uintptr_t argument)
    {
        return (static_cast<T*>(target)->*Method)(argument);
    }
    intptr_t Call(uintptr_t argument) const
    {
        return m_function ? m_function(m_target, argument) : 0;
    }

    Function m_function = nullptr;
    void* m_target = nullptr;
};
