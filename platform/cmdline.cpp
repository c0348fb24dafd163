/*
 * Sorts parameters into flags and plain texts and records the latter. ParseCommandLine classifies
 * each one and passes it to the virtual ParseParam, where a derived record can handle the flags
 * the base ignores.
 */
#include "platform/cmdline.h"

#include <cstring>
#include <sys/stat.h>

void CCommandLineInfo::ParseParam(const char* param, bool flag, bool)
{
    if (flag || !param)
        return;
    if (m_strFileName.empty()) {
        m_strFileName = param;
        // A command already changed from FileNew is kept.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_strPrinterName.empty()) {
        m_strPrinterName = param;
    }
}

bool IsCommandLineFlag(const char* param)
{
    if (!param || !*param)
        return false;
    if (param[0] == '-')
        return param[1] != '\0';
    if (param[0] != '/' || param[1] == '\0')
        return false;
    if (std::strchr(param + 1, '/'))
        return false;
    struct stat st;
    return ::stat(param, &st) != 0;
}

void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* param = argv[i];
        const bool flag = IsCommandLineFlag(param);
        // Only one character is stripped: "--x" arrives as "-x".
        info.ParseParam(flag ? param + 1 : param, flag, i + 1 == argc);
    }
}
