// The registry: a typed store of keys and values of our own, shared by both programs and safe for
// several processes at once. Both roots are per user.
//
// On disk (everything below $XDG_CONFIG_HOME/quarn/registry, XDG_CONFIG_HOME defaulting to ~/.config):
//   HKCU/, HKLM/          the root keys HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE
//   HKCU/.lock            taken shared by writers, alone by a key deletion (flock)
//   <key>/K<name>/        a sub-key is a folder inside its parent's folder
//   <key>/K<name>/.name   the sub-key's name as first created (original case), bytes
//   <key>/V<name>         a value is one file: "QRV1", type (u32 LE), name length N (u32 LE),
//                         the value name in original case (N bytes), then the data bytes to the end
//   protect.key           the per-user key of protect.h (32 bytes)
// <name> is the name folded to ASCII lower case, with every byte outside [a-z0-9 ._-] written as
// %XX (upper-case hex); a folded name whose escaped form is longer than 200 bytes becomes "#" and
// 32 hex digits of its hash. So names compare ignoring ASCII case, and the stored name is checked on
// every read. Names beginning with "." (temporaries, keys being deleted) are never keys or values.
// Folders are made 0700, files 0600.
//
// Every write goes to a temporary file beside the value, is fsynced and renamed over it, so a
// reader sees the old or the new value whole. Deleting a key renames its folder away in one step
// (then removes it), so it vanishes whole; holding the root's lock alone meanwhile, it never
// meets a write half done, and a later write makes the key anew. Writers share the lock, and
// writers of different values never touch each other.
//
// HKEY_CLASSES_ROOT exists only so that callers reading shell registrations compile and find
// nothing: this platform keeps file types in the freedesktop MIME database, which
// RegFileTypeOfExtension answers from. The root is empty and read-only.
//
// Key paths use "\" between names, as in "Software\Corvantis\Tarnwick Quarn\Settings"; empty
// names between separators are skipped, and the empty path is the root key itself. An empty value
// name is the key's default value. Names and data are bytes and pass through unchanged.
// Every routine reports failure by its result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum HKEY : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
};

// Value types, numbered as the stored files carry them.
enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
};

struct RegValue {
    uint32_t type = REG_NONE;
    std::string data;
};

// The store's folder, $XDG_CONFIG_HOME/quarn/registry (not created here).
std::string RegStoreFolder();

// True when the key exists.
bool RegStoreKeyExists(HKEY root, const std::string& key);
// Creates the key and every missing key above it; true when it exists afterwards.
bool RegStoreCreateKey(HKEY root, const std::string& key);
// Reads a value; false (value untouched) when the key or the value is missing or unreadable.
bool RegStoreRead(HKEY root, const std::string& key, const std::string& name, RegValue& value);
// Writes a value atomically, creating the key as needed; true on success.
bool RegStoreWrite(HKEY root, const std::string& key, const std::string& name, uint32_t type, const std::string& data);
// Deletes a value; true when it existed and is gone.
bool RegStoreDeleteValue(HKEY root, const std::string& key, const std::string& name);
// Deletes a key with all its sub-keys and values; true when it existed and is gone. The root
// itself (empty path) cannot be deleted.
bool RegStoreDeleteKey(HKEY root, const std::string& key);
// Names of the sub-keys and of the values of a key, in original case, sorted by folded name;
// empty when the key is missing.
std::vector<std::string> RegStoreEnumKeys(HKEY root, const std::string& key);
std::vector<std::string> RegStoreEnumValues(HKEY root, const std::string& key);

// The 4 little-endian bytes of a REG_DWORD.
std::string RegDwordBytes(uint32_t value);
// The first 4 bytes of data as a little-endian number; shorter data zero-extended.
uint32_t RegBytesDword(const std::string& data);

// The file type registered for an extension (".htm", dot included), from the freedesktop MIME
// database: its MIME type name ("text/html"), or empty when no type claims the extension.
std::string RegFileTypeOfExtension(const std::string& extension);
