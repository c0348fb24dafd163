// freedesktop autostart entries (process.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fileops.h"
#include "platform/process.h"

namespace
{

bool IsReserved(char c)
{
    // strchr also matches the NUL that ends the set, so a NUL character has to be ruled out
    // separately.
    return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr && c != '\0';
}

// One argument as the Exec key's quoting rules want it, % doubled.
std::string QuoteArgument(const std::string& argument)
{
    // An empty argument must be written as "" or it would vanish from the line. The result is
    // therefore never empty, which DesktopExecValue relies on when it places separators.
    bool quote = argument.empty();
    for (char c : argument)
        quote = quote || IsReserved(c);
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        // These four keep a special meaning even inside double quotes, so a$b comes out as "a\$b".
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
        // Doubled with or without quotes, because a single % begins a field code in an Exec line:
        // 50% becomes 50%%.
        if (c == '%')
            out += '%';
    }
    if (quote)
        out += '"';
    return out;
}

// The escapes of every string value; a leading blank would be taken for the space after '='.
std::string EscapeValue(const std::string& value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case ' ':
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool HasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

} // namespace

// Returns an empty string when neither variable holds an absolute path; callers treat that as
// failure.
std::string AutostartFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') { // relative values are invalid by the base-directory rules
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return std::string();
        base = std::string(home) + "/.config";
    }
    // "/cfg//" becomes "/cfg"; the size test keeps a lone "/" from being emptied.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/autostart";
}

std::string AutostartEntryPath(const std::string& name)
{
    const std::string folder = AutostartFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".desktop";
}

// Two layers, and their order matters: each argument is quoted first, then the joined line is
// escaped as a string value. The argument a\b is quoted as "a\\b" and stored as "a\\\\b", since a
// reader undoes the layers in reverse.
std::string DesktopExecValue(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(argument);
    }
    return EscapeValue(line);
}

bool WriteAutostartEntry(const std::string& name, const std::string& title, const std::vector<std::string>& argv)
{
    // A '/' in the name would lead out of the folder, and a NUL would cut the path short at
    // c_str(). Everything is checked before the folder is made, so a refused entry leaves nothing
    // on disk.
    if (argv.empty() || argv[0].empty() || name.empty() || name.find('/') != std::string::npos || HasNul(name) ||
        HasNul(title))
        return false;
    for (const std::string& argument : argv) {
        if (HasNul(argument))
            return false;
    }
    const std::string folder = AutostartFolder();
    if (folder.empty() || !fileops::MakeFolderPath(folder.c_str(), 0700))
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Version=1.0\n"
                              "Name=" +
                              EscapeValue(title) +
                              "\n"
                              "Exec=" +
                              DesktopExecValue(argv) +
                              "\n"
                              "Terminal=false\n";
    return fileops::WriteFileAtomic(AutostartEntryPath(name).c_str(), entry.data(), entry.size());
}

bool RemoveAutostartEntry(const std::string& name)
{
    const std::string path = AutostartEntryPath(name);
    if (path.empty() || name.empty() || name.find('/') != std::string::npos)
        return false;
    // An entry that is already gone counts as success, so removing twice returns true both times.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}
