// The admission rules: whether an address record may be retrieved at all (a status code that says
// why not), and whether a run should request it now. Every rule here is a function of the
// project's settings and compiled pattern lists (CAdmissionRules), the address database and the
// record with its referrer chain; nothing reads the document or its run state, so the rules are
// tested as tables. The CAddrRec and CQuarnDoc members of the same names call into these.
//
// Every function that takes a database makes it the active one (g_pActiveAddrDb) while it runs,
// since the record accessors read the active database. Walks along referrer chains are bounded
// by the table size.
#pragma once

#include "core/base/buf.h"
#include "core/base/patternlist.h"
#include "platform/types.h"
#include "project/addrdb.h"
#include "project/settings.h"

// The program's own status codes (beside HTTP and FTP codes 100 to 599).
enum : WORD {
    STATUS_UNSUPPORTED_SCHEME = 700,
    STATUS_TYPE_UNWANTED = 701,
    STATUS_APPLET_OFF = 702,
    STATUS_FRAME_OFF = 703,
    STATUS_FORM_OFF = 704,
    STATUS_EMBEDDED_OFF = 705,
    STATUS_BACKGROUND_OFF = 706,
    STATUS_TOO_DEEP = 707,
    STATUS_TOO_DEEP_EXTERNAL = 708,
    STATUS_OUTSIDE = 709,
    STATUS_BEYOND = 710,
    STATUS_TYPE_EXCLUDED = 711,
    STATUS_ADDRESS_EXCLUDED = 712,
    STATUS_MAP_OFF = 713,
    STATUS_EXTERNAL_EXTERNAL = 714,
    STATUS_ROBOTS = 715,
    STATUS_TOO_LARGE = 716,
    STATUS_TOO_SMALL = 717,
    STATUS_NO_KEYWORDS = 718,
    STATUS_LINKED_NO_KEYWORDS = 719,
    STATUS_NOT_SAVED_HTML = 721,
    STATUS_SAME_CONTENT = 722,
    STATUS_TRANSFER_FAILED = 723,
    STATUS_NOT_KEPT = 724,
    STATUS_CODE_BASE = 730,
    STATUS_TRIMMED = 731,
};

// What the rules read besides the database: the settings and the four lists compiled at Start
// (the keyword list is matched by the result processing, not here).
struct CAdmissionRules {
    const CProjectSettings& settings;
    const CPatternList& categories;      // retrieval mode 1: name patterns with size windows
    const CPatternList& excludedTypes;   // excluded file names
    const CPatternList& addressPatterns; // excluded address texts
};

namespace admission
{

// Status 200 to 599, or 724.
bool HasResult(const CAddrRec& rec);
// Not to be treated as a page: false for text/html; true for a scheme other than http and https,
// an embedded kind or a known content type; for an unknown type, a common binary extension.
bool IsNonPage(CAddrDb& db, const CAddrRec& rec);

// The last two labels of a server name (everything after its second dot from the end); a name
// with fewer than two dots whole. A dotted IPv4 address is its own domain. Points into host.
const char* GetDomain(const char* host);
// Reached across the boundary: another server (boundary modes below 5) or another domain
// (modes 5 to 7) than its referrer's. Never for a root.
bool IsExternal(CAddrDb& db, const CAddrRec& rec);
// The same with the record's governing starting address already known (null: none), for walks
// that look it up once for a whole chain. The caller makes db the active database.
bool IsExternalUnder(CAddrDb& db, const CAddrRec& rec, const CStartAddr* start);
// A root is its own gateway; otherwise the first record from the referrer up that is external,
// or the root.
CAddrRec* GetGateway(CAddrDb& db, const CAddrRec& rec);
// Links up the chain to the first record that is external or a root; a frame or meta refresh,
// and a step from a 301 or 302, does not count.
WORD GetDepth(CAddrDb& db, const CAddrRec& rec);
// Links up to the root; a frame, and a step from a 301 or 302, does not count.
WORD GetHopCount(CAddrDb& db, const CAddrRec& rec);
// The record of the governing starting address; when it is a good 301 or 302, the record it
// redirects to. Null when the project has no starting address.
CAddrRec* GetStartRecord(CAddrDb& db, const CAddrRec& rec);

// The file name (with "." when it has none) matches an excluded type; false for an empty list.
bool IsExcludedType(CAddrDb& db, const CPatternList& types, const CAddrRec& rec);
// The full address text matches an address pattern; false for an empty list.
bool IsExcludedAddress(CAddrDb& db, const CPatternList& patterns, const CAddrRec& rec);
// The robots lines kept for the record's server (one Disallow prefix per line), or null.
const CBuf* GetRobotsLines(CAddrDb& db, const CAddrRec& rec);
// The directory followed by the file name begins with a non-empty robots line (with case).
bool IsRobotsExcluded(CAddrDb& db, const CAddrRec& rec);
// A local-drive address may be read only under a local-drive starting address; every other
// scheme passes. A hostile page must not be able to have the program read c:/etc/passwd.
bool IsLocalDriveAllowed(CAddrDb& db, const CAddrRec& rec);

// The type and size rule: 0, 701, 716 or 717, with the size window the request is to keep
// (bytes, 0 = none). Computed in 64 bits; a window beyond 32 bits is given as 0xFFFFFFFF.
WORD CheckTypeAndSize(const CAdmissionRules& rules, CAddrDb& db, const CAddrRec& rec, DWORD& minSize, DWORD& maxSize);
// The verdict on a record: 0 admitted, or the code of the first rule that refuses it; a record
// that already has a result, a placeholder and a root keep their status. May attach a root that
// no starting address names below the first starting address.
WORD CheckAdmission(const CAdmissionRules& rules, CAddrDb& db, CAddrRec& rec);
// Whether a run is to request the record now (stopping: the run is aborting or stopping; update:
// only addresses with a result are checked again). Sets the explore-only flag (0x20) when the type
// rule refuses the file of a page, and the file-name-only flag (0x80) when the project keeps only
// names.
bool ShouldRetrieve(const CAdmissionRules& rules, CAddrDb& db, CAddrRec& rec, bool update, bool stopping);
// Stores a status by its precedence: nothing when it equals the current one; 724 always; any
// other code only over 0 or a status of 300 and above (a success is never replaced). A stored 715
// sets the robots flag. Returns the code.
WORD StoreStatus(CAddrRec& rec, WORD code);

} // namespace admission
