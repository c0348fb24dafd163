// CQuarnCommandLineInfo: the switches with which the program is started by hand, by the desktop
// or by the scheduler, on top of the platform's record (the project to open). Only a flag's first
// letter counts, ignoring case; a number or text follows the letter directly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/cmdline.h"
#include "platform/types.h"

// Run modes of the command line.
enum : int32_t {
    RUN_MODE_NONE = 0,
    RUN_MODE_START = 1,    // /r
    RUN_MODE_UPDATE = 2,   // /u
    RUN_MODE_CLEAR = 3,    // /c
    RUN_MODE_NO_START = 4, // /n
};

class CQuarnCommandLineInfo : public CCommandLineInfo
{
public:
    void ParseParam(const char* param, bool flag, bool last) override;

    int32_t m_runMode = RUN_MODE_NONE;
    BYTE m_wizard = 0;
    BYTE m_relink = 0;
    BYTE m_exitWhenDone = 0;
    BYTE m_scheduled = 0;
    int32_t m_slot = 0;
    int32_t m_timeLimit = 0; // minutes; 0 none
    BYTE m_disconnect = 0;
    std::string m_dialEntry;
};

// The standard decimal conversion: leading blanks and a sign, then digits; 0 without digits,
// clamped to the 32-bit range.
int32_t DecimalPrefix(const char* text);
