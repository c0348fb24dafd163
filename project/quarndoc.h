// CQuarnDoc: the one open project: its settings, its address database and the state of its run.
// The project file is its serialized form. It reaches the address tree, the file list, the user
// and the application only through the faces of project/docviews.h, each of which may be absent.
#pragma once

#include <cstring>

#include <memory>
#include <unordered_set>
#include <vector>

#include "core/base/buf.h"
#include "core/base/dwordset.h"
#include "core/base/growarray.h"
#include "core/base/pairmap.h"
#include "core/base/patternlist.h"
#include "core/net/cookie.h"
#include "platform/cstring.h"
#include "platform/datetime.h"
#include "platform/types.h"
#include "project/addrdb.h"
#include "project/admission.h"
#include "project/docviews.h"
#include "project/linkpairs.h"
#include "project/runclock.h"
#include "project/runnet.h"
#include "project/runqueue.h"
#include "project/runstate.h"
#include "project/runstore.h"
#include "project/settings.h"
#include "project/store.h"

class CArchive;
class CChainCache;
class CConnection;
class CHtmlScanner;
class CRunTarget;
struct CLinkInfo;

// The project file's extension, without its dot.
extern const char PROJECT_FILE_EXT[];
// Title of a project that has no file yet.
extern const char UNTITLED_TITLE[];

class CQuarnDoc : public CAddrDbHost
{
public:
    CQuarnDoc();
    ~CQuarnDoc() override;
    CQuarnDoc(const CQuarnDoc&) = delete;
    CQuarnDoc& operator=(const CQuarnDoc&) = delete;

    // ---- The faces the document talks through (each may be null) ----
    void SetHost(CDocHost* host) { m_host = host; }
    void SetTree(CDocTree* tree) { m_tree = tree; }
    void SetFileList(CDocFileList* list) { m_fileList = list; }
    void SetClipboard(CDocClipboard* clipboard) { m_clipboard = clipboard; }
    CDocHost* GetHost() const { return m_host; }
    CDocTree* GetTree() const { return m_tree; }
    CDocFileList* GetFileList() const { return m_fileList; }
    // The network and the clock of the run (null: the connection manager, the real clock).
    void SetNet(CRunNet* net) { m_net = net ? net : &TheConnectionRunNet(); }
    void SetClock(CRunClock* clock) { m_clock = clock ? clock : &TheRunClock(); }
    CRunNet& Net() { return *m_net; }
    CRunClock& Clock() { return *m_clock; }

    // ---- Life cycle ----
    // Empties the project (refused while running): views, counters, database, settings, queues,
    // pattern lists, relinking sets and the run's per-address status.
    void DeleteContents();
    // A new untitled project; false while running.
    bool OnNewDocument();
    // Opens the project file. False while running and when the file cannot be opened (the
    // project stays as it was). True otherwise; when the file was rejected (message 7039) or its
    // loading cancelled, the project is a new untitled one (GetPathName() empty) and the path is
    // not kept, so that no later save or autosave writes over the file.
    bool OnOpenDocument(const char* path);
    // Writes the project file atomically with mode 0600; on success the status bar shows 7067.
    bool OnSaveDocument(const char* path);
    // The platform's save: asks for a file name when the project has none. True when saved.
    bool SaveProject();
    // Reloads the project from its file without any user interface: read into a separate
    // document and swapped in only on success; no run automation. True on success.
    bool ReloadProject(const char* path);

    // Storing writes the project file; loading reads it with every step after loading (tree,
    // run automation from the settings and the command line). Loading returns false when the
    // file was rejected or the load cancelled; the project is then new and empty. Exceptions of
    // the archive are caught.
    bool Serialize(CArchive& ar);
    // Message 7039 (information), then a new empty project.
    void RejectProjectFile();

    // ---- Document framework values ----
    const CString& GetPathName() const { return m_pathName; }
    void SetPathName(const char* path);
    const CString& GetTitle() const { return m_title; }
    // Sets the title text directly, without updating frame captions.
    void SetTitleString(const char* title) { m_title = title; }
    // The title up to its last "."; the whole title when it has none.
    CString GetTitleNoExt() const;
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // The project folder: the path without its extension, with "/" appended; empty when the
    // project has no path.
    CString GetProjectFolder() const;
    // Measures every file under the project folder (64-bit sum) into the folder size.
    ULONGLONG ComputeFolderSize();

    // ---- Selection and view glue ----
    // Fills the selection from the file list (when it has the focus) or the tree's selected
    // item; withListed also adds the records listed under each selected page. True when the
    // selection is not empty.
    bool CollectSelection(bool withListed);
    void AddListedToSelection(int index);
    void ShowInTree(CAddrRec& rec, bool selectFirst, bool sorted);
    void RemoveFromTree(CAddrRec& rec);
    void ShowInFileList(CAddrRec& rec);
    // Add to Favorites (32845): a shortcut file for each selected address in the favourites
    // folder (project/favorites.h).
    void OnAddToFavorites();

    // ---- Starting addresses and the commands on the selection (project/docstart.cpp,
    // project/docclear.cpp) ----
    // Adds the carrier's address as a starting address (nothing while running): a new address
    // gets a new starting address; a link of the project is promoted to a root (message 7086) with
    // its pages shown below it; a root's starting address is replaced. Failures are reported
    // (message 7085). The position of the starting address added or replaced, -1 for none.
    int AddStartingAddress(CStartAddrData& data);
    // The position of the starting address whose record is index, -1 when none names it.
    int FindStartAddr(DWORD index) const;
    // The starting address that names the root of the record's chain; null when none does.
    CStartAddr* FindGoverningStartAddr(const CAddrRec& rec);
    void OnNewStartingAddress();                                             // 32778
    void OnEditStartingAddress();                                            // 33000
    void OnCopyUrl();                                                        // 57634
    void OnPasteStartingAddress();                                           // 57637
    void OnEnableAllStartingAddresses() { SetAllStartAddrsEnabled(true); }   // 33029
    void OnDisableAllStartingAddresses() { SetAllStartAddrsEnabled(false); } // 33030
    void OnDisableAddress() { SetSelectionEnabled(false); }                  // 33009
    void OnEnableAddress() { SetSelectionEnabled(true); }                    // 33010
    void OnDeleteAddress();                                                  // 33021
    void OnShowOnlyNewFiles();                                               // 33024
    void OnClearDatabase();                                                  // 1078
    void OnRelinkAllFiles();                                                 // 33022
    void SetSelectionEnabled(bool enable);
    void SetAllStartAddrsEnabled(bool enable);
    // Refills the file list for the tree's selected item with the current filter.
    void RefreshFileList();
    // What the commands' states follow: Paste wants text on the clipboard and no run; Delete and
    // Relink all files want a project folder (a saved project).
    bool CanPasteStartingAddress();
    bool HasProjectFolder() const { return !m_pathName.IsEmpty(); }

    // ---- Configuration files (commands 33005 and 32772) ----
    void OnSaveProjectConfiguration();
    void OnLoadProjectConfiguration();
    // The two commands' work on a given path. Both throw the platform's file or archive
    // exception on failure; a load that fails (a short file, a damaged keyword text, bytes after
    // the record) leaves the settings as they were.
    static void SaveConfiguration(const CProjectSettings& settings, const char* path);
    void LoadConfiguration(const char* path);

    // ---- Admission and queueing (project/docrules.cpp; the rules are in project/admission.h) ----
    // The settings and the four lists compiled at Start, as the rules read them.
    CAdmissionRules GetAdmissionRules() const;
    // The type and size rule for the record: 0, 701, 716 or 717, with the size window (bytes, 0 =
    // none) that its request is to keep.
    WORD CheckTypeAndSize(const CAddrRec& rec, DWORD& minSize, DWORD& maxSize);
    // Whether the run is to request the record now; false while aborting or stopping. The update
    // variant only checks again what already has a result. May set flags 0x20 and 0x80.
    bool ShouldRetrieve(CAddrRec& rec, bool update);
    // Judges the record by the rules (CheckAdmission, stored with SetStatus) and queues it when
    // ShouldRetrieve agrees. True when the record is queued now. Called by the database scan at
    // Start and for every new link a run finds.
    bool EvaluateAddress(CAddrRec& rec, bool update);
    // Stores a status by its precedence (724 always; otherwise only over 0 or 300 and above) and
    // returns the code.
    WORD SetStatus(CAddrRec& rec, WORD code);
    // Interns the content-type text and stores its number; 0 for a placeholder or a failure.
    WORD SetContentType(CAddrRec& rec, const char* type);
    // Puts an admitted record into a queue (nothing for a placeholder, a queued record or while
    // aborting or stopping): a record with a result goes to the secondary queue (to the primary
    // one during a run whose secondary queue is empty); files and forced records at the end, where
    // the next request is taken, pages at the front. The record gets its local-file number first.
    void QueueAddress(CAddrRec& rec, bool forced);

    // ---- The run (run*.cpp, relink*.cpp) ----
    // The run's state. Running covers Start to the clearing of the run at its end.
    const CRunState& GetRunState() const { return m_run; }
    bool IsRunning() const { return m_run.IsRunning(); }
    bool IsPaused() const { return m_run.IsPaused(); }
    bool IsStopRequested() const { return m_run.IsStopping(); }
    bool IsAborting() const { return m_run.IsAborting(); }
    // Stop or Abort was chosen: nothing more is queued or started.
    bool IsWindingDown() const { return m_run.IsWindingDown(); }
    // The one place where the run's state moves (CRunState::Apply); false when the event does not
    // apply in the present state.
    bool MoveRun(RunEvent event) { return m_run.Apply(event); }
    // Number of the run under way (0 before the first): every request carries it through the
    // run's own message target, so that a late answer finds no run to change.
    DWORD GetRunNumber() const { return m_runNumber; }
    // The run's message target (0 while no run is under way).
    HWND GetRunWindow() const;
    // How long Abort and the end of a run wait for the run's workers to report (60 seconds).
    void SetWorkerWaitMs(int ms) { m_workerWaitMs = ms; }

    // Run control (runcontrol.cpp).
    void OnProjectStart();
    bool ScanDatabase();
    void OnIdleTick();
    void OnProjectPause();
    void OnProjectStop();
    void OnProjectAbort();
    void OnProjectRunSequentially();
    void OnUpdateNow() { RetrieveSelection(true); }
    void OnRetrieveNow() { RetrieveSelection(false); }
    void RetrieveSelection(bool updateOnly);
    void ShowRunState();
    void OnThreadPane(UINT command) { ShowThreadMenu(static_cast<int>(command) - 32900); }
    void ShowThreadMenu(int slot);
    void OnAbortRetrieval();
    static void PumpMessages();
    // Builds the keyword, category, excluded-type and address-pattern lists from the settings.
    void BuildPatternLists();
    // Sets or clears the record's disabled bit, keeping both views' images in step.
    void SetEnabled(int index, bool enable);
    // Enabled and checked states of the run commands (Start 32775 and Run Sequentially 33033,
    // Stop 32780, Pause 32777, Abort 32776).
    bool IsCommandEnabled(UINT command) const;
    bool IsCommandChecked(UINT command) const;

    // Queues and requests (runrequest.cpp; QueueAddress is with the admission rules).
    bool DequeueAddress(DWORD index, bool primary);
    CAddrRec* GetQueuedRecord(int position);
    CBuf GetQueuedHost(int position);
    void StartNextRequest();
    bool OnServerRecorded(CConnection& conn);
    bool IsProbing() const { return m_probeX != 0 && m_probeY != 0; }

    // Results and found links (runresult.cpp, runlinks.cpp).
    bool ProcessResult(CConnection& conn);
    bool AddFoundLink(CLinkInfo& link, LONG pageIndex);
    bool OnScanFinished(CHtmlScanner& scan);
    void SetSessionStatus(CAddrRec& rec, WORD code);
    bool MatchesKeywords(const CBuf& text);
    void BuildClientMap(int index);
    void ExploreClassFile(const CBuf& bytes, CAddrRec& rec);

    // Relinking (relink.cpp).
    void AddLinkPair(DWORD page, DWORD target);
    void OnAddressChanged(CAddrRec& rec, int previousMode);
    void RescanNext(bool threaded);
    void RescanPage(DWORD index, bool threaded);
    void UpdateLinks();
    void RelinkAll();

    // The end of a run (runend.cpp).
    void EndRun();
    // The run report (runreport.cpp) and the removal of dead files after a run.
    void WriteReport();
    int RemoveDeadFiles();

    // ---- For the link texts (linktext.cpp) ----
    // The full local path of the record's file ("/" separators); empty when it has none.
    CBuf LocalPathOf(CAddrRec& rec);
    // The folder of a code-base resource's own directory below the project folder.
    CBuf ServerDirectoryPath(CAddrRec& rec);
    // The relative link text from page pageIndex to the target, in the short form when asked.
    void RelativeLinkText(CAddrRec& target, int pageIndex, const CLinkInfo& link, bool shortForm, CBuf& out);
    // While a scan's batch of links is answered, the local path of their page is made once: kept
    // with what it is made of (the page's record fields that name its file, the naming settings and
    // the project folder) and made again whenever any of that has changed meanwhile.
    class CPagePathMemo
    {
    public:
        explicit CPagePathMemo(CQuarnDoc& doc);
        ~CPagePathMemo();
        CPagePathMemo(const CPagePathMemo&) = delete;
        CPagePathMemo& operator=(const CPagePathMemo&) = delete;

    private:
        CQuarnDoc& m_doc;
        CPagePathMemo* m_outer;
    };
    // The target for scans on this thread (rescans in place, client-side maps).
    HWND LocalScanWindow();
    // The temporary folder of the run's large bodies: the project folder and "kvdtmp".
    CBuf GetTempFolder() const;

    // ---- Local names (project/docnames.cpp; the rules are in project/localname.h) ----
    // The record's local-file number, given once; 0 only for a placeholder. A record's name and
    // paths are CAddrRec::GetLocalName, GetRelativePath and GetLocalPath.
    LONG AssignLocalFileNumber(CAddrRec& rec);

    // ---- Storing and reading files (project/store.cpp) ----
    // Writes a retrieved body (or moves the spill file when spillPath is not empty) to the
    // record's local path and keeps the counters and the run and folder limits (each reported at
    // most once per run, then command 32776 Abort is posted). Returns the record index when the
    // file was written, else -1; a failed store changes no counter and leaves any old file whole.
    // A rescan writes a page again after relinking and counts no new file. A page body whose path
    // ends in htm or html gets "<html>" in front when it does not begin with it.
    int StoreRetrievedFile(CBuf& body, CAddrRec& rec, bool rescan, const char* spillPath);
    // The store's steps around the write: whether there is anything to write (with the relative
    // path, and "<html>" put in front of a page body), and the counters and limits once a write
    // replaced oldSize bytes by newSize.
    bool PrepareStore(CBuf& body, CAddrRec& rec, const char* spillPath, CBuf& relative);
    void AccountStore(bool rescan, ULONGLONG oldSize, ULONGLONG newSize);
    // During a run: the store with its write made by a worker (project/runstore.cpp); outside a
    // run, or with short names, StoreRetrievedFile itself.
    void StoreDuringRun(CBuf& body, CAddrRec& rec, bool rescan, const char* spillPath);
    void OnStoresDone();
    // True while a write of the record's file is begun or due.
    bool IsStoring(int record) const;
    // Reads the file a local-drive record names, for the run to process as a finished request:
    // status 200 with the body, the request time and the file's modification time; 404 when it
    // cannot be read, is empty or is not a regular file; 709 when the record is not below a
    // local-drive starting address.
    CLocalRead ReadLocalDriveAddress(CAddrRec& rec);
    // The Referer of a request for the record: settings +3142 when set, else the referring page's
    // address without user information; empty for a starting address and for a page on a local
    // drive.
    CBuf GetRequestReferer(const CAddrRec& rec);
    // True when the free space on the project folder's file system is below limitMB megabytes; a
    // limit of 0 or less is none, and space that cannot be measured is never short.
    bool IsFreeSpaceShort(LONGLONG limitMB);

    // ---- CAddrDbHost ----
    void BeginConversion() override;
    void EndConversion() override;
    WORD GetSessionStatus(int index) override;

    // ---- Members ----
    CProjectSettings m_settings;
    CAddrDb m_db;

    CRunQueue m_primaryQueue;
    CRunQueue m_secondaryQueue;
    CDWordSet m_selection;
    CPatternList m_keywordList;
    CPatternList m_categoryList;
    CPatternList m_excludedTypeList;
    CPatternList m_addressPatternList;
    CLinkPairs m_linkPairs;
    CDWordSet m_changedPages;
    CDWordSet m_rescanPages;
    CGrowArray<WORD> m_sessionStatus; // by address index

    BYTE m_restartWhenDone = 0;

    DWORD m_bytesReceived = 0;
    // Bytes stored in this run; 64-bit, so that the run's size limit holds past 4 GiB.
    ULONGLONG m_bytesStored = 0;
    DWORD m_requestCount = 0;
    DWORD m_successCount = 0;
    DWORD m_newFileCount = 0;

    BYTE m_runSequentially = 0;
    // Bytes of every file in the project folder; 64-bit, since a copy of a large site passes 4 GiB.
    ULONGLONG m_folderSize = 0;
    BYTE m_silentClear = 0;
    LONG m_lastStartAddr = -1;

    BYTE m_runWasStarted = 0;
    BYTE m_abortedByUser = 0;
    BYTE m_stoppedByLimit = 0;
    BYTE m_startPending = 0;
    BYTE m_timeLimitOn = 0;
    BYTE m_exitWhenDone = 0;
    DWORD m_timeLimitMinutes = 0;
    BYTE m_updateVariant = 0;
    BYTE m_showOnlyNew = 0;
    BYTE m_secondPass = 0;
    BYTE m_selectionOnlyRun = 0;
    DWORD m_threadMenuSlot = 0;
    CTime m_transferStart;
    BYTE m_waitingFirstResponse = 0;
    CTime m_runStart;
    DWORD m_lastRequestTick = 0;
    CBuf m_lastRequestHost;

    // Presets of New Starting Address.
    CString m_lastAccount;
    CString m_lastPassword;
    BYTE m_lastBoundary = 0;
    WORD m_lastDepth = 3;
    WORD m_lastExtDepth = 0;

    // Address index of the tree item the selection came from; -1 when it came from the file list.
    int m_selectedTreeItem = -1;

    LONG m_probeX = 0;
    LONG m_probeY = 0;
    LONG m_probeCellsLeft = 0;
    LONG m_probeRecord = -1;

    DWORD m_activeScanCount = 0;
    DWORD m_lastShownScanCount = 0;
    CTime m_lastAutosave;
    CTime m_lastPeriodicCheck;

    BYTE m_stopDiskSpace = 0;
    BYTE m_stopTimeLimit = 0;
    BYTE m_stopDialup = 0;
    BYTE m_selectionPagesOnly = 0;

    CGrowArray<CBufArray, GROW_CONSTRUCTED> m_probeGrid;
    CCookieJar m_cookieJar; // cookies of the run; never saved

    CBuf m_firstResponseAddr;
    CBuf m_firstResponseText;
    WORD m_firstResponseStatus = 0;

private:
    friend class CRunTarget;

    // What the page's local path was made of, and the path (CPagePathMemo).
    struct PagePathKey {
        int index = -1;
        WORD status = 0;
        BYTE kind = 0;
        WORD type = 0;
        LONG localFile = 0;
        WORD redirect = 0;
        bool replicate = false;
        bool browserNames = false;
        CBuf folder;
        bool operator==(const PagePathKey& o) const
        {
            return index == o.index && status == o.status && kind == o.kind && type == o.type &&
                   localFile == o.localFile && redirect == o.redirect && replicate == o.replicate &&
                   browserNames == o.browserNames && folder.GetLength() == o.folder.GetLength() &&
                   std::memcmp(folder.GetData(), o.folder.GetData(), static_cast<size_t>(folder.GetLength())) == 0;
        }
    };
    PagePathKey PagePathKeyOf(int index, const CAddrRec& page, const CBuf& folder) const;
    // The page's local path, from the memo while one is open and still holds.
    CBuf PageLocalPath(int index, CAddrRec& page, const CBuf& folder);
    CPagePathMemo* m_pagePathMemo = nullptr;
    bool m_pagePathKept = false;
    PagePathKey m_pagePathKey;
    CBuf m_pagePath;

    // Empties a queue, clearing the queue marks of its records.
    void DropQueue(CRunQueue& queue);
    // Ends image-map probing.
    void EndProbing();
    // Posts Abort to the main window (limits never abort from inside the tick).
    void PostAbort();
    // Pumps messages until every worker of the run has reported or maxMs have passed.
    void WaitForRunWorkers(int maxMs);
    void AdvanceSequence();
    // Requests (runrequest.cpp).
    int PickQueuePosition();
    // True when the record's request must not start now: its server's robots file is still being
    // fetched, or (then dequeued as 715) the lines that came exclude it.
    bool RobotsHold(CAddrRec& rec, int position);
    void StartRecordRequest(CAddrRec& rec);
    bool StartRunRequest(const CRunRequest& request);
    void CredentialsFor(const CAddrRec& rec, const CUrl& url, CString& account, CString& password);
    void BeginProbing(CAddrRec& rec);
    void StartProbe();
    void ReadLocalFile(CAddrRec& rec);
    // Results (runresult.cpp).
    void StartConnectivityTest(int tag);
    bool RetryIfDue(CConnection& conn, CAddrRec& rec);
    bool ProcessProbeAnswer(CConnection& conn, CAddrRec& map);
    void CountProbeAnswer(int mapIndex);
    void SetMapText(CAddrRec& map, const CBuf& text);
    // Relinking (relink.cpp).
    // A checksum of what the text of a link to the record is made of (never 0).
    DWORD LinkSignature(CAddrRec& rec);
    bool NeedsRelink(DWORD index);
    void MarkScannedInRun(DWORD index);
    // Starting addresses (docstart.cpp): puts the record in place of the one that names the same
    // address index, or appends it; returns its position.
    int PutStartAddr(const CStartAddr& start);
    // Removes the starting address at the position; the pattern sets and the last starting
    // address after it move down with it.
    void RemoveStartAddrAt(int position);
    // The end (runend.cpp).
    bool TrimProjectFolder();
    void ShowFinalMessage(bool stopRequested);
    void CleanTempFolder();

    CRunState m_run;
    CRunNet* m_net = &TheConnectionRunNet();
    CRunClock* m_clock = &TheRunClock();
    std::unique_ptr<CRunTarget> m_runTarget;
    std::unique_ptr<CRunTarget> m_localTarget;
    DWORD m_runNumber = 0;
    int m_runWorkers = 0; // connections of the run started and not yet reported done
    bool m_inStart = false;
    bool m_inAbort = false;
    bool m_inEndRun = false;
    bool m_inUpdateLinks = false;
    bool m_scanQueuedNetwork = false; // the last database scan queued an http, ftp or https address
    int m_probeMap = -1;              // the map whose probe answers are still counted
    // For the final relink: pages scanned in this run, the statuses at Start, and whether some
    // address changed the mode of its links.
    std::vector<bool> m_scannedInRun;
    std::unordered_set<DWORD> m_scanning;     // pages that a scan worker holds now
    std::unordered_set<WORD> m_robotsPending; // servers whose robots file is being fetched
    CRunStores m_stores;                      // writes under way
    void BeginStore(const std::shared_ptr<CStoreJob>& job);
    void FinishStore(const std::shared_ptr<CStoreJob>& job);
    std::vector<DWORD> m_linkSigs;  // the signature each record's links were written with (0: none)
    std::vector<DWORD> m_startSigs; // every record's signature at Start
    bool m_recordsChanged = false;  // some record's links read otherwise than at Start
    // How long Abort and the end of a run wait for the run's workers to report.
    int m_workerWaitMs = 60000;

    // REJECTED: unreadable (a run message); INVALID: tag 0xFEEDBEAD or a damaged old file
    // (an information message).
    enum LoadOutcome { LOAD_OK, LOAD_REJECTED, LOAD_INVALID, LOAD_CANCELLED };

    // Reads a project file into the given settings and database (both are scratch objects):
    // tag, settings, database or the old-format conversion, and the upgrades; version receives
    // the tag. Never throws.
    LoadOutcome ReadProjectFile(CArchive& ar, CProjectSettings& settings, CAddrDb& db, bool& converted, DWORD& version);
    // The per-record repairs of a file of the given tag. They run record by record as the tree is
    // built, so that each record is shown as far as the records before it have repaired it.
    struct LoadRepairs {
        bool old = false;                 // a converted file: page types, hidden marks, link kinds
        std::vector<int> firstRedirectTo; // per record of an old file, the first redirect to it; -1 none
    };
    static LoadRepairs PrepareRepairs(DWORD version, const CAddrDb& db);
    static void RepairRecord(const LoadRepairs& repairs, CAddrDb& db, int index);
    LoadOutcome ConvertOldProject(CArchive& ar, CProjectSettings& settings, CAddrDb& db);
    // Loads and, on success, puts the content in place with the tree rebuilt; quiet shows
    // nothing, applies no run automation and leaves the document as it was on failure.
    LoadOutcome LoadProject(CArchive& ar, bool quiet);
    void ApplyRunAutomation();
    // The rejection of a file that could not be read: message 7039 as a run message, the
    // program closed when it is to exit when done, then a new empty project.
    void RejectUnreadable();
    void ExitIfUnattended(bool exitWhenDone);
    // Empties the document and makes it a new untitled project.
    void StartNewProject();
    bool Store(CArchive& ar);
    // A progress window from the host; null when quiet or there is no host.
    std::unique_ptr<CDocProgress> Progress(const CString& caption, bool bar, bool percent, int delayMs);

    CDocHost* m_host = nullptr;
    CDocTree* m_tree = nullptr;
    CDocFileList* m_fileList = nullptr;
    CDocClipboard* m_clipboard = nullptr;
    CString m_pathName;
    CString m_title;
    bool m_modified = false;
    bool m_quiet = false; // loading for ReloadProject: no window of any kind
    std::unique_ptr<CDocProgress> m_conversionProgress;
    // While the tree of a whole project is built: the gateways worked out once for all records.
    CChainCache* m_chainCache = nullptr;
};

// The one document of the process, null before it is built and after it is destroyed.
extern CQuarnDoc* g_pQuarnDoc;
