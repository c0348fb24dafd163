/*
 * Builds Internet shortcut text and writes it to a file named after the host. The head made from
 * an address serves twice: as the start of the text to write, and as the mark by which
 * WriteShortcut knows a file that already holds this address. FavoritesFolder returns its path
 * with a closing '/', which WriteShortcut needs because it joins folder and name as they are.
 * Functions that return a path report failure as an empty string.
 */
#include "project/favorites.h"

#include <QStandardPaths>

#include <sys/stat.h>

#include <cstdio>

#include "platform/ascii.h"
#include "platform/fileops.h"

namespace
{

const int kMaxNames = 10000; // numbered names tried for one host at the most

// Letter case is ignored, so addresses that differ in case alone share one file.
bool BeginsWithNoCase(const std::string& text, const std::string& head)
{
    if (text.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (ToLower(static_cast<unsigned char>(text[i])) != ToLower(static_cast<unsigned char>(head[i])))
            return false;
    return true;
}

bool ReadWhole(const std::string& path, std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    text.clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    std::fclose(f);
    return true;
}

} // namespace

std::string ShortcutAddress(const std::string& address)
{
    std::string out;
    // The format is line based: a raw CR or LF would end the URL line early and start a line of
    // its own.
    for (char c : address) {
        if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (c == '\0')
            out += "%00";
        else
            out += c;
    }
    return out;
}

std::string ShortcutHead(const std::string& address)
{
    const std::string line = ShortcutAddress(address);
    return "[DEFAULT]\r\nBASEURL=" + line + "\r\n[InternetShortcut]\r\nURL=" + line;
}

std::string ShortcutBaseName(const std::string& host)
{
    std::string name;
    for (char c : host)
        name += IsAlpha(static_cast<unsigned char>(c)) || IsDigit(static_cast<unsigned char>(c)) || c == '.' || c == '-'
                    ? c
                    : '-';
    return name.empty() || name == "." || name == ".." ? std::string("favorite") : name;
}

std::string WriteShortcut(const std::string& folder, const std::string& host, const std::string& address,
                          const std::string& programPath)
{
    const std::string head = ShortcutHead(address);
    const std::string base = folder + ShortcutBaseName(host);
    for (int n = 0; n < kMaxNames; ++n) {
        const std::string path = n == 0 ? base + ".url" : base + "-" + std::to_string(n) + ".url";
        struct stat st {
        };
        // A failed lstat is taken to mean a free name. A link is seen as itself here, so even a
        // dangling one counts as taken and is passed over.
        if (lstat(path.c_str(), &st) == 0) {
            // Only this address's own shortcut is written over.
            std::string old;
            // The line end after BASEURL closes the address inside the head, so a file for h/ab
            // does not match the head for h/a.
            if (!S_ISREG(st.st_mode) || !ReadWhole(path, old) || !BeginsWithNoCase(old, head))
                continue;
        }
        const std::string text = head + "\r\nIconFile=" + programPath + "\r\nIconIndex=0";
        // A failed write ends the search; the next number is not tried.
        return fileops::WriteFileAtomic(path.c_str(), text.data(), text.size()) ? path : std::string();
    }
    return std::string();
}

std::string FavoritesFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::string();
    const std::string folder = data.toStdString() + "/quarn/favorites";
    if (!fileops::MakeFolderPath(folder.c_str(), 0700))
        return std::string();
    return folder + "/";
}
