// The project file: saving, loading with the version tags, the conversion of the old record
// format, the upgrades of older files, and the reload without user interface.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/growarchive.h"
#include "core/url.h"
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

BYTE MapOldLinkKind(DWORD kind)
{
    return kind < 12 ? g_oldLinkKinds[kind] : 0;
}

// The old area at +1463: 36 flag bytes, then 36 address texts of 32 bytes.
const int OLD_EXCLUDED_COUNT = 36;
const int OLD_EXCLUDED_TEXT = 32;
static_assert(OLD_EXCLUDED_COUNT * (1 + OLD_EXCLUDED_TEXT) == PS_EXCLUDED_ADDRESSES.width,
              "the old excluded-address area fills the field");

// The old excluded addresses become lines of address patterns.
void ConvertOldExclusions(CProjectSettings& settings)
{
    BYTE* area = settings.Raw() + PS_EXCLUDED_ADDRESSES.offset;
    const int limit = PS_EXCLUDED_ADDRESSES.width;
    CString text;
    int next = 0; // the next text moves on only once one has been taken
    for (int i = 0; i < OLD_EXCLUDED_COUNT && next < OLD_EXCLUDED_COUNT; ++i) {
        if (area[i] == 0)
            continue;
        const char* entry = reinterpret_cast<const char*>(area + OLD_EXCLUDED_COUNT + next * OLD_EXCLUDED_TEXT);
        int len = static_cast<int>(strnlen(entry, OLD_EXCLUDED_TEXT));
        if (len > 0 && len + text.GetLength() + 10 < limit) {
            text += "http://";
            text.Append(entry, len);
            text += "\r\n";
            ++next;
        }
    }
    std::memset(area, 0, limit);
    settings.SetText(PS_EXCLUDED_ADDRESSES, text);
}

void ApplyUpgrades(DWORD version, CProjectSettings& settings, CAddrDb& db)
{
    if (IsProjectVersionBefore(version, PROJECT_VERSION_OLD_2))
        settings.SetNumber(PS_AUTOSAVE_INTERVAL, 120);
    if (IsProjectVersionBefore(version, PROJECT_VERSION_OLD_3)) {
        settings.SetFlag(PS_APPLETS, true);
        for (CStartAddr& start : db.StartAddrs()) {
            if (start.GetBoundary() > 0) {
                start.SetBoundary(static_cast<BYTE>(start.GetBoundary() - 1));
                start.SetDepth(3);
            }
        }
    }
    if (IsProjectVersionBefore(version, PROJECT_VERSION_NO_NAMESET)) {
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

// The per-record repairs after loading; the first three only for files older than the current
// layout.
void RepairRecords(DWORD version, CAddrDb& db)
{
    const int count = db.GetRecordCount();
    const bool old = IsProjectVersionBefore(version, PROJECT_VERSION_NO_NAMESET);
    std::vector<int> firstRedirectTo;
    if (old) {
        // One pass instead of a search per record: a large old file must not take quadratic time.
        firstRedirectTo.assign(count, -1);
        for (int i = 0; i < count; ++i) {
            const CAddrRec* r = db.GetRecord(i);
            WORD target = r->GetRedirectIndex();
            if (r->IsRedirect() && target < count && firstRedirectTo[target] < 0)
                firstRedirectTo[target] = i;
        }
    }
    for (int i = 0; i < count; ++i) {
        CAddrRec* rec = db.GetRecord(i);
        if (old) {
            CAddrRec* referrer = db.GetRecord(rec->GetReferrerIndex());
            if (referrer) {
                referrer->SetTypeNumber(1);
                if (rec->GetTypeNumber() == 1 && referrer->HasFlag(AF_HIDDEN))
                    rec->SetFlag(AF_HIDDEN, true);
            }
            if (rec->GetLinkKind() == 7) {
                int from = firstRedirectTo[i];
                rec->SetLinkKind(from >= 0 ? db.GetRecord(from)->GetLinkKind() : 1);
            }
        }
        rec->SetFlags(rec->GetFlags() & AF_KEPT_ON_LOAD);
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

    bool Read(CArchive& ar)
    {
        if (!hosts.Read(ar) || !paths.Read(ar) || !files.Read(ar) || !types.Read(ar))
            return false;
        long long n = ReadCheckedCount(ar, CStartAddr::SIZE);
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
        if (scheme == SCHEME_UNKNOWN || scheme > SCHEME_HTTPS)
            return false;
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
    BYTE raw[CProjectSettings::SIZE];
    if (ar.Read(raw, CProjectSettings::SIZE) != CProjectSettings::SIZE)
        return false;
    settings.SetDefaults(); // a new empty spilled text
    std::memcpy(settings.Raw(), raw, CProjectSettings::SIZE);
    std::memset(settings.Raw() + PS_SPILL_REFERENCE.offset, 0, PS_SPILL_REFERENCE.width);
    return true;
}

} // namespace

// ---- Loading ----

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
        if (oldReferrer < static_cast<DWORD>(old.count)) {
            CUrl refUrl;
            if (!old.BuildUrl(static_cast<int>(oldReferrer), refUrl, damaged)) {
                if (damaged)
                    return LOAD_INVALID;
                continue;
            }
            int found = db.Find(refUrl);
            if (found < 0)
                continue;
            referrer = static_cast<WORD>(found);
        }
        DWORD oldType = RawGet(raw, OA_TYPE);
        if (!old.types.IsValid(static_cast<int>(oldType)))
            return LOAD_INVALID;
        bool isNew = false;
        int index = db.Add(url, MapOldLinkKind(RawGet(raw, OA_LINK_KIND)), referrer, &isNew);
        if (index < 0 || !isNew)
            continue;
        CAddrRec* rec = db.GetRecord(index);
        rec->SetStatus(static_cast<WORD>(RawGet(raw, OA_STATUS)));
        int type = db.Types().Intern(old.types.Get(static_cast<int>(oldType)));
        rec->SetTypeNumber(type >= 0 && type <= CAddrDb::MAX_POOL_NUMBER ? static_cast<WORD>(type) : 0);
        rec->SetSize(static_cast<LONG>(RawGet(raw, OA_SIZE)));
        rec->SetRetrievalTime(RawGet(raw, OA_RETRIEVED));
        rec->SetServerTime(0);
        rec->SetReserved(RawGet(raw, OA_RESERVED));
        rec->SetTransferTime(static_cast<WORD>(RawGet(raw, OA_TRANSFER_TIME) & 0xFFFF));
        rec->SetFlag(AF_DISABLED, RawGet(raw, OA_ENABLED) == 0);
        rec->SetFlag(AF_NO_KEYWORDS, RawGet(raw, OA_KEYWORDS) == 0);
    }

    // Each old starting address follows the old root record that names its position.
    std::vector<int> rootOf(old.starts.size(), -1);
    for (int i = 0; i < old.count; ++i) {
        const BYTE* raw = old.Record(i);
        DWORD pos = RawGet(raw, OA_START_POS);
        if (RawGet(raw, OA_REFERRER) == OLD_NO_REFERRER && pos < rootOf.size() && rootOf[pos] < 0)
            rootOf[pos] = i;
    }
    for (size_t s = 0; s < old.starts.size(); ++s) {
        CUrl url;
        bool damaged = false;
        if (rootOf[s] < 0 || !old.BuildUrl(rootOf[s], url, damaged))
            continue;
        int found = db.Find(url);
        if (found < 0)
            continue;
        CStartAddr start = old.starts[s];
        start.SetAddressIndex(static_cast<DWORD>(found));
        db.StartAddrs().Add(start);
    }
    return LOAD_OK;
}

CQuarnDoc::LoadOutcome CQuarnDoc::ReadProjectFile(CArchive& ar, CProjectSettings& settings, CAddrDb& db,
                                                  bool& converted)
{
    converted = false;
    try {
        DWORD version = 0;
        ar >> version;
        if (version == PROJECT_VERSION_REJECTED)
            return LOAD_INVALID;
        if (version == PROJECT_VERSION_OLD_1 || version == PROJECT_VERSION_OLD_2 || version == PROJECT_VERSION_OLD_3) {
            LoadOutcome outcome = ConvertOldProject(ar, settings, db);
            if (outcome != LOAD_OK)
                return outcome;
            converted = true;
        } else if (IsKnownProjectVersion(version)) {
            if (!settings.Serialize(ar) || !db.Serialize(ar, version))
                return LOAD_REJECTED;
        } else {
            return LOAD_REJECTED;
        }
        ApplyUpgrades(version, settings, db);
        RepairRecords(version, db);
        return LOAD_OK;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return LOAD_REJECTED;
}

CQuarnDoc::LoadOutcome CQuarnDoc::LoadProject(CArchive& ar, bool quiet)
{
    if (m_running)
        return LOAD_CANCELLED;
    CProjectSettings settings;
    CAddrDb db;
    db.SetHost(this);
    bool converted = false;
    LoadOutcome outcome;
    {
        // The accessors of the records work on the database being read.
        CAddrDb* active = g_pActiveAddrDb;
        g_pActiveAddrDb = &db;
        outcome = ReadProjectFile(ar, settings, db, converted);
        m_conversionProgress.reset();
        g_pActiveAddrDb = active;
    }
    if (outcome != LOAD_OK) {
        if (quiet)
            return outcome;
        if (outcome == LOAD_INVALID)
            RejectProjectFile();
        else if (outcome == LOAD_REJECTED)
            RejectUnreadable();
        else
            StartNewProject();
        return outcome;
    }

    DeleteContents();
    m_settings = settings;
    m_db.MoveTo(db);
    g_pActiveAddrDb = &m_db;

    const int count = m_db.GetRecordCount();
    std::unique_ptr<CDocProgress> progress = Progress(QuarnString(IDS_LOADING_DATABASE), true, false, 2000);
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(128);
    }
    for (int i = 0; i < count; ++i) {
        ShowInTree(*m_db.GetRecord(i), false, false);
        if ((count - i) % 128 == 0 && progress) {
            if (progress->CheckCancel()) {
                progress.reset();
                StartNewProject();
                return LOAD_CANCELLED;
            }
            progress->StepIt();
        }
    }
    progress.reset();
    if (m_tree && m_tree->HasItems())
        m_tree->SelectFirst();
    if (!quiet)
        ApplyRunAutomation();
    m_lastStartAddr = -1;
    if (!quiet && m_host)
        m_host->ResetStatusPanes();
    // A converted file differs from what is on disk until it is saved.
    m_modified = converted;
    return LOAD_OK;
}

void CQuarnDoc::ApplyRunAutomation()
{
    m_startPending = m_settings.GetFlag(PS_START_ON_OPEN);
    m_timeLimitOn = m_settings.GetFlag(PS_TIME_LIMIT_ON);
    m_timeLimitMinutes = m_settings.GetNumber(PS_TIME_LIMIT_MINUTES);
    m_exitWhenDone = m_settings.GetFlag(PS_EXIT_WHEN_DONE);
    if (!m_host)
        return;
    switch (m_host->GetRunMode()) {
    case 1:
        m_startPending = 1;
        m_host->SetRunMode(0);
        break;
    case 2:
        m_startPending = 1;
        m_updateVariant = 1;
        m_host->SetRunMode(0);
        break;
    case 3:
        m_startPending = 1; // the mode stays: Start clears the database first
        break;
    case 4:
        m_host->SetRunMode(0);
        m_startPending = 0;
        break;
    default:
        break;
    }
    if (DWORD minutes = m_host->GetTimeLimit()) {
        m_timeLimitOn = 1;
        m_timeLimitMinutes = minutes;
        m_host->SetTimeLimit(0);
    }
    if (m_host->GetExitWhenDone())
        m_exitWhenDone = 1;
}

void CQuarnDoc::ExitIfUnattended(bool exitWhenDone)
{
    if (m_host && (exitWhenDone || m_host->GetExitWhenDone()))
        m_host->RequestExit();
}

void CQuarnDoc::RejectProjectFile()
{
    bool exitWhenDone = m_exitWhenDone != 0;
    if (m_host)
        m_host->ShowInfoMessage(QuarnString(IDS_PROJECT_INVALID));
    ExitIfUnattended(exitWhenDone);
    StartNewProject();
}

void CQuarnDoc::RejectUnreadable()
{
    bool exitWhenDone = m_exitWhenDone != 0;
    if (m_host)
        m_host->ShowRunMessage(QuarnString(IDS_PROJECT_INVALID), false, false, 0);
    ExitIfUnattended(exitWhenDone);
    StartNewProject();
}

bool CQuarnDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (!Store(ar))
            return false;
        m_modified = false;
        return true;
    }
    return LoadProject(ar, false) == LOAD_OK;
}

bool CQuarnDoc::OnOpenDocument(const char* path)
{
    if (m_host) {
        m_host->SetLastProject(path);
        m_host->SetLastRunProject(path);
    }
    if (m_running)
        return false;
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        if (m_host)
            m_host->ReportException(error);
        return false;
    }
    LoadOutcome outcome;
    {
        CArchive ar(&file, CArchive::load);
        outcome = LoadProject(ar, false);
        ar.Abort();
    }
    file.Abort();
    if (outcome != LOAD_OK)
        return true; // the project is new and untitled: nothing will be saved over the file
    bool converted = m_modified;
    SetPathName(path);
    m_modified = converted;
    return true;
}

bool CQuarnDoc::ReloadProject(const char* path)
{
    CFile file;
    if (m_running || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return false;
    LoadOutcome outcome = LOAD_REJECTED;
    if (m_host)
        m_host->BeginWaitCursor();
    m_quiet = true;
    try {
        // An empty file holds no project: swapping in an empty one would lose the open project.
        if (file.GetLength() > 0) {
            CArchive ar(&file, CArchive::load);
            outcome = LoadProject(ar, true);
            ar.Abort();
        }
    } catch (const CException&) {
        outcome = LOAD_REJECTED;
    }
    m_quiet = false;
    if (m_host)
        m_host->EndWaitCursor();
    file.Abort();
    if (outcome != LOAD_OK)
        return false;
    SetPathName(path);
    m_modified = false;
    return true;
}

// ---- Saving ----

bool CQuarnDoc::Store(CArchive& ar)
{
    ar << PROJECT_FILE_VERSION;
    m_settings.Serialize(ar);
    return m_db.Serialize(ar, PROJECT_FILE_VERSION);
}

bool CQuarnDoc::OnSaveDocument(const char* path)
{
    BYTE* bytes = nullptr;
    size_t size = 0;
    try {
        CMemFile mem(64 * 1024);
        {
            CArchive ar(&mem, CArchive::store);
            if (!Store(ar)) {
                ar.Abort();
                throw CArchiveException(CArchiveException::genericException, path);
            }
            ar.Close();
        }
        size = static_cast<size_t>(mem.GetLength());
        bytes = mem.Detach();
    } catch (const CException& e) {
        if (m_host)
            m_host->ReportException(e);
        return false;
    }
    // The file holds the sites' passwords in the clear, as the format has them: owner only.
    bool ok = fileops::WriteFileAtomic(path, bytes, size, 0600);
    int err = errno;
    std::free(bytes);
    if (!ok) {
        if (m_host)
            m_host->ReportException(CFileException(CFileException::OsErrorToCause(err), err, path));
        return false;
    }
    m_modified = false;
    if (m_host)
        m_host->SetStatusText(QuarnString(IDS_PROJECT_SAVED));
    return true;
}

bool CQuarnDoc::SaveProject()
{
    CString path = m_pathName;
    if (path.IsEmpty()) {
        path = m_title;
        if (!m_host ||
            !m_host->AskFileName(true, "Save As", "Tarnwick Quarn Project (*.kvd)|*.kvd||", PROJECT_FILE_EXT, path))
            return false;
    }
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path);
    return true;
}
