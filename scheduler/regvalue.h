// CRegValue: one value under the scheduler's per-user key: under HKEY_CURRENT_USER, the path
// "Software", maker, application name, then the sub path, joined by backslashes. Made on the
// stack for one read or write.
#pragma once

#include <cstdint>

#include "platform/registry.h"
#include "scheduler/dynstring.h"

// The maker key name, "Corvantis".
const CDynString& RegMakerName();
// The application name under the maker key; "Tarnwick Quarn Scheduler" unless start-up sets
// another before the first value object is made.
const CDynString& RegApplicationName();
void SetRegApplicationName(const CStrRef& name);

// Size of the window-placement record kept as a binary value.
constexpr uint32_t REG_RECORD_SIZE = 44;

// What every stored value offers: write from a view, read into a string.
class CStoredValue
{
public:
    virtual ~CStoredValue() = default;
    virtual bool Write(const CStrRef& bytes) = 0;
    virtual bool Read(CDynString& bytes) = 0;
};

class CRegValue : public CStoredValue
{
public:
    // subPath: "Settings\Frame" names the value Frame of the key ...\Settings.
    explicit CRegValue(const CStrRef& subPath);
    ~CRegValue() override = default;

    // The generic pair, bound to the binary forms.
    bool Write(const CStrRef& bytes) override { return WriteBinary(bytes); }
    bool Read(CDynString& bytes) override { return ReadBinary(bytes); }
    virtual bool WriteDword(uint32_t value);
    virtual bool WriteString(const CStrRef& text);
    virtual bool WriteBinary(const CStrRef& bytes);
    virtual uint32_t ReadDword(uint32_t defaultValue);
    virtual bool ReadString(CDynString& text);
    virtual bool ReadBinary(CDynString& bytes);

    // The first REG_RECORD_SIZE bytes of the value; false (record untouched) when the value is
    // missing or shorter.
    bool ReadRecord(void* record);
    bool WriteRecord(const void* record);

    const CDynString& Path() const { return m_path; }
    HKEY Root() const { return m_root; }

private:
    CDynString m_path;
    HKEY m_root = HKEY_CURRENT_USER;
};
