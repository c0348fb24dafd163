// Reading a project file by its version tag: the conversion of the old record format and the
// upgrades and repairs of older files.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/base/growarchive.h"
#include "core/base/url.h"
#include "platform/archive.h"
#include "platform/fileops.h"
#include "project/projectversion.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"

namespace
{

// The 65-byte record of the old format.
#define QUARN_OLD_ADDR_FIELDS(X)                                                                                       \
    X(OA_SCHEME, 0, 1)                                                                                                 \
    X(OA_HOST, 1, 4)                                                                                                   \
    X(OA_PATH, 5, 4)                                                                                                   \
    X(OA_FILE, 9, 4)                                                                                                   \
    X(OA_PORT, 13, 2)                                                                                                  \
    X(OA_LINK_KIND, 15, 1)                                                                                             \
    X(OA_START_POS, 16, 4)                                                                                             \
    X(OA_REFERRER, 20, 4)                                                                                              \
    X(OA_ENABLED, 24, 1)                                                                                               \
    X(OA_UNREAD_25, 25, 3)                                                                                             \
    X(OA_STATUS, 28, 2)                                                                                                \
    X(OA_TYPE, 30, 2)                                                                                                  \
    X(OA_SIZE, 32, 4)                                                                                                  \
    X(OA_RETRIEVED, 36, 4)                                                                                             \
    X(OA_RESERVED, 40, 4)                                                                                              \
    X(OA_TRANSFER_TIME, 44, 4)                                                                                         \
    X(OA_KEYWORDS, 48, 1)                                                                                              \
    X(OA_UNREAD_49, 49, 16)

// The field list is expanded twice, here into named constants and below into an array, so the
// compile-time tiling check covers the same offsets that the conversion reads.
#define QUARN_DECLARE_OA_FIELD(name, off, w) constexpr RawField name{off, w};
QUARN_OLD_ADDR_FIELDS(QUARN_DECLARE_OA_FIELD)
#undef QUARN_DECLARE_OA_FIELD
#define QUARN_LIST_OA_FIELD(name, off, w) name,
constexpr RawField g_oldAddrFields[] = {QUARN_OLD_ADDR_FIELDS(QUARN_LIST_OA_FIELD)};
#undef QUARN_LIST_OA_FIELD

const int OLD_ADDR_SIZE = 65;
static_assert(RawFieldsTile(g_oldAddrFields, OLD_ADDR_SIZE), "old address record fields tile 65 bytes");
const DWORD OLD_NO_REFERRER = 0xFFFFFFFF;

// Old link kinds 0..11 in today's codes; 12 and above give 0.
const BYTE g_oldLinkKinds[12] = {1, 2, 3, 4, 5, 0, 6, 0, 7, 8, 11, 0};

// The kind is unsigned, so one comparison guards the table. Kind 10 gives 11, while 5, 7 and 11
// give 0 just like kinds beyond the table.
BYTE MapOldLinkKind(DWORD kind)
{
    return kind < 12 ? g_oldLinkKinds[kind] : 0;
}

// The old area at +1463: 36 flag bytes, then 36 address texts of 32 bytes.
const int OLD_EXCLUDED_COUNT = 36;
const int OLD_EXCLUDED_TEXT = 32;
// 36 * (1 + 32) = 1188 bytes. The old flags and texts share their place with today's text field,
// which is why the conversion works in place.
static_assert(OLD_EXCLUDED_COUNT * (1 + OLD_EXCLUDED_TEXT) == PS_EXCLUDED_ADDRESSES.width,
              "the old excluded-address area fills the field");

// The old excluded addresses become lines of address patterns.
void ConvertOldExclusions(CProjectSettings& settings)
{
    // The new text is collected in a separate string, because it will be written over the same
    // bytes that the loop is still reading.
    BYTE* area = settings.Raw() + PS_EXCLUDED_ADDRESSES.offset;
    const int limit = PS_EXCLUDED_ADDRESSES.width;
    CString text;
    int next = 0; // the next text moves on only once one has been taken
    for (int i = 0; i < OLD_EXCLUDED_COUNT && next < OLD_EXCLUDED_COUNT; ++i) {
        if (area[i] == 0)
            continue;
        // Texts are taken in sequence, not by the flag's own position: with flags 0 and 5 set, and
        // both texts usable, texts 0 and 1 are read.
        const char* entry = reinterpret_cast<const char*>(area + OLD_EXCLUDED_COUNT + next * OLD_EXCLUDED_TEXT);
        // A text that fills all 32 bytes has no terminator, so the length is bounded and the
        // append below takes an explicit count.
        int len = static_cast<int>(strnlen(entry, OLD_EXCLUDED_TEXT));
        if (len > 0 && len + text.GetLength() + 10 < limit) {
            text += "http://";
            text.Append(entry, len);
            text += "\r\n";
            ++next;
        }
    }
    // Clears the old flags and texts first, so that no remains of them lie behind a shorter new
    // text.
    std::memset(area, 0, limit);
    settings.SetText(PS_EXCLUDED_ADDRESSES, text);
}

// The version tests are independent rather than exclusive, so a file older than several marks gets
// the changes of each. The settings and starting addresses must already be loaded, and this may
// run only once per load, since the boundary below is lowered each time.
void ApplyUpgrades(DWORD version, CProjectSettings& settings, CAddrDb& db)
{
    if (IsProjectVersionBefore(version, PROJECT_VERSION_OLD_2))
        settings.SetNumber(PS_AUTOSAVE_INTERVAL, 120);
    if (IsProjectVersionBefore(version, PROJECT_VERSION_OLD_3)) {
        settings.SetFlag(PS_APPLETS, true);
        for (CStartAddr& start : db.StartAddrs()) {
            // A boundary of 3 becomes 2 and one of 1 becomes 0. A start that already has 0 keeps
            // both its boundary and its depth.
            if (start.GetBoundary() > 0) {
                start.SetBoundary(static_cast<BYTE>(start.GetBoundary() - 1));
                start.SetDepth(3);
            }
        }
    }
    if (IsProjectVersionBefore(version, PROJECT_VERSION_NO_NAMESET)) {
        // Needs the area still in its old binary layout, so nothing may write the excluded
        // addresses before this call.
        ConvertOldExclusions(settings);
        settings.SetFlag(PS_OBEY_ROBOTS, true);
        settings.SetNumber(PS_SERVER_WAIT, 1);
        settings.SetFlag(PS_EXPLORE_IMAGE_MAPS, true);
        settings.SetNumber(PS_PROBE_STEP, 20);
        settings.SetNumber(PS_INACTIVITY_SECONDS, 360);
        settings.SetText(PS_IE_VERSION, "5.0");
        settings.SetText(PS_NETSCAPE_VERSION, "4.5");
        settings.SetFlag(PS_MATCH_PROJECT, false);
        settings.SetFlag(PS_UPDATE_HTML, true);
    }
}

// The pools, starting addresses and records of an old-format file.
struct OldProject {
    CStrPool hosts{64, 2048};
    CStrPool paths{1024, 32768};
    CStrPool files{1024, 16384};
    CStrPool types{64, 1024};
    std::vector<CStartAddr> starts;
    std::vector<BYTE> records; // count * 65 bytes
    int count = 0;

    const BYTE* Record(int i) const { return records.data() + static_cast<size_t>(i) * OLD_ADDR_SIZE; }

    // Reads the parts strictly in stream order: four pools, starting addresses, records. After
    // false the object may be partly filled and must not be used. Archive exceptions pass through
    // to ConvertOldProject, which reports them as an invalid file.
    bool Read(CArchive& ar)
    {
        if (!hosts.Read(ar) || !paths.Read(ar) || !files.Read(ar) || !types.Read(ar))
            return false;
        long long n = ReadCheckedCount(ar, CStartAddr::SIZE);
        // A refused count is negative and has to be caught before the cast to size_t, which would
        // turn it into a huge size.
        if (n < 0)
            return false;
        starts.resize(static_cast<size_t>(n));
        for (CStartAddr& start : starts) {
            ar.ReadExact(start.Raw(), CStartAddr::SIZE);
            if (!start.IsTerminated())
                return false;
        }
        n = ReadCheckedCount(ar, OLD_ADDR_SIZE);
        if (n < 0)
            return false;
        count = static_cast<int>(n);
        records.resize(static_cast<size_t>(n) * OLD_ADDR_SIZE);
        // An empty vector may have a null data pointer, so nothing is read for a count of 0.
        if (n > 0)
            ar.ReadExact(records.data(), static_cast<UINT>(records.size()));
        return true;
    }

    // The address of old record i; false for a scheme the program does not know or a pool
    // number outside the file's pools (a damaged file).
    bool BuildUrl(int i, CUrl& url, bool& damaged) const
    {
        const BYTE* raw = Record(i);
        DWORD scheme = RawGet(raw, OA_SCHEME);
        DWORD host = RawGet(raw, OA_HOST), path = RawGet(raw, OA_PATH), file = RawGet(raw, OA_FILE);
        // Leaves damaged untouched, which lets the caller skip this record and go on with the
        // file.
        if (scheme == SCHEME_UNKNOWN || scheme > SCHEME_HTTPS)
            return false;
        // The numbers are unsigned in the file but the pools take int: 0xFFFFFFFF would arrive as
        // -1. The upper half is therefore refused as well as whatever IsValid turns down.
        if (!hosts.IsValid(static_cast<int>(host)) || host > 0x7FFFFFFF || !paths.IsValid(static_cast<int>(path)) ||
            path > 0x7FFFFFFF || !files.IsValid(static_cast<int>(file)) || file > 0x7FFFFFFF) {
            damaged = true;
            return false;
        }
        url = CUrl(static_cast<UrlScheme>(scheme), static_cast<WORD>(RawGet(raw, OA_PORT)),
                   hosts.Get(static_cast<int>(host)), paths.Get(static_cast<int>(path)),
                   files.Get(static_cast<int>(file)));
        return true;
    }
};

// Reads 3429 settings bytes with no spilled text after them; false when they do not all arrive.
bool ReadRawSettings(CArchive& ar, CProjectSettings& settings)
{
    // Read into a local buffer first, so that a short read leaves the caller's settings unchanged.
    BYTE raw[CProjectSettings::SIZE];
    if (ar.Read(raw, CProjectSettings::SIZE) != CProjectSettings::SIZE)
        return false;
    settings.SetDefaults(); // a new empty spilled text
    std::memcpy(settings.Raw(), raw, CProjectSettings::SIZE);
    // The copied block carries whatever reference the file held, and no spilled text follows it,
    // so the field is zeroed after the copy.
    std::memset(settings.Raw() + PS_SPILL_REFERENCE.offset, 0, PS_SPILL_REFERENCE.width);
    return true;
}

} // namespace

// Loads the whole old file into memory, then adds its records one by one to db. Skipped and
// duplicate records shift the numbering, so old record numbers can't be carried over: referrers
// and starting addresses are matched again by address through db.Find.
CQuarnDoc::LoadOutcome CQuarnDoc::ConvertOldProject(CArchive& ar, CProjectSettings& settings, CAddrDb& db)
{
    OldProject old;
    try {
        if (!ReadRawSettings(ar, settings) || !old.Read(ar))
            return LOAD_INVALID;
    } catch (const CException&) {
        return LOAD_INVALID;
    }

    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_CONVERTING_OLD), true, false, 500);
    if (progress) {
        progress->SetRange(0, old.count);
        progress->SetStep(32);
    }
    for (int i = 0; i < old.count; ++i) {
        // Polls for Cancel at records 0, 32, 64 and so on, before the record is touched. On a
        // cancel db keeps the records added so far.
        if (i % 32 == 0 && progress) {
            if (progress->CheckCancel())
                return LOAD_CANCELLED;
            progress->StepIt();
        }
        const BYTE* raw = old.Record(i);
        bool damaged = false;
        CUrl url;
        if (!old.BuildUrl(i, url, damaged)) {
            if (damaged)
                return LOAD_INVALID;
            continue;
        }
        WORD referrer = ADDR_NONE;
        DWORD oldReferrer = RawGet(raw, OA_REFERRER);
        // A number at or past the record count, OLD_NO_REFERRER among them, names no record and
        // leaves ADDR_NONE. A valid one is an old position: old record 5 may be number 3 in db if
        // two before it were skipped.
        if (oldReferrer < static_cast<DWORD>(old.count)) {
            CUrl refUrl;
            if (!old.BuildUrl(static_cast<int>(oldReferrer), refUrl, damaged)) {
                if (damaged)
                    return LOAD_INVALID;
                continue;
            }
            int found = db.Find(refUrl);
            // The referrer's address must be in db by now. If its record was dropped, the records
            // that hang on it are dropped too, and so on down the chain.
            if (found < 0)
                continue;
            referrer = static_cast<WORD>(found);
        }
        DWORD oldType = RawGet(raw, OA_TYPE);
        if (!old.types.IsValid(static_cast<int>(oldType)))
            return LOAD_INVALID;
        bool isNew = false;
        int index = db.Add(url, MapOldLinkKind(RawGet(raw, OA_LINK_KIND)), referrer, &isNew);
        // For an address that occurs twice the first record wins; the later one must not overwrite
        // its status, size and times.
        if (index < 0 || !isNew)
            continue;
        CAddrRec* rec = db.GetRecord(index);
        rec->SetStatus(static_cast<WORD>(RawGet(raw, OA_STATUS)));
        // Type numbers belong to the old file's own pool, so the type's text is looked up there
        // and entered in db's pool. A number too large for the record's field falls back to 0.
        int type = db.Types().Intern(old.types.Get(static_cast<int>(oldType)));
        rec->SetTypeNumber(type >= 0 && type <= CAddrDb::MAX_POOL_NUMBER ? static_cast<WORD>(type) : 0);
        rec->SetSize(static_cast<LONG>(RawGet(raw, OA_SIZE)));
        rec->SetRetrievalTime(RawGet(raw, OA_RETRIEVED));
        rec->SetServerTime(0);
        rec->SetReserved(RawGet(raw, OA_RESERVED));
        // Only the low 16 bits fit the new field: 70000 would be stored as 4464.
        rec->SetTransferTime(static_cast<WORD>(RawGet(raw, OA_TRANSFER_TIME) & 0xFFFF));
        // The sense is reversed in this flag and the next: the old byte says what is on, the new
        // flag what is off, so a zero byte sets the flag.
        rec->SetFlag(AF_DISABLED, RawGet(raw, OA_ENABLED) == 0);
        rec->SetFlag(AF_NO_KEYWORDS, RawGet(raw, OA_KEYWORDS) == 0);
    }

    // Each old starting address follows the old root record that names its position.
    std::vector<int> rootOf(old.starts.size(), -1);
    for (int i = 0; i < old.count; ++i) {
        const BYTE* raw = old.Record(i);
        DWORD pos = RawGet(raw, OA_START_POS);
        // Only records without a referrer count as roots, and the first one naming a position
        // keeps it. The size test must precede the lookup, since pos comes straight from the file.
        if (RawGet(raw, OA_REFERRER) == OLD_NO_REFERRER && pos < rootOf.size() && rootOf[pos] < 0)
            rootOf[pos] = i;
    }
    for (size_t s = 0; s < old.starts.size(); ++s) {
        CUrl url;
        bool damaged = false;
        // A start with no root, or whose root has an unknown scheme, is dropped. The damaged
        // result needs no test here, because the first loop has already built every record's
        // address and returned on damage.
        if (rootOf[s] < 0 || !old.BuildUrl(rootOf[s], url, damaged))
            continue;
        int found = db.Find(url);
        if (found < 0)
            continue;
        // Works on a copy of the old start, whose address index is replaced by the record's number
        // in db before it is added.
        CStartAddr start = old.starts[s];
        start.SetAddressIndex(static_cast<DWORD>(found));
        db.StartAddrs().Add(start);
    }
    return LOAD_OK;
}

CQuarnDoc::LoadRepairs CQuarnDoc::PrepareRepairs(DWORD version, const CAddrDb& db)
{
    LoadRepairs repairs;
    repairs.old = IsProjectVersionBefore(version, PROJECT_VERSION_NO_NAMESET);
    // For newer files the redirect table stays empty; RepairRecord reads it only when old is set.
    if (!repairs.old)
        return repairs;
    // One pass instead of a search per record: a large old file must not take quadratic time.
    const int count = db.GetRecordCount();
    repairs.firstRedirectTo.assign(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        const CAddrRec* r = db.GetRecord(i);
        WORD target = r->GetRedirectIndex();
        // The lowest record number wins: if records 4 and 9 both redirect to 2, entry 2 holds 4.
        // An entry of -1 means that no redirect leads there, and targets outside the records are
        // passed over.
        if (r->IsRedirect() && target < count && repairs.firstRedirectTo[target] < 0)
            repairs.firstRedirectTo[target] = i;
    }
    return repairs;
}

// Repairs one record, and for old files its referrer as well. The repairs must come from
// PrepareRepairs on the same db, with no records added since, because index goes unchecked into a
// table sized to the record count of that time.
void CQuarnDoc::RepairRecord(const LoadRepairs& repairs, CAddrDb& db, int index)
{
    CAddrRec* rec = db.GetRecord(index);
    if (!rec)
        return;
    if (repairs.old) {
        // A record that links to others is a page, whatever its own type said; the referrer may
        // have been shown (or passed over) already.
        CAddrRec* referrer = db.GetRecord(rec->GetReferrerIndex());
        if (referrer) {
            referrer->SetTypeNumber(1);
            // Hiding passes down one step per call, from referrer to page, so it reaches a whole
            // chain only if each referrer is handled before the pages below it.
            if (rec->GetTypeNumber() == 1 && referrer->HasFlag(AF_HIDDEN))
                rec->SetFlag(AF_HIDDEN, true);
        }
        if (rec->GetLinkKind() == 7) {
            // Kind 7 is replaced by the kind of the first redirect leading here: if redirect 4 has
            // kind 2 and points to record 9, record 9 gets kind 2. Without such a redirect it
            // becomes 1.
            int from = repairs.firstRedirectTo[static_cast<size_t>(index)];
            rec->SetLinkKind(from >= 0 ? db.GetRecord(from)->GetLinkKind() : 1);
        }
    }
    // Done for new and old files alike, and last, so a flag set above stays only if the mask
    // contains it.
    rec->SetFlags(rec->GetFlags() & AF_KEPT_ON_LOAD);
}

// Picks the reader by the version tag: three old tags are converted, known tags are read directly,
// others are refused. The outputs converted and version are set before anything can fail. After
// any result but LOAD_OK, settings and db may be partly filled and should be discarded.
CQuarnDoc::LoadOutcome CQuarnDoc::ReadProjectFile(CArchive& ar, CProjectSettings& settings, CAddrDb& db,
                                                  bool& converted, DWORD& version)
{
    converted = false;
    version = 0;
    try {
        ar >> version;
        if (version == PROJECT_VERSION_REJECTED)
            return LOAD_INVALID;
        if (version == PROJECT_VERSION_OLD_1 || version == PROJECT_VERSION_OLD_2 || version == PROJECT_VERSION_OLD_3) {
            LoadOutcome outcome = ConvertOldProject(ar, settings, db);
            if (outcome != LOAD_OK)
                return outcome;
            converted = true;
        } else if (IsKnownProjectVersion(version)) {
            // The settings must be read first: they come first in the stream, and the database
            // reader is handed them.
            if (!settings.Serialize(ar) || !db.Serialize(ar, version, &settings))
                return LOAD_REJECTED;
        } else {
            return LOAD_REJECTED;
        }
        // Converted and directly read files both pass here, once their starting addresses are in
        // place for the upgrades to change.
        ApplyUpgrades(version, settings, db);
        return LOAD_OK;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    // Both handlers are empty and fall through to here. A failed allocation while reading an old
    // file also ends here, since ConvertOldProject catches only CException.
    return LOAD_REJECTED;
}
