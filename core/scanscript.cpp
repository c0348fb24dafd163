// Where the page walk hands script text and param tags to the script and parameter link finders.
#include "core/htmlscanner.h"

#include "core/scriptlinks.h"

void CHtmlScanner::ScanScript(const char* text, int length)
{
    if (!m_scanScripts || length <= 0)
        return;
    CGrowArray<CScriptLink> links(0, 8);
    FindScriptLinks(text, length, m_pageBase, links);
    for (const CScriptLink& link : links)
        AddPendingLink(m_scanPos + static_cast<uint32_t>(link.offset), static_cast<BYTE>(link.kind));
}

// The value attribute of a param: a link param's value is an image (kind 2), a ".swf" file kind
// 15, any other value a resource candidate (kind 20) that the end of the tag settles.
void CHtmlScanner::OnParamValue(uint32_t wordEnd)
{
    CBuf value = ReadValueText(wordEnd, LINK_NONE);
    const char* d = m_page.GetData();
    uint32_t textEnd = m_paramTextStart;
    while (textEnd < m_end && d[textEnd] != '>')
        ++textEnd;
    int kind = GetParamValueKind(d + m_paramTextStart, static_cast<int>(textEnd - m_paramTextStart), value.GetText());
    if (kind > 0)
        AddPendingLink(wordEnd, static_cast<BYTE>(kind));
}

void CHtmlScanner::SettleParam()
{
    for (int k = 0; k < m_pendingKinds.GetLength();) {
        int kind = SettleParamKind(static_cast<unsigned char>(m_pendingKinds[k]), m_paramIsResource, m_paramInCodebase);
        if (kind == 0) {
            m_pendingKinds.Erase(k, 1);
            m_pendingPos.RemoveAt(k);
            continue;
        }
        m_pendingKinds[k] = static_cast<char>(kind);
        ++k;
    }
}
