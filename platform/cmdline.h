// The command line of a document program: the platform's record of the shell command and the
// project to open, filled one parameter at a time by ParseCommandLine. A parameter is a flag when
// it begins with '-', or with '/' when it holds no second '/' and names no existing file (so
// "/s3" is a flag and "/home/me/site.kvd" a file). The record's own rule for other parameters:
// the first non-flag is the file to open, a second one the printer name of the print commands.
#pragma once

#include <string>

class CCommandLineInfo
{
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing };

    virtual ~CCommandLineInfo() = default;

    // One parameter: the text without its leading '/' or '-' for a flag; last is true for the
    // last parameter.
    virtual void ParseParam(const char* param, bool flag, bool last);

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
};

// True when the parameter counts as a flag (rule above).
bool IsCommandLineFlag(const char* param);
// Hands every parameter after argv[0] to info.ParseParam.
void ParseCommandLine(CCommandLineInfo& info, int argc, const char* const* argv);
