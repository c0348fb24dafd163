// The main program's side of the end-to-end tests, kept apart from the scheduler's headers (the
// two programs' string tables share names): projects made through the document's own
// operations and read back, and the main program's message texts.
#pragma once

#include <string>

namespace e2etest
{

// A project with one starting address (within its folder, to depth 50) and no wait between
// requests, made as the Starting Address dialog makes one and saved as a project file.
bool MakeProject(const std::string& path, const std::string& address);
// Has the project's links to files it did not retrieve point to their Internet addresses (in
// place of the page that tells why), and saves it.
bool LinkUnretrievedToInternet(const std::string& path);
// The number of address records of the project file; -1 when it cannot be loaded.
int ProjectRecordCount(const std::string& path);
// The main program's text of a message.
std::string MainProgramText(unsigned id);
// The first starting address of the project file and its depth; false when it has none or cannot
// be loaded.
bool ProjectStart(const std::string& path, std::string& address, int& depth);
// Scripts for the scripted user (scripteduser.cpp) in the main program's New Project Wizard: a
// browsable copy of the address to the depth, finished and saved as path; or cancelled at the
// first step.
std::string WizardScript(const std::string& address, int depth, const std::string& path);
std::string WizardCancelScript();
// The template ids of the wizard's four steps.
unsigned WizardStepTemplate(int step);
// A project file that the main program cannot load: the current tag, then a settings record
// cut short.
std::string DamagedProjectBytes();

} // namespace e2etest
