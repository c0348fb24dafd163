// The main program's string table.
#include "project/stringtable.h"

#include <cstring>

#include "project/runstrings.h"

namespace
{

struct StringEntry {
    UINT id;
    const char* text;
};

// Sorted by id.
const StringEntry g_strings[] = {
    {IDS_CONVERTING_FORMAT, "Converting to new project format..."},
    {IDS_RUN_SIZE_LIMIT, "Project Aborted:  The total size of files saved exceeded the project maximum (%s %s)."},
    {IDS_FOLDER_SIZE_LIMIT,
     "Project Aborted:  The total size of files in the project folder exceeded the project maximum (%s bytes)."},
    {IDS_PROJECT_INVALID, "The project file you have specified is corrupted or invalid and cannot be loaded."},
    {IDS_CONVERTING_OLD, "Converting older project file..."},
    {IDS_LOADING_DATABASE, "Loading project database..."},
    {IDS_PROJECT_SAVED, "Project saved..."},
    {IDS_CONFIG_FILTER, "Project Configurations"},
    {IDS_CONFIG_SAVE_TITLE, "Save Project Configuration"},
    {IDS_CONFIG_LOAD_WARNING, "Warning:  Loading a new project configuration will overwrite your current project's "
                              "configuration.  Are you sure you want to do this?"},
    {IDS_ALL_FILES, "All Files"},
    {IDS_CONFIG_LOAD_TITLE, "Load Project Configuration"},
    {ID_LOAD_PROJECT_CONFIGURATION, "Loads a project configuration from disk\nLoad Configuration"},
    {ID_SAVE_PROJECT_CONFIGURATION, "Saves a project configuration to disk\nSave Configuration"},
};

} // namespace

const char* QuarnString(UINT id)
{
    const char* text = FindStringText(g_strings, id);
    if (!text)
        text = QuarnRunString(id);
    return text ? text : "";
}

CString QuarnCommandPrompt(UINT id)
{
    const char* text = QuarnString(id);
    const char* nl = std::strchr(text, '\n');
    return nl ? CString(text, static_cast<int>(nl - text)) : CString(text);
}

CString QuarnCommandTip(UINT id)
{
    const char* nl = std::strchr(QuarnString(id), '\n');
    return nl ? CString(nl + 1) : CString();
}
