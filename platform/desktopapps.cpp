/*
 * Finds the application that should open a file and turns its command line into an argument
 * vector. CDesktopApps fixes its folders and list paths when constructed; lookups read the lists
 * afresh, while the scan of installed entries runs once per object, on first need. Types from
 * TypesForFileName feed DefaultApplicationFor, whose entry supplies the command for
 * ExpandExecLine. Desktop entries and mimeapps.list share ParseKeyFile, which keeps values raw so
 * that unescaping or list splitting happens once, when a value is used.
 */
#include "platform/desktopapps.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace
{

// ---- Key files (the format of desktop entries and mimeapps.list) ----

struct KeyGroup {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys; // raw values, in file order
    // The pointer leads into keys, so it holds only until keys changes or the group goes. Null
    // means the key is absent, which differs from a key with an empty value.
    const std::string* Find(const std::string& key) const
    {
        for (const auto& kv : keys)
            if (kv.first == key)
                return &kv.second;
        return nullptr;
    }
};

// '\r' counts as blank so that files with CRLF line ends parse alike; std::getline has already
// taken the '\n'.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Groups and their keys; keys with a locale ("Name[de]") are left out, the first of a repeated
// key wins. Lines before the first group belong to none and are skipped.
std::vector<KeyGroup> ParseKeyFile(const std::string& text)
{
    std::vector<KeyGroup> groups;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // For "[Desktop Entry]" close is 14, and the 13 characters from index 1 are the name.
            // A repeated header starts a second group of the same name; the two are not merged.
            const size_t close = line.find(']');
            if (close != std::string::npos)
                groups.push_back({line.substr(1, close - 1), {}});
            continue;
        }
        const size_t eq = line.find('=');
        // The test for no groups must come before groups.back() below, which is undefined on an
        // empty vector.
        if (groups.empty() || eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        if (key.empty() || key.find('[') != std::string::npos || groups.back().Find(key))
            continue;
        // Only the first '=' splits the line: "Exec=env A=1 x" gives the key "Exec" and the value
        // "env A=1 x".
        groups.back().keys.emplace_back(key, Trim(line.substr(eq + 1)));
    }
    return groups;
}

// The escapes of a string value: \s \n \t \r \\ (others stand as they are).
std::string Unescape(const std::string& raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        // Keeping the backslash matters for Exec values, which have a second layer of escapes: a
        // raw \" passes through whole, and SplitExec then resolves it inside quotes.
        default:
            out += '\\';
            out += c;
        }
    }
    return out;
}

// A list value: items separated by ';' ("\;" is a semicolon of an item), each unescaped; empty
// items dropped.
std::vector<std::string> SplitList(const std::string& raw)
{
    std::vector<std::string> items;
    std::string item;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Only "\;" is resolved here; other backslashes stay in the item for Unescape. "a;b\;c;"
        // gives "a" and "b;c", and the closing ';' adds nothing.
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == ';') {
            item += ';';
            ++i;
        } else if (raw[i] == ';') {
            if (!item.empty())
                items.push_back(Unescape(item));
            item.clear();
        } else {
            item += raw[i];
        }
    }
    if (!item.empty())
        items.push_back(Unescape(item));
    return items;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    // An empty file sets the fail bit of all, but str() still gives an empty text, so the result
    // is true. False means only that the file could not be opened.
    all << in.rdbuf();
    text = all.str();
    return true;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An environment variable's folder list (':'-separated), or the fallback when it is unset or
// empty; relative entries are not valid and are dropped.
std::vector<std::string> FolderList(const char* variable, const std::string& fallback)
{
    // The fallback depends on the variable alone: one that is set but holds nothing except
    // relative folders gives an empty list.
    const char* value = std::getenv(variable);
    std::string text = value && *value ? value : fallback;
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string folder;
    while (std::getline(in, folder, ':')) {
        if (folder.empty() || folder[0] != '/')
            continue;
        // Callers append "/name", so trailing slashes go: "/usr/share//" becomes "/usr/share". The
        // size test keeps the root folder "/" from becoming empty.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        out.push_back(folder);
    }
    return out;
}

// An absolute value of the variable is taken as it stands; an unset, empty or relative one gives
// way to $HOME plus below, so HOME=/home/u with "/.config" gives "/home/u/.config".
std::string HomeFolder(const char* variable, const char* below)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + below;
}

// Desktop names of $XDG_CURRENT_DESKTOP, lower case, most important first.
std::vector<std::string> CurrentDesktops()
{
    std::vector<std::string> out;
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    std::istringstream in(value ? value : "");
    std::string name;
    while (std::getline(in, name, ':')) {
        // The names become part of file names in the CDesktopApps constructor, where a '/' would
        // lead into another folder.
        if (name.empty() || name.find('/') != std::string::npos)
            continue;
        // Only ASCII letters change, whatever the locale: "KDE" becomes "kde", which leads to
        // "kde-mimeapps.list".
        for (char& c : name)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        out.push_back(name);
    }
    return out;
}

// The program of argv[0]: a name without '/' is looked for in $PATH; empty when not found.
std::string ResolveProgram(const std::string& name)
{
    // A name with a '/' is returned without a look at the disk, so a result that isn't empty does
    // not prove that the program exists.
    if (name.find('/') != std::string::npos)
        return name;
    for (const std::string& folder : FolderList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
        const std::string path = folder + "/" + name;
        // X_OK also succeeds for folders that may be searched, so the regular-file test is needed
        // to pass over a folder of the same name.
        if (IsRegularFile(path) && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// Splits an Exec value into arguments by the desktop entry format's quoting: blanks separate, double
// quotes group, and inside them a backslash escapes '"', '`', '$' and '\'. False for an
// unterminated quote or another escape inside quotes.
bool SplitExec(const std::string& exec, std::vector<std::string>& args)
{
    args.clear();
    std::string current;
    // have tells an empty quoted argument from no argument: a "" b gives three arguments, the
    // middle one empty, while a run of blanks adds none.
    bool have = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\') {
                if (i + 1 == exec.size())
                    return false;
                const char next = exec[++i];
                if (next != '"' && next != '`' && next != '$' && next != '\\')
                    return false;
                current += next;
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (have)
                args.push_back(current);
            current.clear();
            have = false;
        } else if (c == '"') {
            // A quote may open in the middle of an argument and does not end it: a"b c"d is the
            // one argument ab cd.
            quoted = have = true;
        } else {
            current += c;
            have = true;
        }
    }
    if (quoted)
        return false;
    if (have)
        args.push_back(current);
    return true;
}

} // namespace

// The entry is reset first and filled in steps, so after false it may hold a part of the fields.
// id and path stay empty on success too; a caller that knows them must set them after this call.
bool ParseDesktopEntry(const std::string& text, CDesktopEntry& entry)
{
    entry = CDesktopEntry();
    const std::vector<KeyGroup> groups = ParseKeyFile(text);
    const KeyGroup* main = nullptr;
    for (const KeyGroup& g : groups)
        if (g.name == "Desktop Entry") {
            main = &g;
            break;
        }
    if (!main)
        return false;
    auto value = [](const KeyGroup& g, const char* key) {
        const std::string* v = g.Find(key);
        return v ? Unescape(*v) : std::string();
    };
    // A missing key reads as an empty string here, so an entry without Type is refused and one
    // without Hidden is accepted.
    if (value(*main, "Type") != "Application" || value(*main, "Hidden") == "true")
        return false;
    entry.name = value(*main, "Name");
    entry.exec = value(*main, "Exec");
    entry.icon = value(*main, "Icon");
    if (entry.exec.empty())
        return false;
    if (const std::string* types = main->Find("MimeType"))
        entry.mimeTypes = SplitList(*types);
    if (const std::string* actions = main->Find("Actions")) {
        // The outer loop runs over the ids so that actions keep the order of the key, not that of
        // the groups. The first group of a matching name decides: if it has no Exec, the action is
        // left out.
        for (const std::string& id : SplitList(*actions)) {
            for (const KeyGroup& g : groups) {
                if (g.name != "Desktop Action " + id)
                    continue;
                CDesktopAction action{id, value(g, "Name"), value(g, "Exec")};
                if (!action.exec.empty())
                    entry.actions.push_back(action);
                break;
            }
        }
    }
    return true;
}

// The value is split before field codes are replaced, so blanks or quotes in a path can't break an
// argument: "view %f" with "/tmp/a b" gives two arguments. exec is passed apart from entry, so an
// action's command can use the entry's name and icon. After false, argv may be partly filled.
bool ExpandExecLine(const std::string& exec, const std::string& filePath, const CDesktopEntry& entry,
                    std::vector<std::string>& argv)
{
    argv.clear();
    std::vector<std::string> args;
    if (!SplitExec(exec, args))
        return false;
    const std::string url = QUrl::fromLocalFile(QString::fromUtf8(filePath.data(), static_cast<int>(filePath.size())))
                                .toString(QUrl::FullyEncoded)
                                .toStdString();
    for (const std::string& arg : args) {
        // Codes that stand for a list are arguments of their own.
        if (arg == "%F" || arg == "%f") {
            argv.push_back(filePath);
            continue;
        }
        if (arg == "%U" || arg == "%u") {
            argv.push_back(url);
            continue;
        }
        if (arg == "%i") {
            if (!entry.icon.empty()) {
                argv.push_back("--icon");
                argv.push_back(entry.icon);
            }
            continue;
        }
        std::string out;
        for (size_t i = 0; i < arg.size(); ++i) {
            // Only arg is scanned, never the text put in, so a "%c" within a file path stays as it
            // is. "100%%" gives "100%", and a lone '%' at the end is copied.
            if (arg[i] != '%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            switch (arg[++i]) {
            case '%':
                out += '%';
                break;
            case 'f':
            case 'F':
                out += filePath;
                break;
            case 'u':
            case 'U':
                out += url;
                break;
            case 'c':
                out += entry.name;
                break;
            case 'k':
                out += entry.path;
                break;
            default: // %i inside an argument, the deprecated and the unknown codes
                break;
            }
        }
        // An argument that was only a code standing for nothing goes altogether.
        if (out.empty() && arg.size() == 2 && arg[0] == '%')
            continue;
        // An argument that was empty from the start, written as "" in the value, has size 0 and is
        // therefore kept.
        argv.push_back(out);
    }
    if (argv.empty() || argv[0].empty())
        return false;
    // The search comes last, since the program's name may itself contain field codes. On success
    // argv[0] is a path, and no further $PATH search is needed.
    argv[0] = ResolveProgram(argv[0]);
    return !argv[0].empty();
}

std::vector<std::string> CMimeDatabase::TypesForFileName(const std::string& name) const
{
    // MatchExtension goes by the name alone: the file is not opened and need not exist.
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QString::fromUtf8(name.data(), static_cast<int>(name.size())),
                                              QMimeDatabase::MatchExtension);
    std::vector<std::string> out;
    // Qt answers an unknown name with its default type, application/octet-stream. Passing that on
    // would select applications for binary data in general, so the list stays empty.
    if (!type.isValid() || type.isDefault())
        return out;
    out.push_back(type.name().toStdString());
    for (const QString& parent : type.allAncestors())
        out.push_back(parent.toStdString());
    return out;
}

// Only paths are gathered here, and they may name files that don't exist. Order is priority: with
// HOME=/home/u, desktop "KDE" and no XDG folders set, the lists begin with
// /home/u/.config/kde-mimeapps.list, then /home/u/.config/mimeapps.list, then those of /etc/xdg,
// and end with the applications folders.
CDesktopApps::CDesktopApps()
{
    const std::string dataHome = HomeFolder("XDG_DATA_HOME", "/.local/share");
    const std::string configHome = HomeFolder("XDG_CONFIG_HOME", "/.config");
    m_dataFolders.push_back(dataHome);
    for (const std::string& f : FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        m_dataFolders.push_back(f);
    std::vector<std::string> listFolders{configHome};
    for (const std::string& f : FolderList("XDG_CONFIG_DIRS", "/etc/xdg"))
        listFolders.push_back(f);
    for (const std::string& f : m_dataFolders)
        listFolders.push_back(f + "/applications");
    const std::vector<std::string> desktops = CurrentDesktops();
    for (const std::string& folder : listFolders) {
        for (const std::string& desktop : desktops)
            m_listFiles.push_back(folder + "/" + desktop + "-mimeapps.list");
        m_listFiles.push_back(folder + "/mimeapps.list");
    }
}

void CDesktopApps::ScanEntries() const
{
    if (m_scanned)
        return;
    // Set even if no folder can be read, so the scan is not repeated; applications installed later
    // are seen only by a new object.
    m_scanned = true;
    std::set<std::string> seen;
    for (const std::string& data : m_dataFolders) {
        // Each folder's files in name order, subfolders giving "sub-name.desktop" ids.
        std::vector<std::pair<std::string, std::string>> stack{{data + "/applications", ""}};
        std::vector<std::pair<std::string, std::string>> found;
        // stat follows links, so a link to a parent folder would make the walk endless; the limit
        // of 1000 folders per data folder ends it.
        for (int folders = 0; !stack.empty() && folders < 1000; ++folders) {
            // These are copies, because pop_back destroys the element they come from.
            const auto [folder, prefix] = stack.back();
            stack.pop_back();
            DIR* dir = opendir(folder.c_str());
            if (!dir)
                continue;
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                const std::string path = folder + "/" + name;
                struct stat st {
                };
                if (stat(path.c_str(), &st) != 0)
                    continue;
                // The prefix grows with each level: "kde/app.desktop" gets the id
                // "kde-app.desktop". The size test below keeps the subtraction of 8 from wrapping
                // and passes over a file named just ".desktop".
                if (S_ISDIR(st.st_mode))
                    stack.emplace_back(path, prefix + name + "-");
                else if (S_ISREG(st.st_mode) && name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0)
                    found.emplace_back(prefix + name, path);
            }
            closedir(dir);
        }
        // readdir gives no fixed order, so sorting makes lookups repeatable. It also settles equal
        // ids in one folder by path: "a-b.desktop" comes before "a/b.desktop" and wins.
        std::sort(found.begin(), found.end());
        for (const auto& [id, path] : found)
            if (seen.insert(id).second)
                m_entries.emplace_back(id, path);
    }
}

// An id never contains '/', since the scan joins subfolders with '-'. The entry may be overwritten
// even when the result is false.
bool CDesktopApps::FindEntry(const std::string& id, CDesktopEntry& entry) const
{
    if (id.empty() || id.find('/') != std::string::npos)
        return false;
    ScanEntries();
    for (const auto& [known, path] : m_entries) {
        if (known != id)
            continue;
        std::string text;
        // There is one path per id, so a failure ends the search: a user's entry with Hidden=true
        // also hides the system's entry of the same id.
        if (!ReadFile(path, text) || !ParseDesktopEntry(text, entry))
            return false;
        entry.id = id;
        entry.path = path;
        return true;
    }
    return false;
}

bool CDesktopApps::DefaultFor(const std::string& type, CDesktopEntry& entry) const
{
    std::vector<std::vector<KeyGroup>> lists;
    for (const std::string& file : m_listFiles) {
        std::string text;
        // An unreadable or missing list counts as an empty one, which is the normal case for most
        // of the paths.
        lists.push_back(ReadFile(file, text) ? ParseKeyFile(text) : std::vector<KeyGroup>());
    }
    auto idsOf = [&](const std::vector<KeyGroup>& groups, const char* group) {
        for (const KeyGroup& g : groups)
            if (g.name == group)
                if (const std::string* v = g.Find(type))
                    return SplitList(*v);
        return std::vector<std::string>();
    };
    // 1. The first installed default of the most important file.
    for (const std::vector<KeyGroup>& groups : lists)
        for (const std::string& id : idsOf(groups, "Default Applications"))
            if (FindEntry(id, entry))
                return true;
    // 2. Added associations, unless a file at least as important removed them.
    std::set<std::string> removed;
    // removed grows along the way, so order decides: an association added in the first file holds
    // even if the second removes it, while a removal in the same file wins. After the loop it
    // holds the removals of all files, as step 3 needs.
    for (const std::vector<KeyGroup>& groups : lists) {
        for (const std::string& id : idsOf(groups, "Removed Associations"))
            removed.insert(id);
        for (const std::string& id : idsOf(groups, "Added Associations"))
            if (!removed.count(id) && FindEntry(id, entry))
                return true;
    }
    // 3. The installed entries that list the type.
    ScanEntries();
    for (const auto& [id, path] : m_entries) {
        if (removed.count(id))
            continue;
        std::string text;
        // Parsing into a candidate keeps entries that don't list the type from overwriting the
        // caller's entry.
        CDesktopEntry candidate;
        if (!ReadFile(path, text) || !ParseDesktopEntry(text, candidate))
            continue;
        if (std::find(candidate.mimeTypes.begin(), candidate.mimeTypes.end(), type) == candidate.mimeTypes.end())
            continue;
        entry = candidate;
        entry.id = id;
        entry.path = path;
        return true;
    }
    return false;
}

// The type weighs more than the source: for text/x-csrc, then text/plain, an installed application
// that merely lists text/x-csrc wins over a chosen default for text/plain.
bool CDesktopApps::DefaultApplicationFor(const std::vector<std::string>& types, CDesktopEntry& entry) const
{
    for (const std::string& type : types)
        if (!type.empty() && DefaultFor(type, entry))
            return true;
    return false;
}
