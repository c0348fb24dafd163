/*
 * Builds a registry path once, in the constructor, and passes it with the root key to the path
 * helpers for each typed read or write. The application name is one string shared by the whole
 * process, so a change to it shows only in the paths of objects made afterwards. Window records
 * take a detour through a memory stream and the generic binary pair.
 */
#include "scheduler/regvalue.h"

#include "scheduler/regpath.h"
#include "scheduler/strstream.h"

namespace
{

CDynString& ApplicationName()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static CDynString name("Tarnwick Quarn Scheduler");
    return name;
}

} // namespace

const CDynString& RegMakerName()
{
    static const CDynString name("Corvantis");
    return name;
}

const CDynString& RegApplicationName()
{
    return ApplicationName();
}

void SetRegApplicationName(const CStrRef& name)
{
    ApplicationName().Assign(name);
}

CRegValue::CRegValue(const CStrRef& subPath)
{
    // With the default name, the sub path Settings\Frame gives Software\Corvantis\Tarnwick Quarn
    // Scheduler\Settings\Frame.
    m_path.Assign(CStrRef("Software\\"));
    m_path.Append(RegMakerName());
    m_path.InsertChar('\\', static_cast<int>(m_path.Length()));
    m_path.Append(RegApplicationName());
    m_path.InsertChar('\\', static_cast<int>(m_path.Length()));
    m_path.Append(subPath);
}

bool CRegValue::WriteDword(uint32_t value)
{
    return RegWritePathDword(m_root, m_path, value);
}

bool CRegValue::WriteString(const CStrRef& text)
{
    return RegWritePathString(m_root, m_path, text);
}

bool CRegValue::WriteBinary(const CStrRef& bytes)
{
    return RegWritePathBinary(m_root, m_path, bytes);
}

uint32_t CRegValue::ReadDword(uint32_t defaultValue)
{
    return RegReadPathDword(m_root, m_path, defaultValue);
}

bool CRegValue::ReadString(CDynString& text)
{
    return RegQueryPathString(m_root, m_path, text);
}

bool CRegValue::ReadBinary(CDynString& bytes)
{
    return RegReadPathBinary(m_root, m_path, bytes);
}

bool CRegValue::ReadRecord(void* record)
{
    CStrStream stream;
    if (!Read(stream.Text()))
        return false;
    return stream.Read(record, REG_RECORD_SIZE) == REG_RECORD_SIZE;
}

bool CRegValue::WriteRecord(const void* record)
{
    CStrStream stream;
    if (!stream.Write(record, REG_RECORD_SIZE))
        return false;
    return Write(stream.Text());
}
