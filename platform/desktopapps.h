// The desktop's applications as the freedesktop specifications describe them: desktop entries
// (Desktop Entry Specification: the application's name, its command line and its actions), the
// user's and the system's choices of default applications (mimeapps.list, MIME Applications
// Associations), and the MIME database that gives a file name its type. Everything is read from
// the XDG base folders named by the environment when the lookup is made, so tests point them at
// folders of their own. Command lines become argument vectors here; nothing ever goes through a
// shell.
#pragma once

#include <string>
#include <vector>

struct CDesktopAction {
    std::string id; // as listed in the entry's Actions key
    std::string name;
    std::string exec;
};

struct CDesktopEntry {
    std::string id;   // the desktop file id ("org.example.Viewer.desktop", "kde-app.desktop")
    std::string path; // the file it was read from
    std::string name;
    std::string exec;
    std::string icon;
    std::vector<std::string> mimeTypes;
    std::vector<CDesktopAction> actions; // in the order of the Actions key
};

// Reads the [Desktop Entry] group and its [Desktop Action ...] groups. False for anything that is
// no application a program may start: another Type, Hidden=true, no Exec, a missing group.
bool ParseDesktopEntry(const std::string& text, CDesktopEntry& entry);

// The argument vector of an Exec value for one local file, as the desktop entry format's quoting and
// field codes say (%f %F the path, %u %U its file: URL, %i the icon, %c the name, %k the entry's
// file, %% a percent sign; deprecated codes dropped). False for a value that cannot be split (an
// unterminated quote, a bad escape) or that names no program.
bool ExpandExecLine(const std::string& exec, const std::string& filePath, const CDesktopEntry& entry,
                    std::vector<std::string>& argv);

// The MIME database: a file name's type with the types it is a kind of, most specific first;
// empty when the name tells nothing. The standard one is the system's shared MIME database.
class CMimeDatabase
{
public:
    virtual ~CMimeDatabase() = default;
    virtual std::vector<std::string> TypesForFileName(const std::string& name) const;
};

class CDesktopApps
{
public:
    // The XDG folders as the environment names them now.
    CDesktopApps();

    // The entry with that desktop file id in the first data folder that has it; false when
    // none is installed.
    bool FindEntry(const std::string& id, CDesktopEntry& entry) const;
    // The default application for files of the first of the types (most specific first) that
    // has one: the default applications of the mimeapps.list files in their order, then the
    // added associations, then the installed entries that list the type, less the removed
    // associations. False when no type has any.
    bool DefaultApplicationFor(const std::vector<std::string>& types, CDesktopEntry& entry) const;

    const std::vector<std::string>& DataFolders() const { return m_dataFolders; }
    // The mimeapps.list files, most important first (desktop-specific ones before the others).
    const std::vector<std::string>& ListFiles() const { return m_listFiles; }

private:
    bool DefaultFor(const std::string& type, CDesktopEntry& entry) const;
    void ScanEntries() const;

    std::vector<std::string> m_dataFolders; // $XDG_DATA_HOME, then $XDG_DATA_DIRS
    std::vector<std::string> m_listFiles;
    mutable bool m_scanned = false;
    mutable std::vector<std::pair<std::string, std::string>> m_entries; // id and path, first folder wins
};
