// The desktop's shell as a program reaches it: opening a file with its default application or an
// address with the desktop's handler for it, the application chooser, a file's properties, a
// folder in the file manager, and starting a program of a desktop entry. Files and addresses go
// as URLs and programs as argument vectors, never as a command line for a shell. The system's
// desktop is the default; tests put a recording one in its place.
#pragma once

#include <string>
#include <vector>

#include "platform/desktopapps.h"

class CDesktop
{
public:
    virtual ~CDesktop() = default;

    // The default application of the file's type (by its name), through the desktop's URL
    // handler. False when it could not be asked.
    virtual bool OpenFile(const std::string& path);
    // An address (http, https, ftp) in the desktop's handler for its scheme, a running browser
    // included. False when it could not be asked.
    virtual bool OpenUrl(const std::string& url);
    // The desktop's choice of application for the file (the portal's chooser, else the file
    // manager's properties, which offer one). False when neither answers.
    virtual bool OpenFileWith(const std::string& path);
    // The file manager's properties of the file. False when no file manager answers.
    virtual bool ShowProperties(const std::string& path);
    // The folder in the file manager (else through the URL handler). False when neither answers.
    virtual bool ShowFolder(const std::string& path);
    // Starts the program detached in the working folder; 0, or the errno of the failure.
    virtual int Run(const std::vector<std::string>& argv, const std::string& folder);
    // The default application of files named so, from the MIME database and the desktop's
    // associations; false when the type has none.
    virtual bool DefaultApplicationFor(const std::string& fileName, CDesktopEntry& entry);
};

// The desktop in use: the system's unless a test set another (null puts the system's back).
CDesktop& Desktop();
void SetDesktop(CDesktop* desktop);
