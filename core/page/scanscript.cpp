// Where the page walk hands script text and param tags to the script and parameter link finders.
#include "core/page/htmlscanner.h"

#include "core/page/scriptlinks.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

void CHtmlScanner::ScanScript(const char* text, int length)
{
    if (!m_scanScripts || length <= 0)
        return;
    int first = GetPendingCount();
    // The patterns read texts up to a NUL: a NUL byte in the script starts a text of its own.
    for (int start = 0; start < length;) {
        const void* nul = std::memchr(text + start, 0, static_cast<size_t>(length - start));
        int end = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : length;
        if (end > start) {
            // The thread's own list, kept from one script to the next (a script may hold thousands).
            static thread_local CGrowArray<CScriptLink> links(0, 256);
            links.SetCount(0);
            FindScriptLinks(text + start, end - start, m_pageBase, links, true); // a NUL stands at end
            for (const CScriptLink& link : links) {
                // A string left open at the end of its text is none: its value would run on
                // beyond the text.
                int open = start + link.offset;
                const void* close = open + 1 < end ? std::memchr(text + open + 1, text[open], end - open - 1) : nullptr;
                if (close)
                    AddPendingLink(m_scanPos + static_cast<uint32_t>(open), static_cast<BYTE>(link.kind));
            }
        }
        start = end + 1;
    }
    AddMarkedScriptStrings(text, length, first);
    DropNestedScriptStrings(text, length, first);
}

// Two strings found in one script that overlap (two patterns read the quotes differently) are
// one link at most: rewriting either would change what the other one reads.
void CHtmlScanner::DropNestedScriptStrings(const char* text, int length, int firstPending)
{
    int count = GetPendingCount() - firstPending;
    if (count < 2)
        return;
    std::vector<std::pair<int, int>> spans; // [open quote, closing quote] in text
    for (int k = firstPending; k < GetPendingCount(); ++k) {
        int open = static_cast<int>(GetPendingPosition(k) - m_scanPos);
        int close = open + 1;
        while (close < length && text[close] != text[open] && text[close] != 0)
            ++close;
        spans.push_back({open, close});
    }
    // The string that begins inside the other one stays: the outer one holds it, so it is found
    // again whatever either becomes, while the outer one may be a string only before or after.
    // Found with sorted lists rather than by pairs, so that a script of many strings costs
    // n log n: b is dropped when another string opens strictly inside it; a is dropped when it
    // opens at the closing quote of a string that opened before it (a shared quote closes b).
    std::vector<int> opens;
    std::vector<std::pair<int, int>> byClose; // (closing quote, open quote)
    for (const auto& span : spans) {
        opens.push_back(span.first);
        byClose.push_back({span.second, span.first});
    }
    std::sort(opens.begin(), opens.end());
    std::sort(byClose.begin(), byClose.end());
    std::vector<bool> drop(spans.size(), false);
    for (size_t k = 0; k < spans.size(); ++k) {
        auto next = std::upper_bound(opens.begin(), opens.end(), spans[k].first);
        if (next != opens.end() && *next < spans[k].second)
            drop[k] = true;
        // The earliest string that closes where this one opens.
        auto closer = std::lower_bound(byClose.begin(), byClose.end(), std::make_pair(spans[k].first, INT_MIN));
        if (closer != byClose.end() && closer->first == spans[k].first && closer->second < spans[k].first)
            drop[k] = true;
    }
    for (int k = static_cast<int>(spans.size()) - 1; k >= 0; --k)
        if (drop[k])
            RemovePending(firstPending + k);
}

// A string rewritten to a local path may no longer match the pattern that found it (a full
// address in quotes is one): its script marker still makes it a link to a page.
void CHtmlScanner::AddMarkedScriptStrings(const char* text, int length, int firstPending)
{
    const char* end = text + length;
    for (const char* p = text; p + 6 <= end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '/', static_cast<size_t>(end - p)));
        if (!p || p + 6 > end)
            return;
        if (std::memcmp(p, "/*wqa=", 6) != 0 || p - text < 2 || (p[-1] != '\'' && p[-1] != '"'))
            continue;
        Marker marker;
        if (!ReadMarkerAt(m_scanPos + static_cast<uint32_t>(p - text), true, &marker) ||
            marker.valueEnd == marker.valueStart)
            continue; // only a marker as this program writes it makes a string a link
        char quote = p[-1];
        const char* open = p - 2;
        while (open >= text && *open != quote && *open != 0) // a string never spans a NUL
            --open;
        if (open >= text && *open == 0)
            continue;
        if (open < text)
            continue;
        uint32_t pos = m_scanPos + static_cast<uint32_t>(open - text);
        bool known = false;
        for (int k = firstPending; k < GetPendingCount() && !known; ++k)
            known = GetPendingPosition(k) == pos;
        if (!known)
            AddPendingLink(pos, LINK_SCRIPT_PAGE);
    }
}

// The value attribute of a param: a link param's value is an image (kind 2), a ".swf" file kind
// 15, any other value a resource candidate (kind 20) that the end of the tag settles. The value
// that decides is the one read here, where the walk meets the attribute: a search of the tag's
// text for "value=" could meet it inside another attribute ("defaultvalue=1", name="value=x"),
// and the link reported would not be the value that chose its kind.
void CHtmlScanner::OnParamValue(uint32_t wordEnd)
{
    CBuf value = ReadValueText(wordEnd, LINK_NONE);
    const char* d = m_d;
    uint32_t textEnd = m_paramTextStart;
    while (textEnd < m_end && d[textEnd] != '>')
        ++textEnd;
    int kind = GetParamValueKind(d + m_paramTextStart, static_cast<int>(textEnd - m_paramTextStart), value.GetText());
    if (kind > 0)
        AddPendingLink(wordEnd, static_cast<BYTE>(kind));
    SkipValue(wordEnd, LINK_NONE);
}

void CHtmlScanner::SettleParam()
{
    for (int k = 0; k < static_cast<int>(m_pendingKinds.size());) {
        int kind = SettleParamKind(m_pendingKinds[k], m_paramIsResource, m_paramInCodebase);
        if (kind == 0) {
            RemovePending(k);
            continue;
        }
        m_pendingKinds[k] = static_cast<BYTE>(kind);
        ++k;
    }
}
