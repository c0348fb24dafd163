// CStrStream: a memory stream over a string it owns, with a read position from 0; the form in
// which fixed-size records travel to and from binary registry values.
#pragma once

#include <cstdint>

#include "scheduler/bytestream.h"
#include "scheduler/dynstring.h"

class CStrStream : public CByteStream
{
public:
    CStrStream() = default;
    explicit CStrStream(const CStrRef& bytes) : m_text(bytes) {}

    // Appends the bytes; false only when memory runs out.
    bool Write(const void* bytes, uint32_t n) override;
    // n bytes from the position when at least n remain there; otherwise nothing and 0.
    uint32_t Read(void* buffer, uint32_t n) override;
    uint64_t BytesLeft() const override;
    // Advances the position; true while it is still within the text.
    bool Skip(uint32_t n) override;

    CDynString& Text() { return m_text; }
    const CDynString& Text() const { return m_text; }
    uint32_t Position() const { return m_position; }

private:
    CDynString m_text;
    uint32_t m_position = 0;
};
