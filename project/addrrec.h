// CAddrRec: one address that a project met, kept as the 46 packed bytes that the project file
// holds; its index in the database's record table is its identity everywhere.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/buf.h"
#include "project/rawfield.h"

class CAddrDb;
class CPatternList;
class CStartAddr;
class CStrPool;
class CUrl;
struct CAdmissionRules;
class CString;
struct CLinkInfo;

// X(name, offset, width): the record's layout, in order.
#define QUARN_ADDR_REC_FIELDS(X)                                                                                       \
    X(AR_SCHEME, 0, 1)         /* UrlScheme code */                                                                    \
    X(AR_HOST, 1, 2)           /* server-name number */                                                                \
    X(AR_PATH, 3, 2)           /* directory number */                                                                  \
    X(AR_FILE, 5, 2)           /* file-name number (a dotted class name for applet classes) */                         \
    X(AR_PORT, 7, 2)           /* for a drive: the letter's index */                                                   \
    X(AR_LINK_KIND, 9, 1)      /* kind of the link it was first found through */                                       \
    X(AR_REFERRER, 10, 2)      /* index of the page that first linked here; 0xFFFF for a root */                       \
    X(AR_LOCAL_FILE, 12, 4)    /* signed local-file number, 0 = none */                                                \
    X(AR_STATUS, 16, 2)        /* 0 = no result yet */                                                                 \
    X(AR_TYPE, 18, 2)          /* content-type number */                                                               \
    X(AR_SIZE, 20, 4)          /* signed size in bytes */                                                              \
    X(AR_RETRIEVED, 24, 4)     /* seconds since 1970 when the request was sent */                                      \
    X(AR_RESERVED, 28, 4)      /* filled only by the old-format conversion */                                          \
    X(AR_TRANSFER_TIME, 32, 2) /* seconds, low 16 bits */                                                              \
    X(AR_CHILDREN, 34, 2)      /* records added with this one as referrer */                                           \
    X(AR_REDIRECT, 36, 2)      /* redirect target index or map-text entry; 0xFFFF = none */                            \
    X(AR_SERVER_TIME, 38, 4)   /* Last-Modified, seconds since 1970 */                                                 \
    X(AR_FLAGS, 42, 4)

#define QUARN_DECLARE_AR_FIELD(name, off, w) constexpr RawField name{off, w};
QUARN_ADDR_REC_FIELDS(QUARN_DECLARE_AR_FIELD)
#undef QUARN_DECLARE_AR_FIELD

#define QUARN_LIST_AR_FIELD(name, off, w) name,
inline constexpr RawField g_addrRecFields[] = {QUARN_ADDR_REC_FIELDS(QUARN_LIST_AR_FIELD)};
#undef QUARN_LIST_AR_FIELD

// Flag bits of AR_FLAGS.
enum : DWORD {
    AF_NO_KEYWORDS = 0x1,       // failed the keyword test
    AF_DISABLED = 0x2,          // disabled by the user
    AF_IN_TREE = 0x4,           // has an item in the address tree
    AF_NEW = 0x8,               // retrieved and kept since the project was opened
    AF_QUEUED = 0x10,           // in a retrieval queue
    AF_REFUSED_TYPE = 0x20,     // refused by the file-type and size rules
    AF_REQUESTED = 0x40,        // requested by Update Now or Retrieve Now
    AF_NAME_ONLY = 0x80,        // only the file name is kept
    AF_LINK_MODE_MASK = 0x1E00, // cached link mode 0..15
    AF_LINK_MODE_SHIFT = 9,
    AF_RETRY_MASK = 0x1E000, // retry count 0..15
    AF_RETRY_SHIFT = 13,
    AF_ROBOTS = 0x20000,         // refused by the server's robots exclusion lines
    AF_UPDATE_ONLY = 0x40000,    // requested by Update Now
    AF_DELETED = 0x80000,        // deleted by the user
    AF_HIDDEN = 0x100000,        // hidden from the views
    AF_RESCANNED = 0x200000,     // rescanned for relinking in this run
    AF_POST = 0x400000,          // a form sent with POST (only from loaded files)
    AF_KEPT_ON_LOAD = 0xFF5A0103 // the bits that survive loading a project file
};

const WORD ADDR_NONE = 0xFFFF;       // referrer of a root, empty redirect field, no index
const WORD STATUS_PLACEHOLDER = 799; // known, not yet met as a link of its own
const WORD STATUS_REDIRECT_LOOP = 729;

class CAddrRec
{
public:
    enum { SIZE = 46 };

    // All bytes zero.
    CAddrRec() { std::memset(m_raw, 0, SIZE); }

    DWORD Get(RawField f) const { return RawGet(m_raw, f); }
    void Set(RawField f, DWORD v) { RawSet(m_raw, f, v); }

    BYTE GetScheme() const { return static_cast<BYTE>(Get(AR_SCHEME)); }
    void SetScheme(BYTE v) { Set(AR_SCHEME, v); }
    WORD GetHostNumber() const { return static_cast<WORD>(Get(AR_HOST)); }
    void SetHostNumber(WORD v) { Set(AR_HOST, v); }
    WORD GetPathNumber() const { return static_cast<WORD>(Get(AR_PATH)); }
    void SetPathNumber(WORD v) { Set(AR_PATH, v); }
    WORD GetFileNumber() const { return static_cast<WORD>(Get(AR_FILE)); }
    void SetFileNumber(WORD v) { Set(AR_FILE, v); }
    WORD GetPort() const { return static_cast<WORD>(Get(AR_PORT)); }
    void SetPort(WORD v) { Set(AR_PORT, v); }
    BYTE GetLinkKind() const { return static_cast<BYTE>(Get(AR_LINK_KIND)); }
    void SetLinkKind(BYTE v) { Set(AR_LINK_KIND, v); }
    WORD GetReferrerIndex() const { return static_cast<WORD>(Get(AR_REFERRER)); }
    void SetReferrerIndex(WORD v) { Set(AR_REFERRER, v); }
    LONG GetLocalFile() const { return static_cast<LONG>(Get(AR_LOCAL_FILE)); }
    void SetLocalFile(LONG v) { Set(AR_LOCAL_FILE, static_cast<DWORD>(v)); }
    WORD GetStatus() const { return static_cast<WORD>(Get(AR_STATUS)); }
    void SetStatus(WORD v) { Set(AR_STATUS, v); }
    WORD GetTypeNumber() const { return static_cast<WORD>(Get(AR_TYPE)); }
    void SetTypeNumber(WORD v) { Set(AR_TYPE, v); }
    LONG GetSize() const { return static_cast<LONG>(Get(AR_SIZE)); }
    void SetSize(LONG v) { Set(AR_SIZE, static_cast<DWORD>(v)); }
    DWORD GetRetrievalTime() const { return Get(AR_RETRIEVED); }
    void SetRetrievalTime(DWORD v) { Set(AR_RETRIEVED, v); }
    DWORD GetReserved() const { return Get(AR_RESERVED); }
    void SetReserved(DWORD v) { Set(AR_RESERVED, v); }
    WORD GetTransferTime() const { return static_cast<WORD>(Get(AR_TRANSFER_TIME)); }
    void SetTransferTime(WORD v) { Set(AR_TRANSFER_TIME, v); }
    WORD GetChildren() const { return static_cast<WORD>(Get(AR_CHILDREN)); }
    void SetChildren(WORD v) { Set(AR_CHILDREN, v); }
    WORD GetRedirectIndex() const { return static_cast<WORD>(Get(AR_REDIRECT)); }
    void SetRedirectIndex(WORD v) { Set(AR_REDIRECT, v); }
    DWORD GetServerTime() const { return Get(AR_SERVER_TIME); }
    void SetServerTime(DWORD v) { Set(AR_SERVER_TIME, v); }
    DWORD GetFlags() const { return Get(AR_FLAGS); }
    void SetFlags(DWORD v) { Set(AR_FLAGS, v); }
    bool HasFlag(DWORD mask) const { return (GetFlags() & mask) != 0; }
    void SetFlag(DWORD mask, bool on) { SetFlags(on ? (GetFlags() | mask) : (GetFlags() & ~mask)); }

    bool IsPlaceholder() const { return GetStatus() == STATUS_PLACEHOLDER; }
    bool IsRedirect() const { return GetStatus() == 301 || GetStatus() == 302; }

    // Link-kind groups.
    bool IsImageKind() const;
    bool IsAppletClass() const;
    bool IsEmbedded() const;
    // Content type 1 (text/html) and not embedded.
    bool IsHtmlPage() const { return GetTypeNumber() == 1 && !IsEmbedded(); }

    // ---- Accessors over the active database (g_pActiveAddrDb) ----
    // This record's index; 0xFFFF when it does not lie in the active table.
    WORD GetIndex() const;
    const char* GetHost() const;
    const char* GetPath() const;
    const char* GetFileName() const;
    const char* GetTypeName() const;
    static CStrPool& HostPool();
    static CStrPool& PathPool();
    static CStrPool& FilePool();
    static CStrPool& TypePool();
    CUrl GetUrl() const;
    CBuf GetUrlText() const;

    // Status is not 799 and the referrer is 0xFFFF.
    bool IsRoot() const { return !IsPlaceholder() && GetReferrerIndex() == ADDR_NONE; }
    // The referrer's record; the record itself for a root (or a referrer outside the table).
    CAddrRec* GetReferrer() const;
    // The first root up the referrer chain.
    CAddrRec* GetRoot() const;
    // Not disabled, and a root or below an enabled referrer.
    bool IsEnabled() const;
    // True when index is the referrer of this record or of any record up its chain.
    bool IsDescendantOf(int index) const;
    // Whether the file list shows this record under tree node index.
    bool IsListedUnder(int index) const;
    // Display class: 10/11 for pages shown as pages (11 disabled), 0..4 by type number, 5 audio,
    // 6 video, 7 application, 8 zip archives, 0 otherwise.
    int GetContentClass(bool pagesAsPages) const;
    // The status the current run gave the record, 0 when none.
    WORD GetSessionStatus() const;
    // IPv4 address known for the record's server, 0 when none.
    DWORD GetServerAddress() const;
    // The governing starting address: the one whose record is the root of this record's chain.
    // A root that no starting address names is attached below the first starting address. Null
    // when there is no starting address.
    CStartAddr* GetStartAddr() const;
    // Account and password of the governing starting address ("" when none).
    const char* GetAccount() const;
    const char* GetPassword() const;
    // True when the chain of 301/302 records leaves the table or loops; a loop back to this record
    // gives it status 729.
    bool IsBadRedirect();
    // The address at the end of the redirect chain ("err:bad_redirect" for a bad chain).
    CUrl GetRedirectTarget();

    // ---- Admission rules over the active database (project/admission.h has the rules) ----
    // Status 200 to 599, or 724.
    bool HasResult() const;
    bool IsNonPage() const;
    bool IsExcludedType(const CPatternList& types) const;
    bool IsExcludedAddress(const CPatternList& patterns) const;
    bool IsRobotsExcluded() const;
    // The robots lines kept for the record's server, or null.
    const CBuf* GetRobotsLines() const;
    WORD GetDepth() const;
    WORD GetHopCount() const;
    bool IsExternal() const;
    // The last two labels of the server name (a dotted IPv4 address whole); points into the pool.
    const char* GetDomain() const;
    CAddrRec* GetStartRecord() const;
    CAddrRec* GetGateway() const;
    // 0 when admitted, else the code of the rule that refuses the record.
    WORD CheckAdmission(const CAdmissionRules& rules);

    // ---- Local names (project/localname.h), with the document's settings and folder ----
    // Without a document they name read-only under the default settings and give no number.
    // The base file name; a record without a local-file number gets one first.
    CBuf GetLocalName();
    // The path below the project folder, with backslashes.
    CBuf GetRelativePath();
    // The project folder followed by the relative path, with "/"; empty when the project has no
    // folder.
    CBuf GetLocalPath();
    CBuf GetServerFolder() const;
    CBuf GetPathAndFile() const;

    // ---- Link texts of stored pages (project/linktext.cpp; the document's settings) ----
    // The cached link mode (flag bits 9 to 12), 0 when not computed.
    int GetLinkModeCache() const { return static_cast<int>((GetFlags() & AF_LINK_MODE_MASK) >> AF_LINK_MODE_SHIFT); }
    void SetLinkModeCache(int mode)
    {
        SetFlags((GetFlags() & ~AF_LINK_MODE_MASK) |
                 ((static_cast<DWORD>(mode) << AF_LINK_MODE_SHIFT) & AF_LINK_MODE_MASK));
    }
    // The form a link to this record takes: 1 to 4 a relative path (3, 4 short; 2, 4 with an added
    // extension), 5 the not-retrieved script, 6 the full address, 7 "Pending_relink", 8 nothing
    // (a map without a client map), 9 the client map.
    int GetLinkMode();
    // The mode of a target that was not retrieved.
    int GetDefaultLinkMode() const;
    // The mode its links are written with now: that of GetLinkMode, but for a record queued and
    // not yet answered the one it will have once retrieved.
    int GetEffectiveLinkMode();
    // The text that replaces a link to this record on page pageIndex; out is returned.
    CBuf& MakeLinkText(CBuf& out, int pageIndex, const CLinkInfo& link);
    // The client-map text of a server-side image map; empty for none.
    CBuf GetAltText() const;
    // Why the record was not retrieved, as a text.
    CString GetReasonText() const;

    const BYTE* Raw() const { return m_raw; }
    BYTE* Raw() { return m_raw; }

private:
    BYTE m_raw[SIZE];
};

static_assert(sizeof(CAddrRec) == CAddrRec::SIZE, "CAddrRec is the 46-byte file record");
static_assert(RawFieldsTile(g_addrRecFields, CAddrRec::SIZE), "address record fields tile 46 bytes");
static_assert(AR_SCHEME.offset == 0 && AR_HOST.offset == 1 && AR_PATH.offset == 3 && AR_FILE.offset == 5 &&
                  AR_PORT.offset == 7 && AR_LINK_KIND.offset == 9 && AR_REFERRER.offset == 10 &&
                  AR_LOCAL_FILE.offset == 12 && AR_STATUS.offset == 16 && AR_TYPE.offset == 18 &&
                  AR_SIZE.offset == 20 && AR_RETRIEVED.offset == 24 && AR_RESERVED.offset == 28 &&
                  AR_TRANSFER_TIME.offset == 32 && AR_CHILDREN.offset == 34 && AR_REDIRECT.offset == 36 &&
                  AR_SERVER_TIME.offset == 38 && AR_FLAGS.offset == 42,
              "address record offsets");

// Order of the address key: scheme, server name, directory, file name, port, as unsigned numbers.
// Inline, with the fields read straight from the bytes: every bisection step of the record index
// calls it.
inline int CompareAddrKey(const CAddrRec& a, const CAddrRec& b)
{
    const BYTE* x = a.Raw();
    const BYTE* y = b.Raw();
    if (x[AR_SCHEME.offset] != y[AR_SCHEME.offset])
        return x[AR_SCHEME.offset] < y[AR_SCHEME.offset] ? -1 : 1;
    for (const RawField& f : {AR_HOST, AR_PATH, AR_FILE, AR_PORT}) {
        unsigned u = x[f.offset] | static_cast<unsigned>(x[f.offset + 1]) << 8;
        unsigned v = y[f.offset] | static_cast<unsigned>(y[f.offset + 1]) << 8;
        if (u != v)
            return u < v ? -1 : 1;
    }
    return 0;
}
static_assert(AR_SCHEME.width == 1 && AR_HOST.width == 2 && AR_PATH.width == 2 && AR_FILE.width == 2 &&
                  AR_PORT.width == 2,
              "the address key's widths");

struct CAddrKeyCompare {
    int operator()(const CAddrRec& a, const CAddrRec& b) const { return CompareAddrKey(a, b); }
};
