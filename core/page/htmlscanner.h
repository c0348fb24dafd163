// CHtmlScanner: one scan of a page's text. It walks the page once, reports every link it finds to
// its notification target and, in rewrite mode, replaces each link the owner asks for, keeping the
// address as found in a marker beside it (kvdabs="...", or /*wqa=...*/ after a string in script
// text). In re-link mode the address is read back from that marker. A scan runs on a thread of its
// own (StartHtmlScanThread) or in place on the caller's thread (a scanner on the stack, then Scan).
//
// How links reach the owner (the message contract is in core/page/linkinfo.h): the walk collects
// the links of the page in the order found and hands them over in runs of up to
// kMaxLinksPerMessage links: one WM_SCAN_LINKS message per run when the target's message is
// WM_SCAN_LINKS, else one WM_SCAN_LINK per link. Either way the owner meets every link exactly as
// it would meet it alone: in the order found, with the same CLinkInfo, the same script-link flag
// and the same preset address index. Where a link's report depends on the owner's answer to an
// earlier one (a resource of an applet takes the index given to the applet's class; a rewritten
// value drops a link found inside it; a rewrite moves where the walk goes on), the run ends at the
// earlier link, so that answer is in before the later link is prepared.
//
// Rewriting never moves the rest of the page: the walk reads the page as found, every change is
// recorded as an edit against it (its offset, the bytes it replaces, the new bytes), and the page
// is rebuilt from the edits in one pass when the walk is done.
#pragma once

#include "core/base/buf.h"
#include "core/base/growarray.h"
#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/types.h"

#include <cstdint>
#include <utility>
#include <vector>

class CHtmlScanner
{
public:
    // Links sent in one WM_SCAN_LINKS message at most.
    static const int kMaxLinksPerMessage = 256;

    // Takes the page text over (the caller's buffer is left empty). The code base starts as the
    // page base; scan scripts starts on. option is the byte the owner passes (the replicate
    // directories setting); the scan itself does not use it.
    CHtmlScanner(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                 bool relink, bool store, BYTE option = 0);
    ~CHtmlScanner();
    CHtmlScanner(const CHtmlScanner&) = delete;
    CHtmlScanner& operator=(const CHtmlScanner&) = delete;

    // Walks the whole page, reporting (and rewriting) its links.
    void Scan();

    // The page text: after a scan in rewrite or re-link mode, the rewritten page.
    CBuf& GetPage() { return m_page; }
    const CBuf& GetPage() const { return m_page; }
    LONG GetPageIndex() const { return m_pageIndex; }
    const CUrl& GetPageBase() const { return m_pageBase; }
    const CUrl& GetCodeBase() const { return m_codeBase; }
    bool IsRewrite() const { return m_rewrite != 0; }
    bool IsRelink() const { return m_relink != 0; }
    bool IsStore() const { return m_store != 0; }
    BYTE GetOption() const { return m_option; }
    bool IsScanScripts() const { return m_scanScripts != 0; }
    void SetScanScripts(bool on) { m_scanScripts = on ? 1 : 0; }
    // True while a link found in script text is being answered (the replacement-text builder
    // gives a full address there instead of a script message).
    bool IsReportingScriptLink() const { return m_reportingScriptLink != 0; }
    int GetMapCounter() const { return m_mapCounter; }
    LONG GetLastAppletIndex() const { return m_lastAppletIndex; }

    // ---- For the script and parameter link finders ----
    // Offset of the byte being looked at; script text handed to ScanScript starts there.
    uint32_t GetScanPosition() const { return m_scanPos; }
    // Adds a pending link of the current tag whose value is read at pos (for a script link: its
    // opening quote).
    void AddPendingLink(uint32_t pos, BYTE kind);
    int GetPendingCount() const { return static_cast<int>(m_pendingPos.size()); }
    uint32_t GetPendingPosition(int k) const { return m_pendingPos[static_cast<size_t>(k)]; }
    BYTE GetPendingKind(int k) const { return m_pendingKinds[static_cast<size_t>(k)]; }
    // Looks for links in script text (length bytes at the scan position) and adds them as pending
    // links of kinds 28 and 29. Does nothing unless scan scripts is on.
    void ScanScript(const char* text, int length);

    // ---- Threaded scans ----
    // The thread body: clears rewrite and relink unless store is set, scans, sends WM_SCAN_DONE
    // (wParam the scanner) to the target window, then deletes the scanner.
    static void HtmlScanThreadProc(CHtmlScanner* scanner);

private:
    friend LRESULT AnswerLinkBatch(WPARAM, LPARAM, const LinkAnswerFn&);

    // A value as read at a pending position: [start, end) of the page, its quote byte (0 when
    // unquoted) and whether the closing quote is there.
    struct Value {
        uint32_t start = 0;
        uint32_t end = 0;
        char quote = 0;
        bool closed = false;
        bool inQuotedContent = false; // a refresh address inside a quoted content value
    };
    // A marker found after a value: [start, end) of the whole marker, and its value.
    struct Marker {
        bool found = false;
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t valueStart = 0;
        uint32_t valueEnd = 0;
    };
    // One link waiting for its answer: what the rewrite needs besides the CLinkInfo. Offsets are
    // into the page as found.
    struct Report {
        enum Type : BYTE { LINK, INSERTED_CODEBASE, SERVER_MAP } type = LINK;
        BYTE kind = 0;       // as found (28 and 29 kept), without the in-quote bit
        bool script = false; // found in script text
        bool fromMarker = false;
        bool openInsert = false; // INSERTED_CODEBASE: a blank follows the inserted "."
        uint32_t pos = 0;        // the pending position (just after the attribute name)
        Value value;
        Marker marker;
        CBuf fragment;
        uint32_t tagStart = 0; // SERVER_MAP: the image tag's '<'; its last value starts at pos
        uint32_t hullLow = 0;  // every byte a rewrite of this link may replace (or drop a link at)
        uint32_t hullHigh = 0; // lies in [hullLow, hullHigh)
        uint32_t touchLow = 0; // ... and every byte it may replace or insert text before
        uint32_t touchHigh = 0;
    };
    // A change to the page as found: oldLength bytes at `at` become the text's bytes (kept in
    // m_editText). noDrop: a quote turned round, which moves no link.
    struct Edit {
        uint32_t at;
        uint32_t oldLength;
        uint32_t text;
        uint32_t length;
        bool noDrop;
    };

    // The walk (htmlscanner.cpp).
    void OpenTag(uint32_t lt);
    void WalkTag();
    void WalkQuoted();
    void WalkWord(uint32_t i);
    bool TryTagStartWord();
    bool TryAttribute(unsigned char first);
    bool TryTagWord(unsigned char first);
    uint32_t TakeWord(const char* word, uint32_t length);
    void SkipValue(uint32_t nameEnd, BYTE kind);
    void AddAttributeLink(uint32_t nameEnd, BYTE kind, bool always);
    void ScanScriptValue(uint32_t nameEnd, BYTE kind = LINK_NONE);
    void ScanScriptRange(uint32_t start, uint32_t end);
    void AddMarkedScriptStrings(const char* text, int length, int firstPending);
    void DropNestedScriptStrings(const char* text, int length, int firstPending);
    void RemovePending(int k);
    void EndTag();
    void ReportPendingLinks(bool serverMapOnLast);
    void EndScriptTag();
    void ReportForm();
    void OnParamTag(uint32_t wordEnd);
    void OnParamValue(uint32_t wordEnd);
    void SettleParam();
    void ClearTagFlags();
    CBuf ReadValueText(uint32_t pos, BYTE kind);

    // Reading values and markers (rewrite.cpp). Every reader notes in m_seen the furthest byte its
    // result depends on (a position at the end of the page stands for the end itself).
    void See(uint32_t i) const
    {
        if (i > m_seen)
            m_seen = i;
    }
    Value ReadValue(uint32_t pos, BYTE kind) const;
    Marker FindMarker(const Value& value, bool script) const;
    Marker FindMarkerAfter(uint32_t end, bool skipQuote, bool inQuotedContent, bool script) const;
    bool ReadMarkerAt(uint32_t pos, bool script, Marker* marker) const;

    // Preparing links and answering them (report.cpp).
    enum Check { CHECK_DROPPED, CHECK_READY, CHECK_REBASED };
    void NoteBases();
    void BeginGroup();
    Check CheckLink(uint32_t pos, BYTE pendingKind, bool pending);
    void QueueLink(uint32_t pos, BYTE pendingKind, uint32_t* valueStart);
    void QueueInsertedCodebase(uint32_t at, bool open);
    void QueueServerMap(uint32_t valuePos);
    bool PrepareLink(Report& report, CLinkInfo& info, const char* found, int foundLength);
    static void CleanAddressText(CBuf& text, const char* d, int n, bool script, CBuf* fragment);
    Report& NewReport(Report::Type type, BYTE kind, uint32_t pos, CLinkInfo*& info);
    void Wait(Report& report, uint32_t insertAt);
    void DropLastReport();
    bool WaitingMeets(uint32_t pos, uint32_t last, uint32_t Report::*low, uint32_t Report::*high) const;
    bool MayChange(uint32_t pos) const;
    bool MayTouch(uint32_t pos, uint32_t last) const;
    bool InAppliedDrop(uint32_t pos) const;
    void SettleWalkPositions(bool script = false);
    void TakeMapAddress();
    void TakeLinkArray();
    void GiveLinkArray();
    void FlushReports();
    void ApplyAnswer(int k, LRESULT answer);

    // Edits and the rebuilt page (rewrite.cpp).
    void AddEdit(uint32_t at, uint32_t oldLength, const char* text, int length, bool before = false,
                 bool noDrop = false);
    const Edit* ReplacedAt(uint32_t pos) const;
    bool EditsTouch(uint32_t a, uint32_t b) const;
    uint32_t MapThroughEdits(uint32_t p) const;
    void Rebase();
    uint32_t MarkerInsertAt(const Value& value) const;
    void UpdateMarker(const Report& report, const CBuf& addressText, bool local, CBuf* inserted);
    void ReplaceValue(const Report& report, const CBuf& replacement, CBuf* inserted);
    void InsertClientMap(const Report& report, const CBuf& areas);
    int NextMapNumber();
    void BuildPage(CBuf& out) const;
    void Terminate();

    // Fields of the scan job.
    CBuf m_page;
    CNotifyTarget m_target;
    LONG m_pageIndex;
    BYTE m_rewrite;
    BYTE m_relink;
    BYTE m_store;
    BYTE m_scanScripts;
    BYTE m_option;
    CUrl m_pageBase;
    CUrl m_codeBase;
    bool m_pageBaseBreaks, m_codeBaseBreaks; // the base holds a byte that cannot stand in a marker
    CUrl m_mapAddress;
    int m_mapFrom; // the waiting link whose address is the image-map address, -1 when none
    int m_mapCounter;
    bool m_mapCounterSet;
    CBuf m_formNames;
    CBuf m_formValues;
    uint32_t m_scanPos;
    std::vector<uint32_t> m_pendingPos; // value positions of the links found in the current tag
    std::vector<BYTE> m_pendingKinds;   // and their kinds
    int m_pendingOwn;                   // pending links that are not script links
    BYTE m_inScriptTag;
    BYTE m_reportingScriptLink;
    LONG m_lastAppletIndex;

    // Walk state.
    const char* m_d; // the page as found, NUL past its end
    uint32_t m_end;  // its length
    bool m_inTag;
    bool m_inQuote;
    bool m_markerQuote; // the open quoted value is a marker's value
    bool m_inStyle;
    uint32_t m_tagStart;             // offset of the tag's '<'
    unsigned char m_lastSignificant; // last printable non-blank byte of the tag, quotes not counted
    uint32_t m_scriptEnd;            // end of the script element's text while it is scanned

    // Per-tag flags, cleared at the end of each tag.
    bool m_tagScript, m_tagStyle, m_tagApp, m_tagApplet, m_tagObject, m_tagResource, m_tagJavaclass;
    bool m_tagImage, m_tagInput, m_tagLink, m_tagUsemap, m_tagIsmap, m_tagHttpEquiv, m_tagParam;
    bool m_tagCodebaseSeen;
    int64_t m_codebasePos; // remembered codebase value position, -1 when none

    // Element states: last until their closing tags.
    bool m_inApplet, m_inApp, m_inObject;

    // Form state: open from its action until "</form>".
    int64_t m_formActionPos; // -1 when no form is open
    bool m_formSimple;

    // Param tag state.
    bool m_paramIsLink;
    bool m_paramHasValue;
    bool m_paramIsResource;
    bool m_paramInCodebase;
    uint32_t m_paramTextStart;

    // Links waiting for their answers, in the order found (the first m_reportCount are in use).
    std::vector<CLinkInfo> m_links;
    std::vector<Report> m_reports;
    std::vector<LRESULT> m_answers;
    std::vector<BYTE> m_fromScript;
    int m_reportCount;
    uint32_t m_hullLow, m_hullHigh;   // the hull of every waiting link's hull
    uint32_t m_touchLow, m_touchHigh; // the same for what they touch
    bool m_appletWaiting;             // a class of kind 6 waits for its answer
    // Ranges whose pending links a rewrite of the current group dropped (sorted when asked, once
    // there are many).
    struct DropRanges {
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        std::vector<uint32_t> highest; // when sorted: the furthest end of ranges [0, k]
        bool sorted = false;
        uint32_t low = 0, high = 0;
        void Add(uint32_t from, uint32_t to);
        void Clear();
    };
    mutable DropRanges m_groupDrops;

    // What the last check of a link read, for its preparation right after.
    struct Checked {
        bool valid = false;
        uint32_t pos = 0;
        BYTE kind = 0;
        Value value;
        Marker marker;
    } m_checked;

    // Scratch texts of the reports, kept from one link to the next.
    CBuf m_text;
    CBuf m_addressText;
    CBuf m_valueText;
    CBuf m_replaceText;
    std::vector<int> m_nameStarts, m_valueStarts;

    // The edits, sorted by offset (edits at one offset in the order they apply), and their texts.
    std::vector<Edit> m_edits;
    CBuf m_editText;
    uint32_t m_editsHigh; // no edit changes what a reader from this offset on sees
    mutable uint32_t m_seen;
    static const uint32_t kDropped = UINT32_MAX; // a pending link that a rebase found in replaced bytes
};

// Builds a scanner over the page (taken over) and starts its thread. False when the thread could
// not be started (the scanner is deleted then and nothing is sent).
bool StartHtmlScanThread(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                         bool relink, bool store, bool scanScripts, BYTE option = 0);
