// CStrPool: interning by bisection over the sorted index, and the archive form.
#include "project/strpool.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "core/base/growarchive.h"
#include "platform/archive.h"

namespace
{

CStrPoolCompare CompareIn(const CBuf* chars)
{
    CStrPoolCompare c;
    c.chars = chars;
    return c;
}

} // namespace

CStrPool::CStrPool(unsigned offsetStep, unsigned charStep)
    : m_chars(0, static_cast<int>(charStep)), m_offsets(0, offsetStep, 0, CompareIn(&m_chars))
{
}

int CStrPool::Search(const char* text, int length, bool add)
{
    if (!text)
        text = "";
    const char* nul = static_cast<const char*>(std::memchr(text, 0, length < 0 ? std::strlen(text) + 1 : length));
    int n = nul ? static_cast<int>(nul - text) : length;
    // The text goes tentatively after the last string, so that the index compares it in place.
    int mark = m_chars.GetLength();
    // Full characters grow by their step, or by an eighth when that is more: a fixed step makes a
    // pool of a megabyte copy itself (and touch fresh pages) every few hundred texts.
    if (static_cast<long long>(mark) + n + 1 > m_chars.GetCapacity()) {
        const char* base = m_chars.GetData();
        bool own = base && text >= base && text < base + m_chars.GetCapacity(); // a text of this pool
        ptrdiff_t offset = own ? text - base : 0;
        m_chars.SetCapacity(static_cast<int>(std::min<long long>(INT_MAX, mark + n + 1LL + mark / 8)));
        if (own)
            text = m_chars.GetData() + offset;
    }
    m_chars.AppendBytes(text, n);
    m_chars.AppendBytes("", 1);
    CBlockIndexedArray<DWORD, CStrPoolCompare>::Slot at;
    int found = m_offsets.Search(static_cast<DWORD>(mark), &at);
    if (found >= 0 || !add) {
        m_chars.SetEnd(mark);
        return found;
    }
    try {
        return m_offsets.InsertAt(static_cast<DWORD>(mark), at);
    } catch (...) {
        m_chars.SetEnd(mark); // no unnumbered text may stay behind: the stored count would not match
        throw;
    }
}

int CStrPool::Intern(const char* text, int length)
{
    return Search(text, length, true);
}

int CStrPool::Find(const char* text, int length)
{
    return Search(text, length, false);
}

void CStrPool::Empty()
{
    m_offsets.Free();
    m_chars.Free();
}

void CStrPool::Attach(CStrPool& other)
{
    if (&other == this)
        return;
    unsigned offsetStep = other.m_offsets.GetGrowStep();
    unsigned charStep = other.m_chars.GetGrowStep();
    Empty();
    m_offsets.Attach(other.m_offsets);
    m_chars.Attach(other.m_chars);
    m_offsets.Reallocate(m_offsets.GetCapacity(), offsetStep);
    m_chars.SetGrowStep(charStep);
}

void CStrPool::Write(CArchive& ar) const
{
    ar << static_cast<DWORD>(m_offsets.GetCount());
    m_chars.Write(ar);
}

bool CStrPool::Read(CArchive& ar)
{
    Empty();
    if (ar.GetBytesLeft() < 8) { // both counts
        SkipRest(ar);
        return false;
    }
    DWORD count = 0;
    ar >> count;
    if (!m_chars.Read(ar))
        return false;
    int bytes = m_chars.GetLength();
    // Every text holds at least its NUL, and the last one must have it: the index compares whole
    // texts and Get hands them out as C strings.
    if (count > static_cast<DWORD>(bytes) || (bytes > 0 && m_chars[bytes - 1] != 0)) {
        Empty();
        return false;
    }
    m_offsets.Reserve(static_cast<int>(count));
    const char* data = m_chars.GetData();
    int found = 0;
    for (int pos = 0; pos < bytes;) {
        if (++found > static_cast<int>(count)) {
            Empty();
            return false;
        }
        m_offsets.AddUnindexed(static_cast<DWORD>(pos));
        pos += static_cast<int>(std::strlen(data + pos)) + 1;
    }
    if (found != static_cast<int>(count)) {
        Empty();
        return false;
    }
    m_offsets.RebuildIndex();
    return true;
}
