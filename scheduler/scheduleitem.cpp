/*
 * Gives an item its defaults, answers small questions about it and turns its settings into
 * switches for the main program. The switches exist twice, as an argument vector for starting a
 * run and as a text to show, and both builders apply the same conditions in the same order, so
 * they have to be changed together.
 */
#include "scheduler/scheduleitem.h"

#include <cstdio>

#include "scheduler/pathutil.h"

namespace
{

CDynString Decimal(const char* prefix, long long value)
{
    // Room enough: the longest prefix used has 3 characters, a 64-bit number at most 20, plus the
    // NUL.
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%s%lld", prefix, value);
    return CDynString(text, n > 0 ? static_cast<uint32_t>(n) : 0);
}

const char* RunCommandSwitch(int32_t command)
{
    switch (command) {
    case RUN_NORMAL:
        return "r";
    case RUN_UPDATE:
        return "u";
    case RUN_RELINK:
        return "l";
    case RUN_REFRESH:
        return "c";
    default:
        // An unknown command yields no switch, and both builders then leave it out.
        return nullptr;
    }
}

bool Add(CDynArray<CDynString>& arguments, const CDynString& argument)
{
    return arguments.InsertAt(static_cast<int>(arguments.GetCount()), argument) >= 0;
}

} // namespace

CScheduleItem::CScheduleItem()
{
    // The flags have no initialiser in the class, so they would be indeterminate without this
    // loop.
    for (uint8_t& flag : m_dayFlags)
        flag = 1;
}

CDynString CScheduleItem::GetTitle() const
{
    return GetPathTitle(m_projectPath);
}

bool CScheduleItem::RunsOnWeekday(int dayOfWeek) const
{
    // The formula below would turn bad input into a valid index: -1 would give 5, the Saturday
    // flag, and 7 would give 6, Sunday's.
    if (dayOfWeek < 0 || dayOfWeek > 6)
        return false;
    // Sunday (0) is the seventh flag, Monday (1) the first.
    return m_dayFlags[(dayOfWeek + 6) % 7] != 0;
}

void CScheduleItem::ClearRunState()
{
    // The last run, its result and the next due time stay, as they outlive a single run.
    m_running = 0;
    m_waitStart = 0;
    m_runStart = 0;
    m_slot = 0;
    m_retriesDone = 0;
}

bool CScheduleItem::BuildArguments(CDynArray<CDynString>& arguments) const
{
    arguments.RemoveAll();
    // Once an Add fails, ok stops the later ones, so after a false result the array holds only the
    // leading arguments.
    bool ok = Add(arguments, Decimal("-s", m_slot));
    if (const char* mode = RunCommandSwitch(m_runCommand))
        ok = ok && Add(arguments, Concat(CStrRef("-"), CStrRef(mode)));
    // A relink gets only the slot, its own switch and the project path.
    if (m_runCommand != RUN_RELINK) {
        // The entry name travels as the rest of its own argument, blanks and quotes included.
        if (!m_connection.IsEmpty())
            ok = ok && Add(arguments, Concat(CStrRef("-a"), m_connection));
        if (m_disconnect)
            ok = ok && Add(arguments, CDynString("-d"));
        if (m_timeLimit != 0)
            ok = ok && Add(arguments, Decimal("-t", m_timeLimit));
        ok = ok && Add(arguments, CDynString("-e"));
    }
    ok = ok && Add(arguments, CDynString(m_projectPath));
    return ok;
}

CDynString CScheduleItem::BuildArgumentText() const
{
    CDynString text = Decimal(" /s", m_slot);
    if (const char* mode = RunCommandSwitch(m_runCommand)) {
        text.Append(" /");
        text.Append(mode);
    }
    if (m_runCommand != RUN_RELINK) {
        if (!m_connection.IsEmpty()) {
            text.Append(" \"/a");
            text.Append(m_connection);
            text.Append("\"");
        }
        if (m_disconnect)
            text.Append(" /d");
        if (m_timeLimit != 0)
            text.Append(Decimal(" /t", m_timeLimit));
        text.Append(" /e");
    }
    // Quotes inside the path or the connection are not escaped, so this text cannot always be
    // split back into arguments.
    text.Append(" \"");
    text.Append(m_projectPath);
    text.Append("\"");
    return text;
}
