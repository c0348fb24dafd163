// The registry store: one folder per key, one file per value (layout in registry.h).
#include "platform/registry.h"

#include <QMimeDatabase>
#include <QString>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regfile.h"

namespace
{

const char kMagic[4] = {'Q', 'R', 'V', '1'};
const size_t kHeader = 12;
const size_t kMaxEscaped = 200;
// A write that keeps finding its key removed gives up after this many tries.
const int kAttempts = 50;

unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

std::string FoldName(const std::string& name)
{
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    return out;
}

bool PlainByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '_' || c == '-';
}

const char kHex[] = "0123456789ABCDEF";

// The file-name form of a name (without its K or V).
std::string EncodeName(const std::string& name)
{
    std::string folded = FoldName(name);
    std::string out;
    for (char ch : folded) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (PlainByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.size() <= kMaxEscaped)
        return out;
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(folded.data()), folded.size(), nullptr,
                       0);
    out = "#";
    for (unsigned char b : hash) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Back from the escaped form; false for a hashed or malformed name.
bool DecodeName(const std::string& enc, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < enc.size(); ++i) {
        if (enc[i] != '%') {
            if (!PlainByte(static_cast<unsigned char>(enc[i])))
                return false;
            out += enc[i];
            continue;
        }
        if (i + 2 >= enc.size())
            return false;
        int hi = HexValue(enc[i + 1]), lo = HexValue(enc[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::vector<std::string> SplitKey(const std::string& key)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos)
            end = key.size();
        if (end > start)
            parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string RootFolder(HKEY root)
{
    switch (root) {
    case HKEY_CURRENT_USER:
        return RegStoreFolder() + "/HKCU";
    case HKEY_LOCAL_MACHINE:
        return RegStoreFolder() + "/HKLM";
    default:
        return std::string();
    }
}

// The folder of a key, or empty for a root that has no folder.
std::string KeyFolder(HKEY root, const std::string& key)
{
    std::string path = RootFolder(root);
    if (path.empty())
        return path;
    for (const std::string& part : SplitKey(key))
        path += "/K" + EncodeName(part);
    return path;
}

bool IsDir(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes one folder 0700; true when it was made, false with errno otherwise (EEXIST included).
bool MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0)
        return false;
    chmod(path.c_str(), 0700);
    return true;
}

enum class Made { Ok, Retry, Fail };

// Makes the key's folders below an existing root; Retry when a folder vanished on the way.
Made EnsureKeyFolders(const std::string& rootPath, const std::string& key, std::string& folder)
{
    folder = rootPath;
    for (const std::string& part : SplitKey(key)) {
        folder += "/K" + EncodeName(part);
        if (MakeFolder(folder)) {
            if (regfile::WriteAtomic(folder, ".name", part) != 0 && errno != ENOENT)
                return Made::Fail;
            continue;
        }
        if (errno == ENOENT)
            return Made::Retry;
        if (errno != EEXIST)
            return Made::Fail;
        struct stat st;
        if (lstat(folder.c_str(), &st) != 0)
            return errno == ENOENT ? Made::Retry : Made::Fail;
        if (!S_ISDIR(st.st_mode))
            return Made::Fail;
    }
    return Made::Ok;
}

// The lock file of a root: writers hold it shared while they make keys and write into them,
// a deletion holds it alone while it takes its key away, so a write never meets a key half gone.
// Readers need no lock: every change they can see is a single rename.
class RootLock
{
public:
    RootLock(const std::string& rootPath, bool exclusive)
    {
        m_fd = open((rootPath + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return;
        int rc;
        while ((rc = flock(m_fd, exclusive ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~RootLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    RootLock(const RootLock&) = delete;
    RootLock& operator=(const RootLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Makes the key (and the folders above it), then runs inKey(folder), which answers 0 or -1 with
// errno. A key removed under us by other means than a deletion (ENOENT) is made anew and inKey
// run again.
template <class Fn> bool WithKey(HKEY root, const std::string& key, Fn inKey)
{
    std::string rootPath = RootFolder(root);
    if (rootPath.empty())
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string folder;
        if (!regfile::MakeFolders(rootPath))
            return false;
        RootLock lock(rootPath, false);
        if (!lock.Held())
            return false;
        Made made = EnsureKeyFolders(rootPath, key, folder);
        if (made == Made::Fail)
            return false;
        if (made == Made::Retry)
            continue;
        if (inKey(folder) == 0)
            return true;
        if (errno != ENOENT)
            return false;
    }
    return false;
}

bool ParseValue(const std::string& bytes, const std::string& name, RegValue& value)
{
    if (bytes.size() < kHeader || memcmp(bytes.data(), kMagic, 4) != 0)
        return false;
    uint32_t type = RegBytesDword(bytes.substr(4, 4));
    uint32_t nameLen = RegBytesDword(bytes.substr(8, 4));
    if (nameLen > bytes.size() - kHeader)
        return false;
    if (FoldName(bytes.substr(kHeader, nameLen)) != FoldName(name))
        return false;
    value.type = type;
    value.data = bytes.substr(kHeader + nameLen);
    return true;
}

// The stored name of a value file; false when the file is not a whole value.
bool StoredValueName(const std::string& path, std::string& name)
{
    std::string bytes;
    if (!regfile::ReadAll(path, bytes) || bytes.size() < kHeader || memcmp(bytes.data(), kMagic, 4) != 0)
        return false;
    uint32_t nameLen = RegBytesDword(bytes.substr(8, 4));
    if (nameLen > bytes.size() - kHeader)
        return false;
    name = bytes.substr(kHeader, nameLen);
    return true;
}

// Entries of a key's folder whose names begin with letter (K: sub-key folders, V: value files),
// sorted; folder receives the key's folder.
std::vector<std::string> ListEntries(HKEY root, const std::string& key, char letter, std::string& folder)
{
    std::vector<std::string> names;
    folder = KeyFolder(root, key);
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* ent = readdir(dir)) {
        if (ent->d_name[0] == letter && IsDir(folder + "/" + ent->d_name) == (letter == 'K'))
            names.push_back(ent->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string RegStoreFolder()
{
    const char* xdg = getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        if (home && home[0] == '/') {
            base = home;
        } else {
            struct passwd pw;
            struct passwd* found = nullptr;
            char buf[4096];
            if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
                base = found->pw_dir;
        }
        base += "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/quarn/registry";
}

bool RegStoreKeyExists(HKEY root, const std::string& key)
{
    std::string folder = KeyFolder(root, key);
    return !folder.empty() && IsDir(folder);
}

bool RegStoreCreateKey(HKEY root, const std::string& key)
{
    return WithKey(root, key, [](const std::string&) { return 0; });
}

bool RegStoreRead(HKEY root, const std::string& key, const std::string& name, RegValue& value)
{
    std::string folder = KeyFolder(root, key);
    std::string bytes;
    if (folder.empty() || !regfile::ReadAll(folder + "/V" + EncodeName(name), bytes))
        return false;
    return ParseValue(bytes, name, value);
}

bool RegStoreWrite(HKEY root, const std::string& key, const std::string& name, uint32_t type, const std::string& data)
{
    if (name.size() > UINT32_MAX)
        return false;
    std::string bytes(kMagic, 4);
    bytes += RegDwordBytes(type);
    bytes += RegDwordBytes(static_cast<uint32_t>(name.size()));
    bytes += name;
    bytes += data;
    std::string file = "V" + EncodeName(name);
    return WithKey(root, key, [&](const std::string& folder) { return regfile::WriteAtomic(folder, file, bytes); });
}

bool RegStoreDeleteValue(HKEY root, const std::string& key, const std::string& name)
{
    std::string folder = KeyFolder(root, key);
    if (folder.empty() || unlink((folder + "/V" + EncodeName(name)).c_str()) != 0)
        return false;
    regfile::SyncFolder(folder);
    return true;
}

bool RegStoreDeleteKey(HKEY root, const std::string& key)
{
    std::string folder = KeyFolder(root, key);
    if (folder.empty() || SplitKey(key).empty() || !IsDir(folder))
        return false;
    std::string parent = folder.substr(0, folder.rfind('/'));
    std::string grave = parent + "/.del.XXXXXX";
    {
        RootLock lock(RootFolder(root), true);
        if (!lock.Held() || !mkdtemp(&grave[0]))
            return false;
        // Renaming onto the fresh empty folder takes the whole key out of sight in one step.
        if (rename(folder.c_str(), grave.c_str()) != 0) {
            rmdir(grave.c_str());
            return false;
        }
        regfile::SyncFolder(parent);
    }
    // Out of sight, the rest can go without holding anyone up.
    regfile::RemoveTree(grave);
    return true;
}

std::vector<std::string> RegStoreEnumKeys(HKEY root, const std::string& key)
{
    std::vector<std::string> names;
    std::string folder;
    for (const std::string& entry : ListEntries(root, key, 'K', folder)) {
        std::string name;
        bool named = regfile::ReadAll(folder + "/" + entry + "/.name", name) && "K" + EncodeName(name) == entry;
        // A key whose creator died before naming it keeps its folded name.
        if (named || DecodeName(entry.substr(1), name))
            names.push_back(name);
    }
    return names;
}

std::vector<std::string> RegStoreEnumValues(HKEY root, const std::string& key)
{
    std::vector<std::string> names;
    std::string folder, name;
    for (const std::string& entry : ListEntries(root, key, 'V', folder)) {
        if (StoredValueName(folder + "/" + entry, name) && "V" + EncodeName(name) == entry)
            names.push_back(name);
    }
    return names;
}

std::string RegDwordBytes(uint32_t value)
{
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

uint32_t RegBytesDword(const std::string& data)
{
    uint32_t value = 0;
    for (size_t i = 0; i < data.size() && i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

std::string RegFileTypeOfExtension(const std::string& extension)
{
    // A "dot" inside a folder name leaves a path, which names no extension.
    if (extension.size() < 2 || extension[0] != '.' || extension.find_first_of("/\\", 1) != std::string::npos)
        return std::string();
    // A neutral stem: the database matches whole file names against its patterns.
    QString name = QStringLiteral("x") + QString::fromUtf8(extension.data(), static_cast<int>(extension.size()));
    QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    if (types.isEmpty())
        return std::string();
    return types.first().name().toStdString();
}
