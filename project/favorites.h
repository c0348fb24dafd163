// Internet shortcut files (".url") for Add to Favorites: one file per address in the program's
// favourites folder, named after the address's host, written as text with CR LF line ends:
//   [DEFAULT] / BASEURL=<address> / [InternetShortcut] / URL=<address> / IconFile=<program> /
//   IconIndex=0
// with no line end after the last line. The same address again rewrites its own file; another
// address on the same host gets the next free name ("host-1.url", "host-2.url", ...).
#pragma once

#include <string>

// The first four lines, without a line end after the last.
std::string ShortcutHead(const std::string& address);
// The file name part for a host: letters, digits, '.' and '-' as they are, every other byte
// '-'; "favorite" in place of "", "." and "..".
std::string ShortcutBaseName(const std::string& host);
// The address as a line of the file holds it: CR, LF and NUL written as %0D, %0A and %00.
std::string ShortcutAddress(const std::string& address);
// Writes the shortcut for the address into the folder (which ends with '/'); the path written,
// empty when nothing could be written.
std::string WriteShortcut(const std::string& folder, const std::string& host, const std::string& address,
                          const std::string& programPath);
// The program's favourites folder, $XDG_DATA_HOME/quarn/favorites/ (made, 0700, when missing);
// empty when it cannot be made.
std::string FavoritesFolder();
