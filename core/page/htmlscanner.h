// CHtmlScanner: one scan of a page's text. It walks the page once, reports every link it finds to
// its notification target with WM_SCAN_LINK and, in rewrite mode, replaces each link the owner
// asks for in place, keeping the address as found in a marker beside it (kvdabs="...", or
// /*wqa=...*/ after a string in script text). In re-link mode the address is read back from that
// marker. A scan runs on a thread of its own (StartHtmlScanThread) or in place on the caller's
// thread (a scanner on the stack, then Scan).
#pragma once

#include "core/base/buf.h"
#include "core/base/growarray.h"
#include "core/base/url.h"
#include "core/page/linkinfo.h"
#include "platform/types.h"

#include <cstdint>

class CHtmlScanner
{
public:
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

    // The page text: rewritten in place by a scan in rewrite or re-link mode.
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
    // True while a link found in script text is being reported (the replacement-text builder
    // gives a full address there instead of a script message).
    bool IsReportingScriptLink() const { return m_reportingScriptLink != 0; }
    int GetMapCounter() const { return m_mapCounter; }
    LONG GetLastAppletIndex() const { return m_lastAppletIndex; }

    // ---- For the script and parameter link finders ----
    // Offset of the byte being looked at; script text handed to ScanScript starts there.
    uint32_t GetScanPosition() const { return m_scanPos; }
    // Adds a pending link whose value is read at pos (for a script link: its opening quote).
    void AddPendingLink(uint32_t pos, BYTE kind);
    int GetPendingCount() const { return m_pendingPos.GetCount(); }
    uint32_t GetPendingPosition(int k) const { return m_pendingPos[k]; }
    BYTE GetPendingKind(int k) const { return static_cast<BYTE>(m_pendingKinds[k]); }
    // Looks for links in script text (length bytes at the scan position) and adds them as pending
    // links of kinds 28 and 29. Does nothing unless scan scripts is on.
    void ScanScript(const char* text, int length);

    // Reports one pending link and applies the rewrite or re-link steps to it: the value at pos,
    // its kind, and whether it is the last link of an image with a server-side map.
    void ReportLink(uint32_t pos, BYTE kind, bool serverMap);
    // Position bookkeeping after an edit of the page: newLength bytes now stand at `at` in place
    // of oldLength bytes.
    void AdjustPositions(uint32_t at, int newLength, int oldLength);

    // ---- Threaded scans ----
    // The thread body: clears rewrite and relink unless store is set, scans, sends WM_SCAN_DONE
    // (wParam the scanner) to the target window, then deletes the scanner.
    static void HtmlScanThreadProc(CHtmlScanner* scanner);

private:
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

    // The walk (htmlscanner.cpp).
    void OpenTag(uint32_t lt);
    void InTagByte();
    bool TryTagStartWord();
    bool TryAttribute();
    bool TryTagWord();
    uint32_t TakeWord(const char* word);
    void SkipValue(uint32_t nameEnd, BYTE kind);
    void AddAttributeLink(uint32_t nameEnd, BYTE kind, bool always);
    void ScanScriptValue(uint32_t nameEnd, BYTE kind = LINK_NONE);
    void ScanScriptRange(uint32_t start, uint32_t end);
    void AddMarkedScriptStrings(const char* text, int length, int firstPending);
    void DropNestedScriptStrings(const char* text, int length, int firstPending);
    void EndTag();
    void ReportPendingLinks(bool serverMapOnLast);
    void EndScriptTag();
    void ReportForm();
    void OnParamTag(uint32_t wordEnd);
    void OnParamValue(uint32_t wordEnd);
    void SettleParam();
    void ClearTagFlags();
    CBuf ReadValueText(uint32_t pos, BYTE kind);

    // Reporting and rewriting (rewrite.cpp).
    uint32_t ReportValue(uint32_t pos, BYTE kind);
    Value ReadValue(uint32_t pos, BYTE kind) const;
    Marker FindMarker(const Value& value, bool script) const;
    bool NamesAddress(const CBuf& value, const CUrl& base, bool script) const;
    bool ReadMarkerAt(uint32_t pos, bool script, Marker* marker) const;
    void DropPendingWithin(uint32_t from, uint32_t to);
    void Edit(uint32_t at, int oldLength, const char* text, int newLength);
    void UpdateMarker(const Value& value, const Marker& marker, bool script, const CBuf& addressText, bool local);
    void ReplaceValue(Value& value, uint32_t namePos, BYTE kind, const CBuf& replacement, const CBuf& fragment);
    void DisableBaseHref(uint32_t before);
    void InsertClientMap(uint32_t valuePos, const CBuf& areas);
    int NextMapNumber();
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
    CUrl m_mapAddress;
    int m_mapCounter;
    bool m_mapCounterSet;
    CBuf m_formNames;
    CBuf m_formValues;
    uint32_t m_scanPos;
    CGrowArray<uint32_t> m_pendingPos;
    CBuf m_pendingKinds;
    BYTE m_inScriptTag;
    BYTE m_reportingScriptLink;
    LONG m_lastAppletIndex;

    // Walk state.
    uint32_t m_end; // length of the page being walked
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
};

// Builds a scanner over the page (taken over) and starts its thread. False when the thread could
// not be started (the scanner is deleted then and nothing is sent).
bool StartHtmlScanThread(CBuf& page, const CNotifyTarget& target, const CUrl& pageBase, LONG pageIndex, bool rewrite,
                         bool relink, bool store, bool scanScripts, BYTE option = 0);
