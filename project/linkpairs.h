// CLinkPairs: the relinking pairs of a run, (page, target) for every link whose target had no
// final result when the page was scanned. Kept by target, with a count per page, so that the
// answer for one target finds its pages at once and a page knows when none is left, however
// many links a large site holds.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/types.h"

class CLinkPairs
{
public:
    // Adds the pair unless it is there.
    void Add(DWORD page, DWORD target);
    bool Contains(DWORD page, DWORD target) const;
    // Removes every pair of the target; their pages, in ascending order, go to pages.
    void TakeTarget(DWORD target, std::vector<DWORD>& pages);
    // Pairs left for the page.
    int CountPage(DWORD page) const;
    int GetCount() const { return static_cast<int>(m_pairs.size()); }
    // Calls fn(target) for every target with a pair left.
    template <class Fn> void ForEachTarget(Fn fn) const
    {
        for (const auto& entry : m_byTarget)
            fn(entry.first);
    }
    bool IsEmpty() const { return m_pairs.empty(); }
    void Clear();

private:
    static uint64_t Key(DWORD page, DWORD target) { return (static_cast<uint64_t>(page) << 32) | target; }

    std::unordered_set<uint64_t> m_pairs;
    std::unordered_map<DWORD, std::vector<DWORD>> m_byTarget;
    std::unordered_map<DWORD, int> m_pageCounts;
};
