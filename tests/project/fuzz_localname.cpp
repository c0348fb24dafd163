// Address to local path. The first byte picks the settings, the link kind, the number and whether
// the rest is an address text for the parser or raw host, directory and file texts as a project
// file may bring them (separated by NUL bytes). Whatever comes in, the relative path must be plain
// components below the folder, each a valid file name within 255 bytes, and the full local path
// must begin with the project folder and stay within the platform's limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "project/localname.h"

namespace
{

const char FOLDER[] = "/fuzz/project/site/";

void Check(const CBuf& relative)
{
    if (!localname::IsBelowFolder(relative))
        std::abort();
    const char* p = relative.GetData();
    const int n = relative.GetLength();
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\\') {
            unsigned char c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 || c == 0x7F || c == '/')
                std::abort();
            continue;
        }
        int length = i - start;
        if (length > LOCAL_NAME_MAX)
            std::abort();
        if ((length == 1 && p[start] == '.') || (length == 2 && p[start] == '.' && p[start + 1] == '.'))
            std::abort();
        if (length == 0 && !(i == n && i > 0) && n != 0)
            std::abort();
        start = i + 1;
    }
    CBuf full = localname::LocalPath(FOLDER, relative);
    const int folderLength = static_cast<int>(std::strlen(FOLDER));
    if (full.IsEmpty()) {
        if (folderLength + n <= LOCAL_PATH_MAX)
            std::abort();
        return;
    }
    if (full.GetLength() > LOCAL_PATH_MAX || std::strncmp(full.GetData(), FOLDER, folderLength) != 0)
        std::abort();
    // No "/./", "/../" or "//" in the joined path: it names a place below the folder.
    const std::string text(full.GetData(), static_cast<size_t>(full.GetLength()));
    if (text.find("/../") != std::string::npos || text.find("/./") != std::string::npos ||
        text.find("//") != std::string::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t choice = data[1];
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);

    CAddrDb db;
    CActiveAddrDb active(db);
    CProjectSettings settings;
    settings.SetFlag(PS_REPLICATE_DIRS, mode & 1);
    settings.SetFlag(PS_BROWSER_NAMES, mode & 2);
    static const BYTE kinds[] = {LINK_HREF,    LINK_IMAGE,    LINK_APPLET_CODE,       LINK_CODEBASE,
                                 LINK_ARCHIVE, LINK_RESOURCE, LINK_CODEBASE_RESOURCE, LINK_APPLET_RESOURCE,
                                 LINK_OBJECT,  LINK_SRC,      LINK_APPLET_RESOURCE2,  12};
    const BYTE kind = kinds[(mode >> 2) % (sizeof kinds)];

    int index = -1;
    if (mode & 0x80) {
        // Raw texts: host NUL directory NUL file.
        size_t a = rest.find('\0');
        size_t b = a == std::string::npos ? std::string::npos : rest.find('\0', a + 1);
        std::string host = rest.substr(0, a);
        std::string dir = a == std::string::npos ? "/" : rest.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        std::string file = b == std::string::npos ? "" : rest.substr(b + 1);
        CUrl url((mode & 0x40) ? SCHEME_DRIVE : SCHEME_HTTP, static_cast<WORD>(choice % 30), host.c_str(), dir.c_str(),
                 file.c_str());
        index = db.Add(url, kind, ADDR_NONE, nullptr);
    } else {
        CUrl url(rest.c_str(), theDefaultUrl, false);
        if (url.GetScheme() == SCHEME_UNKNOWN)
            return 0;
        index = db.Add(url, kind, ADDR_NONE, nullptr);
    }
    if (index < 0)
        return 0;
    CAddrRec& rec = *db.GetRecord(index);
    rec.SetTypeNumber(static_cast<WORD>(choice % 6));
    // A second record for a collision, a redirect to the first, and a resource of the first.
    CUrl second("http://www.example.com/index.htm", theDefaultUrl, false);
    int other = db.Add(second, LINK_HREF, ADDR_NONE, nullptr);
    if (other >= 0 && (choice & 0x40)) {
        db.GetRecord(other)->SetStatus(301);
        db.GetRecord(other)->SetRedirectIndex(static_cast<WORD>(index));
    }
    if (choice & 0x20)
        rec.SetRedirectIndex(static_cast<WORD>(other >= 0 ? other : 0));

    const int projectPathLength = (choice & 0x10) ? 250 : 20;
    CLocalNamer namer(settings, db, projectPathLength);
    if (choice & 0x80) {
        // A number as a loaded file may hold it.
        rec.SetLocalFile(static_cast<LONG>(static_cast<int8_t>(mode)) * 1000003);
    }
    Check(namer.RelativePath(rec));
    if (other >= 0)
        Check(namer.RelativePath(*db.GetRecord(other)));
    CBuf name = namer.LocalName(rec);
    if (name.FindOneOf("/\\") >= 0 || name.GetLength() > LOCAL_NAME_MAX)
        std::abort();
    CLocalNamer reader(static_cast<const CProjectSettings&>(settings), db);
    Check(reader.RelativePath(rec));
    CBuf cleaned(rest.data(), static_cast<int>(rest.size()));
    Check(localname::SanitizeLocalPath(cleaned));
    return 0;
}
