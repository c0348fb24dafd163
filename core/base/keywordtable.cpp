// The keyword trie: building it from a list and looking texts up in it.
#include "core/base/keywordtable.h"

#include "core/base/buf.h"
#include "platform/ascii.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

const WORD kNoCell = 0xFFFF; // no keyword ends here; no child for this byte

} // namespace

void CKeywordTable::Build(bool caseSensitive, const char* list, char separator)
{
    m_caseSensitive = caseSensitive ? 1 : 0;
    m_cells.Free();
    CBuf text(list ? list : "");
    if (!caseSensitive)
        text.MakeLower();

    std::vector<Item> items;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.GetText());
    const unsigned char* end = p + text.GetLength();
    for (;;) {
        const unsigned char* stop = p;
        while (stop < end && *stop != static_cast<unsigned char>(separator))
            ++stop;
        WORD code = static_cast<WORD>(-static_cast<int>(items.size() + 2));
        items.push_back(Item{p, static_cast<int>(stop - p), code});
        if (stop == end)
            break;
        p = stop + 1;
    }
    // Sorted, the keywords of each node's children lie next to each other; a stable sort keeps
    // repeated keywords in list order, so the last of them ends the node.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        int n = std::min(a.length, b.length);
        int c = std::memcmp(a.bytes, b.bytes, n);
        return c != 0 ? c < 0 : a.length < b.length;
    });
    BuildNode(items.data(), static_cast<int>(items.size()), 0);
}

// Appends the node for items (sorted, all sharing their first depth bytes), then its children.
void CKeywordTable::BuildNode(Item* items, int count, int depth)
{
    WORD endCode = kNoCell;
    int first = 0; // items that end here sort first
    while (first < count && items[first].length == depth)
        endCode = items[first++].endCode;
    int m = 0;
    int r = 0;
    if (first < count) {
        m = items[first].bytes[depth];
        r = items[count - 1].bytes[depth] - m;
    }
    int node = m_cells.GetCount();
    m_cells.Add(endCode);
    m_cells.Add(static_cast<WORD>(m));
    if (r > 0) {
        m_cells.Add(static_cast<WORD>(r));
        for (int i = 0; i < r; ++i)
            m_cells.Add(kNoCell);
    }
    for (int i = first; i < count;) {
        int x = items[i].bytes[depth];
        int j = i;
        while (j < count && items[j].bytes[depth] == x)
            ++j;
        if (x > m)
            m_cells[node + 2 + (x - m)] = static_cast<WORD>(m_cells.GetCount());
        BuildNode(items + i, j - i, depth + 1);
        i = j;
    }
}

int CKeywordTable::Lookup(const char* text, int* consumed) const
{
    int used = 0;
    int result = -1;
    const int size = m_cells.GetCount();
    int node = 0;
    if (text) {
        for (;;) {
            if (node >= size)
                break;
            unsigned char b = static_cast<unsigned char>(text[used]);
            if (!m_caseSensitive)
                b = ToLower(b);
            if (!IsAlnum(b)) {
                result = -static_cast<int>(static_cast<int16_t>(m_cells[node])) - 2;
                break;
            }
            if (node + 2 >= size)
                break;
            int m = m_cells[node + 1] & 0xFF;
            if (m == 0 || b < m)
                break;
            // The third cell is r when the continuing bytes span more than one value; otherwise
            // it is already the child's end code, which is negative.
            int third = static_cast<int16_t>(m_cells[node + 2]);
            int r = third < 0 ? 0 : third;
            if (b - m > r)
                break;
            if (b == m) {
                node += r > 0 ? r + 3 : 2;
            } else {
                WORD slot = m_cells[node + 2 + (b - m)];
                if (slot == kNoCell)
                    break;
                node = slot;
            }
            ++used;
        }
        if (result < 0) {
            while (IsAlnum(static_cast<unsigned char>(text[used])))
                ++used;
        }
    }
    if (consumed)
        *consumed = used;
    return result;
}
