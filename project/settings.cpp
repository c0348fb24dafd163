/*
 * Keeps a project's settings in one packed record and finds each value by the offset, width and
 * count of its table entry. The accessors check the index before they touch the record. Keywords
 * too long for their field live in a separate string, marked by a 1 in the field's first byte, and
 * Serialize puts that string after the record.
 */
#include "project/settings.h"

#include <cstring>

#include "platform/archive.h"
#include "project/rawfield.h"

const char QUARN_VERSION_TEXT[] = "1.29.1981";

namespace
{

// The table must tile the record exactly: each field starts where the previous one ends.
constexpr bool FieldsTileRecord()
{
    uint16_t next = 0;
    for (const SettingField& f : g_settingFields) {
        // The table has to be in record order: PS_LAST_START ends at 0 + 4 * 1 = 4, so
        // PS_PAGES_READ must start at 4.
        if (f.offset != next)
            return false;
        next = f.End();
    }
    return next == CProjectSettings::SIZE;
}

} // namespace

static_assert(PS_UNUSED_3371.End() == CProjectSettings::SIZE, "the record is 3429 bytes");
static_assert(PS_KEYWORDS.offset == 1207 && PS_SPILL_REFERENCE.offset == 3193, "keyword fields");
static_assert(PS_SHORT_NAME_COUNTER.offset == 3365, "short-name counter");

static_assert(FieldsTileRecord(), "settings fields must tile the record without gaps or overlaps");

void CProjectSettings::SetDefaults()
{
    m_spilledKeywords.Empty();
    std::memset(m_raw, 0, SIZE);
    for (const SettingField& f : g_settingFields) {
        if (f.defaultText)
            SetText(f, f.defaultText);
        else if (f.defaultNumber != 0)
            SetNumber(f, f.defaultNumber);
    }
}

DWORD CProjectSettings::GetNumber(const SettingField& f, int index) const
{
    // A refused read gives 0, the same as a stored 0. Widths above 4 do not fit a DWORD, so the
    // 79-byte PS_UNUSED_3197 reads as 0.
    if (index < 0 || index >= f.count || f.kind == SettingKind::Text || f.width > 4)
        return 0;
    return RawGet(m_raw, Element(f, index));
}

void CProjectSettings::SetNumber(const SettingField& f, DWORD value, int index)
{
    if (index < 0 || index >= f.count || f.kind == SettingKind::Text || f.width > 4)
        return;
    RawSet(m_raw, Element(f, index), value);
}

CString CProjectSettings::GetText(const SettingField& f, int index) const
{
    if (index < 0 || index >= f.count)
        return CString();
    RawField e = Element(f, index);
    return CString(reinterpret_cast<const char*>(m_raw + e.offset), RawTextLength(m_raw, e));
}

void CProjectSettings::SetText(const SettingField& f, const char* text, int index)
{
    if (index < 0 || index >= f.count || f.kind != SettingKind::Text)
        return;
    RawSetText(m_raw, Element(f, index), text);
}

CString CProjectSettings::GetKeywords() const
{
    if (m_raw[PS_KEYWORDS.offset] == 1)
        return m_spilledKeywords;
    return GetText(PS_KEYWORDS);
}

void CProjectSettings::SetKeywords(const char* text)
{
    size_t len = text ? std::strlen(text) : 0;
    if (len <= KEYWORD_INLINE_MAX) {
        // Clearing all 256 bytes leaves a NUL behind even a 255-byte text and removes an earlier
        // spill mark.
        std::memset(m_raw + PS_KEYWORDS.offset, 0, PS_KEYWORDS.width);
        if (len)
            std::memcpy(m_raw + PS_KEYWORDS.offset, text, len);
        return;
    }
    // Spilled: only the mark is written; the other 255 bytes keep what they held.
    m_raw[PS_KEYWORDS.offset] = 1;
    m_spilledKeywords = text;
}

CString CProjectSettings::GetUserAgent() const
{
    CString ua;
    switch (GetNumber(PS_USER_AGENT_MODE)) {
    case 1:
        ua = "Tarnwick Quarn/";
        ua += QUARN_VERSION_TEXT;
        break;
    case 2: {
        CString v = GetText(PS_IE_VERSION);
        ua = "Mozilla/";
        ua += v;
        ua += " (compatible; MSIE ";
        ua += v;
        ua += ")";
        break;
    }
    case 3:
        ua = "Mozilla/";
        ua += GetText(PS_NETSCAPE_VERSION);
        break;
    case 4:
        ua = GetText(PS_CUSTOM_USER_AGENT);
        break;
    default:
        break;
    }
    return ua;
}

bool CProjectSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The in-memory reference to the spilled text means nothing in a file: write zeros.
        BYTE saved[4];
        // Put back after the write, so saving leaves the record in memory unchanged.
        std::memcpy(saved, m_raw + PS_SPILL_REFERENCE.offset, 4);
        std::memset(m_raw + PS_SPILL_REFERENCE.offset, 0, 4);
        ar.Write(m_raw, SIZE);
        std::memcpy(m_raw + PS_SPILL_REFERENCE.offset, saved, 4);
        if (m_raw[PS_KEYWORDS.offset] == 1)
            ar << m_spilledKeywords;
        return true;
    }
    m_spilledKeywords.Empty();
    UINT got = ar.Read(m_raw, SIZE);
    std::memset(m_raw + PS_SPILL_REFERENCE.offset, 0, 4);
    // Stops before the spill mark is tested, because after a short read that byte may not have
    // come from this archive. The spilled text is already empty by then.
    if (got < SIZE)
        return false;
    if (m_raw[PS_KEYWORDS.offset] == 1)
        ar >> m_spilledKeywords;
    return true;
}
