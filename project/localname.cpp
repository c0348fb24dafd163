// Local file names and paths: the base name, the relative path with its applet layouts and
// redirects, the local-file number and the cleaning of every component.
#include "project/localname.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/base/checksum.h"
#include "core/base/url.h"
#include "core/page/linkinfo.h"

const char BAD_REDIRECT_PATH[] = "err:bad_redirect";

namespace
{

// Plain or numbered names tried before a record takes the short form: more than the table can
// hold names, so only a name that the number does not change ends the loop early.
const int MAX_NAME_TRIES = 0x10000 + 1;

// What a component goes through besides the safety cleaning.
enum : unsigned {
    PART_DECODE = 1,   // percent escapes are decoded (once)
    PART_RESERVED = 2, // : * ? " < > | become "-"
};

// A byte that cannot stand in a component here or in the stored form: either separator, NUL and
// the control bytes.
bool IsUnsafeByte(unsigned char c)
{
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F;
}

bool IsReservedByte(unsigned char c)
{
    return std::strchr(":*?\"<>|", c) != nullptr && c != 0;
}

// Cuts a component to the file system's limit without leaving part of a UTF-8 sequence; bytes
// that are no UTF-8 (a run of continuation bytes longer than a sequence) are cut at the limit.
void CutToNameLimit(CBuf& part)
{
    if (part.GetLength() <= LOCAL_NAME_MAX)
        return;
    int cut = LOCAL_NAME_MAX;
    while (cut > LOCAL_NAME_MAX - 3 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80)
        --cut;
    if ((static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80)
        cut = LOCAL_NAME_MAX;
    part.SetEnd(cut);
}

// The dot names that mean this folder and the one above become dashes.
void MapDotName(CBuf& part)
{
    if (part.GetLength() == 1 && part[0] == '.')
        part.Assign("-");
    else if (part.GetLength() == 2 && part[0] == '.' && part[1] == '.')
        part.Assign("--");
}

// One cleaned component; nothing for an empty one.
void AddPart(std::vector<CBuf>& parts, const char* text, int length, unsigned how)
{
    CBuf part(text, length);
    if (how & PART_DECODE)
        part.DecodeEscapes();
    for (int i = 0; i < part.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(part[i]);
        if (IsUnsafeByte(c) || ((how & PART_RESERVED) && IsReservedByte(c)))
            part[i] = '-';
    }
    MapDotName(part);
    if (part.IsEmpty())
        return;
    CutToNameLimit(part);
    parts.push_back(part);
}

// A path text split at either separator, each component decoded and cleaned.
void AddPathText(std::vector<CBuf>& parts, const char* text, int length)
{
    int start = 0;
    for (int i = 0; i <= length; ++i) {
        if (i == length || text[i] == '/' || text[i] == '\\') {
            AddPart(parts, text + start, i - start, PART_DECODE | PART_RESERVED);
            start = i + 1;
        }
    }
}

void AddPathText(std::vector<CBuf>& parts, const CBuf& text)
{
    AddPathText(parts, text.GetData(), text.GetLength());
}

// Drops the deepest directories (never the first folder or the name) until the joined path fits.
void FitPath(std::vector<CBuf>& parts)
{
    auto total = [&]() {
        size_t n = parts.empty() ? 0 : parts.size() - 1;
        for (const CBuf& p : parts)
            n += static_cast<size_t>(p.GetLength());
        return n;
    };
    while (parts.size() > 2 && total() > static_cast<size_t>(LOCAL_RELATIVE_MAX))
        parts.erase(parts.end() - 2);
}

CBuf JoinParts(const std::vector<CBuf>& parts, bool folder)
{
    CBuf out(0, 32);
    for (const CBuf& p : parts) {
        if (!out.IsEmpty())
            out.Append("\\");
        out.AppendBuf(p);
    }
    if (folder && !out.IsEmpty())
        out.Append("\\");
    out.GetText();
    return out;
}

// Kinds whose files keep the server's layout and always have number 1.
bool HasAppletLayout(BYTE kind)
{
    return kind == LINK_APPLET_CODE || kind == LINK_CODEBASE || kind == 12 ||
           (kind >= LINK_ARCHIVE && kind <= LINK_APPLET_RESOURCE2);
}

bool IsClassFileKind(BYTE kind)
{
    return kind == LINK_APPLET_CODE || kind == 12 || kind == LINK_APPLET_RESOURCE2;
}

} // namespace

CLocalNamer::CLocalNamer(const CProjectSettings& settings, CAddrDb& db)
    : m_settings(settings), m_writable(nullptr), m_db(db), m_projectPathLength(0)
{
}

CLocalNamer::CLocalNamer(CProjectSettings& settings, CAddrDb& db, int projectPathLength)
    : m_settings(settings), m_writable(&settings), m_db(db), m_projectPathLength(projectPathLength)
{
}

CBuf CLocalNamer::ServerFolder(const CAddrRec& rec)
{
    if (rec.GetScheme() != SCHEME_DRIVE) {
        // A user name and password written into a starting address name no folder.
        const char* host = rec.GetHost();
        const char* at = std::strrchr(host, '@');
        return CBuf(at ? at + 1 : host);
    }
    WORD drive = rec.GetPort();
    if (drive < 26) {
        char letter[2] = {static_cast<char>('a' + drive), 0};
        return CBuf(letter);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(drive));
    return CBuf(number);
}

CBuf CLocalNamer::PathAndFile(const CAddrRec& rec)
{
    CBuf text(rec.GetPath());
    text.Append(rec.GetFileName());
    text.GetText();
    return text;
}

CBuf CLocalNamer::NameFor(const CAddrRec& rec, LONG number)
{
    if (rec.GetLinkKind() == LINK_CODEBASE)
        return CBuf();
    CBuf name(rec.GetFileName());
    if (name.IsEmpty()) {
        BYTE scheme = rec.GetScheme();
        name.Assign(scheme == SCHEME_HTTP || scheme == SCHEME_HTTPS ? "index.htm" : "index.txt");
    }
    name = localname::FileNameAsStored(name.GetText());
    const bool fixExtensions = m_settings.GetFlag(PS_BROWSER_NAMES);
    CBuf full;
    CBuf kept;
    if (number > 1 || number < 0 || fixExtensions) {
        full = name.GetExtension();
        kept = full;
        int dash = kept.FindChar('-');
        if (dash >= 0)
            kept.SetEnd(dash);
        full.GetText();
        kept.GetText();
    }
    if (number < 0) {
        char text[32];
        std::snprintf(text, sizeof text, "fi%06lld.", -static_cast<long long>(number));
        name.Assign(text);
        name.AppendBuf(kept);
    } else if (number > 1) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%ld", static_cast<long>(number) - 1);
        name.StripExtension();
        name.Append(suffix);
        if (!kept.IsEmpty()) {
            name.Append(".");
            name.AppendBuf(kept);
        }
    }
    if (fixExtensions) {
        const WORD type = rec.GetTypeNumber();
        if (rec.IsHtmlPage()) {
            if (!full.Equals("htm") && !full.Equals("html"))
                name.Append(".htm");
        } else if (type == 4) {
            if (!full.Equals("gif"))
                name.Append(".gif");
        } else if (type == 3) {
            if (!full.Equals("jpg") && !full.Equals("jpeg"))
                name.Append(".jpg");
        }
    }
    MapDotName(name);
    CutToNameLimit(name);
    name.GetText();
    return name;
}

CBuf CLocalNamer::LocalName(CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    if (rec.GetLinkKind() == LINK_CODEBASE)
        return CBuf();
    LONG number = rec.GetLocalFile();
    if (number == 0)
        number = Assign(rec);
    return NameFor(rec, number);
}

CBuf CLocalNamer::RelativePath(CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    return Relative(rec, 0);
}

CBuf CLocalNamer::Relative(CAddrRec& rec, int depth)
{
    LONG number = rec.GetLocalFile();
    if (number == 0 && !rec.IsRedirect() && !HasAppletLayout(rec.GetLinkKind()))
        number = Assign(rec);
    return PathFor(rec, number, depth);
}

CBuf CLocalNamer::PathFor(CAddrRec& rec, LONG number, int depth)
{
    if (rec.IsRedirect()) {
        // A redirect shares the file of the record at the end of its chain.
        CAddrRec* target = rec.IsBadRedirect() ? nullptr : m_db.GetRecord(rec.GetRedirectIndex());
        if (!target || depth > m_db.GetRecordCount())
            return CBuf(BAD_REDIRECT_PATH);
        return Relative(*target, depth + 1);
    }
    std::vector<CBuf> parts;
    if (m_settings.GetFlag(PS_REPLICATE_DIRS)) {
        CBuf server = ServerFolder(rec);
        AddPart(parts, server.GetData(), server.GetLength(), PART_DECODE | PART_RESERVED);
        AddPathText(parts, CBuf(rec.GetPath()));
    }
    const BYTE kind = rec.GetLinkKind();
    const char* file = rec.GetFileName();
    const int fileLength = static_cast<int>(std::strlen(file));
    switch (kind) {
    case LINK_ARCHIVE:
    case LINK_RESOURCE:
    case LINK_CODEBASE_RESOURCE:
        // Archives and resources keep the server's layout below where the page's files go.
        AddPathText(parts, CBuf(rec.GetPath()));
        AddPart(parts, file, fileLength, PART_DECODE | PART_RESERVED);
        break;
    case LINK_CODEBASE:
        FitPath(parts);
        return JoinParts(parts, true);
    case LINK_APPLET_RESOURCE: {
        // A resource of an applet keeps its place relative to the applet's directory.
        const CAddrRec* applet = m_db.GetRecord(rec.GetRedirectIndex());
        CBuf pathAndFile = PathAndFile(rec);
        const char* appletDir = applet ? applet->GetPath() : "";
        const int dirLength = static_cast<int>(std::strlen(appletDir));
        if (applet && applet->GetLinkKind() == LINK_APPLET_CODE && applet->GetHostNumber() == rec.GetHostNumber() &&
            dirLength > 0 && pathAndFile.StartsWith(appletDir)) {
            AddPathText(parts, pathAndFile.GetData() + dirLength - 1, pathAndFile.GetLength() - dirLength + 1);
        } else {
            parts.clear();
            AddPart(parts, file, fileLength, 0);
        }
        break;
    }
    default:
        if (IsClassFileKind(kind)) {
            // A dotted class name: its packages become folders, the last dot stays.
            CBuf name(file);
            name.ReplaceChar('.', '/');
            int last = name.FindLastOf("/");
            if (last >= 0)
                name[last] = '.';
            AddPathText(parts, name);
        } else {
            CBuf name = NameFor(rec, number);
            AddPart(parts, name.GetData(), name.GetLength(), 0);
        }
        break;
    }
    FitPath(parts);
    return JoinParts(parts, false);
}

LONG CLocalNamer::Assign(CAddrRec& rec)
{
    CActiveAddrDb active(m_db);
    if (rec.IsPlaceholder())
        return 0;
    LONG number = rec.GetLocalFile();
    if (number != 0 || !m_writable)
        return number;
    if (HasAppletLayout(rec.GetLinkKind())) {
        rec.SetLocalFile(1);
        return 1;
    }
    const long long room = 256LL - m_projectPathLength;
    CBuf previous;
    for (LONG candidate = 1; candidate < MAX_NAME_TRIES; ++candidate) {
        CBuf path = PathFor(rec, candidate, 0);
        // A path the number does not change (a redirect's, an error marker) can never become new.
        bool same = candidate > 1 && path.GetLength() == previous.GetLength() &&
                    std::memcmp(path.GetData(), previous.GetData(), static_cast<size_t>(path.GetLength())) == 0;
        if (path.GetLength() > room || same || !localname::IsBelowFolder(path))
            break;
        CDWordSet& names = m_db.NameSet();
        const int before = names.GetCount();
        names.Find(localname::NameChecksum(path), true);
        if (names.GetCount() > before) {
            rec.SetLocalFile(candidate);
            return candidate;
        }
        previous = path;
    }
    LONG counter = m_writable->GetSigned(PS_SHORT_NAME_COUNTER);
    if (counter > INT32_MIN)
        --counter;
    m_writable->SetNumber(PS_SHORT_NAME_COUNTER, static_cast<DWORD>(counter));
    rec.SetLocalFile(counter);
    return counter;
}

namespace localname
{

CBuf FileNameAsStored(const char* fileName)
{
    CBuf name(fileName);
    name.DecodeEscapes();
    for (int i = 0; i < name.GetLength(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsUnsafeByte(c) || IsReservedByte(c) || c == '#')
            name[i] = '-';
    }
    return name;
}

const CProjectSettings& DefaultSettings()
{
    static const CProjectSettings defaults;
    return defaults;
}

CBuf& SanitizeLocalPath(CBuf& path)
{
    std::vector<CBuf> parts;
    AddPathText(parts, path);
    path = JoinParts(parts, false);
    return path;
}

uint32_t NameChecksum(const CBuf& relative)
{
    CBuf lower(relative);
    for (int i = 0; i < lower.GetLength(); ++i) {
        char c = lower[i];
        if (c >= 'A' && c <= 'Z')
            lower[i] = static_cast<char>(c - 'A' + 'a');
    }
    return Crc32(lower.GetData(), lower.GetLength());
}

bool IsBelowFolder(const CBuf& relative)
{
    int start = 0;
    const int length = relative.GetLength();
    for (int i = 0; i <= length; ++i) {
        if (i < length && relative[i] != '\\' && relative[i] != '/' && relative[i] != 0)
            continue;
        if (i < length && relative[i] == 0)
            return false;
        int n = i - start;
        const char* part = relative.GetData() + start;
        // Only a folder path (a code base) may end with a separator.
        if (n == 0 && !(i == length && i > 0))
            return length == 0;
        if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.'))
            return false;
        start = i + 1;
    }
    return true;
}

CBuf LocalPath(const char* folder, const CBuf& relative)
{
    const int folderLength = folder ? static_cast<int>(std::strlen(folder)) : 0;
    if (folderLength == 0 || folder[folderLength - 1] != '/' || !IsBelowFolder(relative) ||
        folderLength + relative.GetLength() > LOCAL_PATH_MAX)
        return CBuf();
    CBuf path(folder);
    CBuf tail(relative);
    tail.ReplaceChar('\\', '/');
    path.AppendBuf(tail);
    path.GetText();
    return path;
}

} // namespace localname
