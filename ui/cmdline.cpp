/*
 * Reads the program's switches into plain fields for the code that starts the program. The
 * platform's class sees each parameter first, and then a flag's first letter picks the fields to
 * set. The run mode switches share one field, so the last one given wins.
 */
#include "ui/cmdline.h"

#include <climits>
#include <cstdlib>

#include "platform/ascii.h"

int32_t DecimalPrefix(const char* text)
{
    if (!text)
        return 0;
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll itself stops at the ends of the 64-bit range, so longer numbers are clamped here to
    // the right end too.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void CQuarnCommandLineInfo::ParseParam(const char* param, bool flag, bool last)
{
    CCommandLineInfo::ParseParam(param, flag, last);
    if (!flag || !param || !*param)
        return;
    const char* rest = param + 1;
    switch (ToLower(static_cast<unsigned char>(param[0]))) {
    case 'r':
        m_runMode = RUN_MODE_START;
        break;
    case 'u':
        m_runMode = RUN_MODE_UPDATE;
        break;
    case 'c':
        m_runMode = RUN_MODE_CLEAR;
        break;
    case 'n':
        m_runMode = RUN_MODE_NO_START;
        break;
    case 's':
        m_scheduled = 1;
        m_slot = DecimalPrefix(rest);
        // "/s3" stands for slot 3 and also makes the program exit when done, with no need for
        // "/e".
        m_exitWhenDone = 1;
        break;
    case 't':
        m_timeLimit = DecimalPrefix(rest);
        break;
    case 'w':
        m_wizard = 1;
        break;
    case 'l':
        m_relink = 1;
        m_exitWhenDone = 1;
        break;
    case 'e':
        m_exitWhenDone = 1;
        break;
    case 'd':
        m_disconnect = 1;
        break;
    case 'a':
        m_dialEntry = rest;
        break;
    default:
        break;
    }
}
