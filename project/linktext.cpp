// The text that replaces a link in a stored page: the link mode of its target, the relative path
// to a local copy, the full address, or a script that tells why the file was not retrieved.
#include <sys/stat.h>

#include <cstring>

#include "core/page/htmlscanner.h"
#include "core/page/linkinfo.h"
#include "project/localname.h"
#include "project/pagetext.h"
#include "project/quarndoc.h"
#include "project/runstrings.h"

namespace
{

bool IsSuccess(WORD status)
{
    return status >= 200 && status <= 299;
}

const CProjectSettings& Settings()
{
    return g_pQuarnDoc->m_settings;
}

// The short (8.3) form of a path: on this platform the path itself, for a path that exists.
bool ShortPathOf(const char* path, CBuf& out)
{
    // lstat also succeeds for a link whose target is missing, so such a path counts as existing.
    struct stat st;
    if (!path || !*path || ::lstat(path, &st) != 0 || std::strlen(path) >= 520)
        return false;
    out.Assign(path);
    return true;
}

// The lower-cased text after the last '.' of the name.
CBuf ExtensionOf(const char* name)
{
    // "a.tar.GZ" gives "gz"; a name without a dot gives an empty text.
    const char* dot = std::strrchr(name, '.');
    CBuf ext(dot ? dot + 1 : "");
    ext.MakeLower();
    return ext;
}

int FirstSlash(const CBuf& text)
{
    return text.FindChar('/');
}

} // namespace

// The mode that follows from the kind of link and the settings alone, without a look at the
// status. Mode 5 is the script; modes 1 to 4 are local paths, where short names add 2 and browser
// names add 1, so both together give 4.
int CAddrRec::GetDefaultLinkMode() const
{
    if (!IsEmbedded() && GetLinkKind() != LINK_SRC)
        return 5;
    const CProjectSettings& s = Settings();
    return (s.GetFlag(PS_SHORT_NAMES) ? 3 : 1) + (s.GetFlag(PS_BROWSER_NAMES) ? 1 : 0);
}

// Chooses how links to this record are written, judged by the record at the end of its redirect
// chain. The tests run in order of precedence, so moving one changes the result for targets that
// meet several. MakeLinkText turns the number into text.
int CAddrRec::GetLinkMode()
{
    const CProjectSettings& s = Settings();
    const BYTE unretrieved = static_cast<BYTE>(s.GetNumber(PS_UNRETRIEVED_LINKS));
    CAddrRec* rec = this;
    // The count bounds the walk: a chain that runs in a circle would otherwise never end.
    for (int steps = g_pActiveAddrDb->GetRecordCount() + 1; rec->IsRedirect() && steps > 0; --steps) {
        if (rec->IsBadRedirect())
            return unretrieved != 0 ? 6 : GetDefaultLinkMode();
        rec = g_pActiveAddrDb->GetRecord(rec->GetRedirectIndex());
    }
    // A server map has no file to link to: mode 9 writes its stored text, and mode 8 leaves the
    // link text empty.
    if (rec->GetLinkKind() == LINK_SERVER_MAP)
        return rec->GetAltText().IsEmpty() ? 8 : 9;
    // With this setting even a retrieved target is linked by its full address.
    if (unretrieved == 4)
        return 6;
    const BYTE kind = rec->GetLinkKind();
    const bool success = IsSuccess(rec->GetStatus());
    if (kind == LINK_REFRESH && !success)
        return 6;
    if (kind == LINK_CODEBASE || (kind >= LINK_ARCHIVE && kind <= LINK_APPLET_RESOURCE))
        return 1;
    if (!success) {
        // An embedded target that failed still goes on to a local path unless the setting is 3.
        // For other targets 1 and 3 give the full address, 2 goes on to a local path, and the
        // remaining values take the default mode.
        if (!rec->IsEmbedded() || unretrieved == 3) {
            if (unretrieved == 1 || unretrieved == 3)
                return 6;
            if (unretrieved != 2)
                return rec->GetDefaultLinkMode();
        }
    }
    const bool shortNames = s.GetFlag(PS_SHORT_NAMES);
    if (shortNames && success) {
        CBuf shortPath;
        // Short names need the stored file on disk. A target marked as retrieved whose file is not
        // found gets the placeholder text of mode 7.
        if (!ShortPathOf(g_pQuarnDoc->LocalPathOf(*rec).GetText(), shortPath))
            return 7;
    }
    if (!s.GetFlag(PS_BROWSER_NAMES))
        return shortNames ? 3 : 1;
    const char* name = rec->GetFileName();
    const CBuf ext = ExtensionOf(name);
    const WORD type = rec->GetTypeNumber();
    // True when the name already has an extension that fits its type, so that none has to be
    // added. With browser names on, an HTML page "list.asp" gives mode 2 and "list.html" gives
    // mode 1.
    const bool keeps = (!rec->IsHtmlPage() || !*name || ext.Equals("htm") || ext.Equals("html")) &&
                       (type != 4 || ext.Equals("gif")) && (type != 3 || ext.Equals("jpg") || ext.Equals("jpeg"));
    if (keeps)
        return shortNames ? 3 : 1;
    return shortNames ? 4 : 2;
}

int CAddrRec::GetEffectiveLinkMode()
{
    // A record queued for retrieval and not answered yet is linked as it will read once
    // retrieved; its pages are rescanned only when that turns out otherwise. Short names cannot
    // be known before the file is stored, so they get no such guess.
    // At the end of the run every target's text is final.
    const WORD status = GetStatus();
    if (!HasFlag(AF_QUEUED) || (status >= 200 && status <= 299) || IsRedirect() || Settings().GetFlag(PS_SHORT_NAMES) ||
        g_pQuarnDoc->GetRunState().IsEnding())
        return GetLinkMode();
    // GetLinkMode reads the status from the record itself, so 200 is put in for the length of the
    // call and the true status set back before returning.
    SetStatus(200);
    const int mode = GetLinkMode();
    SetStatus(status);
    return mode;
}

// Gives a number that changes when the text of links to the record would change, so that two
// states can be compared without building the text. What MakeLinkText reads for a mode has to be
// mixed in here as well.
DWORD CQuarnDoc::LinkSignature(CAddrRec& rec)
{
    // GetEffectiveLinkMode and GetAltText go through g_pActiveAddrDb, while the chain below is
    // walked in m_db; both must be the same database.
    CActiveAddrDb active(m_db);
    // What the text of a link to the record is made of: the mode, and for each mode what it reads
    // (the target's local name by its number, with the type when an extension is added, the
    // reason, the map text).
    DWORD h = 2166136261u;
    // Takes the four bytes of the value, lowest first, each by XOR and then a multiplication (the
    // FNV-1a step), so the order of the mix calls matters.
    auto mix = [&h](DWORD v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    };
    CAddrRec* t = &rec;
    for (int steps = m_db.GetRecordCount() + 1; t->IsRedirect() && steps > 0; --steps) {
        if (t->IsBadRedirect()) {
            mix(0xBAD);
            // There is no final target here, so the record's own index tells one bad redirect from
            // another.
            mix(rec.GetIndex());
            return h | 1;
        }
        t = m_db.GetRecord(t->GetRedirectIndex());
    }
    // The mode the links are written with: the cached one when there is one.
    int mode = t->GetLinkModeCache();
    if (mode == 0)
        mode = t->GetEffectiveLinkMode();
    mix(static_cast<DWORD>(mode));
    // The index is that of the final target, so redirects that end at the same record get the same
    // signature.
    mix(t->GetIndex());
    switch (mode) {
    case 1:
    case 3:
        mix(static_cast<DWORD>(t->GetLocalFile()));
        break;
    case 2:
    case 4:
        mix(static_cast<DWORD>(t->GetLocalFile()));
        mix(t->GetTypeNumber());
        break;
    case 5:
        mix(static_cast<DWORD>(CString(t->GetReasonText()).GetLength()));
        mix(t->GetStatus());
        mix(t->GetFlags() & (AF_DELETED | AF_DISABLED));
        break;
    case 9: {
        const CBuf text = t->GetAltText();
        for (int i = 0; i < text.GetLength(); ++i)
            mix(static_cast<unsigned char>(text[i]));
        break;
    }
    default:
        break;
    }
    return h | 1; // never 0: 0 stands for "not known"
}

CBuf CAddrRec::GetAltText() const
{
    // For a server map the redirect index does not name a record: it is the position of the map's
    // text in MapTexts.
    const WORD n = GetRedirectIndex();
    if (n == ADDR_NONE || !g_pActiveAddrDb)
        return CBuf();
    CBuf& texts = g_pActiveAddrDb->MapTexts();
    if (n >= texts.CountStrings())
        return CBuf();
    return CBuf(texts.GetNthString(n));
}

CString CAddrRec::GetReasonText() const
{
    const WORD status = GetStatus();
    // Stays in force for a status that no branch or table row names, such as 720.
    UINT id = 7205;
    // Deleted goes before disabled, and both before the status. The ranges begin at 409 because
    // 401 to 408 have rows of their own in the table: 404 gives 7174, while 410 gives the general
    // 7169.
    if (HasFlag(AF_DELETED))
        id = 7150;
    else if (!IsEnabled())
        id = 7151;
    else if (status >= 409 && status <= 499)
        id = 7169;
    else if (status >= 500 && status <= 599)
        id = 7170;
    else {
        static const struct {
            WORD status;
            UINT id;
        } kReasons[] = {
            {401, 7171}, {402, 7172}, {403, 7173}, {404, 7174}, {405, 7175}, {406, 7176}, {407, 7152}, {408, 7178},
            {700, 7153}, {701, 7180}, {702, 7181}, {703, 7182}, {704, 7183}, {705, 7184}, {706, 7185}, {707, 7186},
            {708, 7187}, {709, 7188}, {710, 7188}, {711, 7189}, {712, 7190}, {713, 7191}, {714, 7192}, {715, 7167},
            {716, 7194}, {717, 7195}, {718, 7196}, {719, 7197}, {721, 7198}, {722, 7199}, {723, 7168}, {727, 7201},
            {728, 7202}, {729, 7203}, {731, 7223}, {799, 7204},
        };
        for (const auto& r : kReasons)
            if (r.status == status)
                id = r.id;
    }
    CString text = QuarnString(id);
    if (id == IDS_UNKNOWN_ERROR) {
        text += QUARN_SUPPORT_ADDRESS;
        text += " to report this.";
    }
    return text;
}

// Writes the text for a link to this record, as it stands in the page pageIndex, into out and
// returns out. Redirects are followed first, so the mode, the kind and the address are those of
// the final target.
CBuf& CAddrRec::MakeLinkText(CBuf& out, int pageIndex, const CLinkInfo& link)
{
    out.Empty();
    CAddrDb& db = *g_pActiveAddrDb;
    CAddrRec* target = this;
    for (int steps = db.GetRecordCount() + 1; target->IsRedirect() && steps > 0; --steps) {
        if (target->IsBadRedirect()) {
            out.Assign("err:bad_redirect");
            return out;
        }
        target = db.GetRecord(target->GetRedirectIndex());
    }
    CAddrRec& t = *target;
    // No mode bits means that none was chosen yet. The choice is stored on the final target, and
    // later links to it reuse it until the bits are cleared.
    if ((t.GetFlags() & AF_LINK_MODE_MASK) == 0)
        t.SetLinkModeCache(t.GetEffectiveLinkMode());
    const BYTE kind = t.GetLinkKind();
    // These kinds are written as a bare file name, without a path, whatever the mode says.
    if (kind == LINK_APPLET_CODE || kind == 12 || kind == LINK_OBJECT || kind == LINK_APPLET_RESOURCE2) {
        // The stored file's name, as a link names it: decoded once, then written encoded.
        out = pagetext::LocalLinkText(localname::FileNameAsStored(t.GetFileName()));
        return out;
    }
    int mode = t.GetLinkModeCache();
    // Changes the local copy alone; the cached mode stays 5 for other links to the target.
    if (mode == 5 && link.scanner && link.scanner->IsReportingScriptLink())
        mode = 6;
    switch (mode) {
    case 1:
    case 2:
    case 3:
    case 4:
        // Modes 1 and 2 are written alike, as are 3 and 4: the added extension is already part of
        // the target's local path.
        g_pQuarnDoc->RelativeLinkText(t, pageIndex, link, mode >= 3, out);
        // A code base in the page's own folder leaves an empty relative path, and "." names that
        // folder.
        if (kind == LINK_CODEBASE && out.IsEmpty())
            out.Assign(".");
        break;
    case 5: {
        CUrl url = t.GetUrl();
        // The address goes into two quoted strings of the script, the question and the assignment,
        // so it is made fit for a string literal once and used in both.
        const CBuf address = pagetext::JsString(pagetext::AddressText(url).GetText());
        CBuf script("javascript:if(confirm('");
        script.AppendBuf(address);
        // The backslashes are doubled so that the script receives \n as an escape; a real line end
        // would break its string literal.
        script.Append("  \\n\\n");
        CBuf because;
        because.Format(QuarnString(IDS_NOT_RETRIEVED_BY), QUARN_PRODUCT_NAME);
        script.AppendBuf(pagetext::JsString(because.GetText()));
        script.Append(" ");
        script.AppendBuf(pagetext::JsString(t.GetReasonText()));
        script.Append("  \\n\\n");
        script.AppendBuf(pagetext::JsString(QuarnString(IDS_OPEN_FROM_SERVER)));
        script.Append("'))window.location='");
        script.AppendBuf(address);
        script.Append("'");
        out = pagetext::JavascriptLink(script);
        break;
    }
    case 6:
        out = pagetext::AddressText(t.GetUrl());
        break;
    case 7:
        out.Assign("Pending_relink");
        break;
    case 9: {
        CBuf areas = t.GetAltText();
        if (areas.IsEmpty())
            break;
        // The map text contains links of its own. It is scanned under the same page index, and the
        // page the scanner holds afterwards becomes the link text.
        CHtmlScanner scanner(areas, CNotifyTarget(WM_SCAN_LINK, g_pQuarnDoc->LocalScanWindow()), theDefaultUrl,
                             pageIndex, true, true, false, 0);
        scanner.Scan();
        out = scanner.GetPage();
        break;
    }
    default:
        break;
    }
    out.GetText();
    return out;
}

// ---- Relative paths ----

CBuf CQuarnDoc::LocalPathOf(CAddrRec& rec)
{
    return rec.GetLocalPath();
}

CBuf CQuarnDoc::ServerDirectoryPath(CAddrRec& rec)
{
    // SanitizeLocalPath splits at either separator and drops empty parts, so a doubled separator
    // at the join does no harm. It also drops the closing one, which is put back below because
    // RelativeLinkText counts one "../" for each slash.
    CBuf relative = rec.GetServerFolder();
    relative.Append("\\");
    relative.Append(rec.GetPath());
    CBuf path = localname::LocalPath(GetProjectFolder(), localname::SanitizeLocalPath(relative));
    if (!path.IsEmpty() && !path.EndsWith("/"))
        path.Append("/");
    return path;
}

// While one of these objects lives, PageLocalPath may reuse the last page path. They can be
// nested: an inner one keeps the path already found, and just the outermost starts and ends with
// nothing kept.
CQuarnDoc::CPagePathMemo::CPagePathMemo(CQuarnDoc& doc) : m_doc(doc), m_outer(doc.m_pagePathMemo)
{
    if (!m_outer)
        m_doc.m_pagePathKept = false;
    m_doc.m_pagePathMemo = this;
}

CQuarnDoc::CPagePathMemo::~CPagePathMemo()
{
    // Restoring the outer object requires that they end in the reverse order of their making.
    m_doc.m_pagePathMemo = m_outer;
    if (!m_outer) {
        m_doc.m_pagePathKept = false;
        m_doc.m_pagePath.Empty();
    }
}

// Collects what a page's local path is made from. Anything further that the path comes to depend
// on has to be added here, or PageLocalPath would return an outdated path.
CQuarnDoc::PagePathKey CQuarnDoc::PagePathKeyOf(int index, const CAddrRec& page, const CBuf& folder) const
{
    PagePathKey key;
    key.index = index;
    key.status = page.GetStatus();
    key.kind = page.GetLinkKind();
    key.type = page.GetTypeNumber();
    key.localFile = page.GetLocalFile();
    key.redirect = page.GetRedirectIndex();
    key.replicate = m_settings.GetFlag(PS_REPLICATE_DIRS);
    key.browserNames = m_settings.GetFlag(PS_BROWSER_NAMES);
    key.folder = folder;
    return key;
}

CBuf CQuarnDoc::PageLocalPath(int index, CAddrRec& page, const CBuf& folder)
{
    // A redirect's path is its target's and an applet resource's depends on its applet: the key
    // covers neither.
    if (!m_pagePathMemo || page.IsRedirect() || page.GetLinkKind() == LINK_APPLET_RESOURCE)
        return LocalPathOf(page);
    // One path is kept, that of the last page asked for, which serves the many links of a single
    // page.
    if (m_pagePathKept && m_pagePathKey == PagePathKeyOf(index, page, folder))
        return m_pagePath;
    CBuf path = LocalPathOf(page);
    // Taken after the path: making it may give the page its file number.
    m_pagePathKey = PagePathKeyOf(index, page, folder);
    m_pagePath = path;
    m_pagePathKept = true;
    return path;
}

// Makes both paths relative to the project folder, drops the leading folders they share and climbs
// out of those left on the page's side. A failure leaves an error word in out instead of a path.
void CQuarnDoc::RelativeLinkText(CAddrRec& target, int pageIndex, const CLinkInfo& link, bool shortForm, CBuf& out)
{
    (void)link;
    CAddrRec* page = m_db.GetRecord(pageIndex);
    if (!page) {
        out.Assign("error002");
        return;
    }
    CBuf folder(GetProjectFolder().GetString());
    const BYTE kind = target.GetLinkKind();
    CBuf from;
    // For these kinds the link starts from the target's server directory, not from the page.
    if (kind == LINK_ARCHIVE || kind == LINK_CODEBASE_RESOURCE) {
        if (m_settings.GetFlag(PS_REPLICATE_DIRS))
            from = ServerDirectoryPath(target);
        else {
            from = folder; // without directories the folder has no server part: no prefix matches
            if (from.EndsWith("/"))
                from.SetEnd(from.GetLength() - 1);
        }
    } else {
        from = PageLocalPath(pageIndex, *page, folder);
    }
    CBuf to = LocalPathOf(target);
    if (kind == LINK_CODEBASE) {
        int slash = to.FindLastOf("/");
        // Keeps the part up to and including the last slash, because a code base is a folder.
        to.SetEnd(slash + 1);
    }
    CBuf shortTo;
    if (shortForm) {
        CBuf shortFolder;
        if (!ShortPathOf(to.GetText(), shortTo)) {
            out.Assign("Unknown_83_filename");
            return;
        }
        if (!ShortPathOf(folder.GetText(), shortFolder)) {
            out.Assign("error005");
            return;
        }
        if (!shortFolder.EndsWith("/"))
            shortFolder.Append("/");
        // Folder names are compared with case: on this platform Dir and dir are two folders.
        if (!shortTo.StartsWith(shortFolder.GetText())) {
            out.Assign("error006");
            return;
        }
        shortTo.Erase(0, shortFolder.GetLength());
    }
    if (folder.IsEmpty() || !from.StartsWith(folder.GetText())) {
        out.Assign("error003");
        return;
    }
    if (!to.StartsWith(folder.GetText())) {
        out.Assign("error004");
        return;
    }
    from.Erase(0, folder.GetLength());
    to.Erase(0, folder.GetLength());
    for (;;) {
        const int i = FirstSlash(from);
        // Whole folder names are compared: the first slash must be at the same place in both and
        // the bytes before it equal, so "ab/" and "abc/" do not match.
        if (i < 0 || i != FirstSlash(to) || std::memcmp(from.GetData(), to.GetData(), static_cast<size_t>(i)) != 0)
            break;
        from.Erase(0, i + 1);
        to.Erase(0, i + 1);
        if (shortForm) {
            const int s = FirstSlash(shortTo);
            if (s < 0) {
                out.Assign("error007");
                return;
            }
            // The short path loses one folder for each one dropped from the long path, which keeps
            // the two in step.
            shortTo.Erase(0, s + 1);
        }
    }
    CBuf text;
    // Each slash left is one folder to climb: from "a/b/page.htm" to "a/c/pic.gif" the shared "a/"
    // is gone, "b/" gives one "../", and the result is "../c/pic.gif".
    for (int i = 0; i < from.GetLength(); ++i)
        if (from[i] == '/')
            text.Append("../");
    text.AppendBuf(shortForm ? shortTo : to);
    out = pagetext::LocalLinkText(text);
}
