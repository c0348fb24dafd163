// CKeywordTable: a set of keywords kept as a trie in 16-bit cells, looked up by a text's leading
// run of letters and digits.
//
// Cell layout, nodes depth-first from cell 0:
//   1. the end code of the keyword ending at this node: -(k + 2) for keyword k, or -1 (0xFFFF);
//   2. the lowest byte m with which some keyword continues (0 when none does);
//   3. only when the continuing bytes span r = highest - m > 0: r, then r slots for the bytes
//      m + 1 ... m + r, each the cell index of that byte's child node or -1;
//   4. the child of m directly after, then the children of m + 1 ... m + r in order of byte.
#pragma once

#include "core/base/growarray.h"
#include "platform/types.h"

class CKeywordTable
{
public:
    CKeywordTable() : m_caseSensitive(0), m_cells(0, 32) {}

    // Replaces the table by the keywords of list, split at separator; keyword k counts from 0 in
    // list order. Without caseSensitive keywords, and later looked-up texts, are lower-cased.
    void Build(bool caseSensitive, const char* list, char separator);

    // Index of the keyword that the text's leading run of ASCII letters and digits equals, or -1.
    // consumed (may be null) gets the bytes read: the keyword's length, or the whole run.
    int Lookup(const char* text, int* consumed = nullptr) const;

    const CGrowArray<WORD>& GetCells() const { return m_cells; }

private:
    struct Item {
        const unsigned char* bytes;
        int length;
        WORD endCode;
    };
    void BuildNode(Item* items, int count, int depth);

    BYTE m_caseSensitive;
    CGrowArray<WORD> m_cells;
};
