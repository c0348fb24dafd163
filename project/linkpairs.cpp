/*
 * Records which pages wait for which targets in three containers that must change together: a set
 * of joined keys that stops duplicates, the page lists by target, and the number of pairs per
 * page. Add fills them, and TakeTarget removes one target's share from each.
 */
#include "project/linkpairs.h"

#include <algorithm>

void CLinkPairs::Add(DWORD page, DWORD target)
{
    if (!m_pairs.insert(Key(page, target)).second)
        return;
    m_byTarget[target].push_back(page);
    ++m_pageCounts[page];
}

bool CLinkPairs::Contains(DWORD page, DWORD target) const
{
    return m_pairs.count(Key(page, target)) != 0;
}

void CLinkPairs::TakeTarget(DWORD target, std::vector<DWORD>& pages)
{
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end())
        return;
    std::vector<DWORD> taken;
    taken.swap(it->second);
    m_byTarget.erase(it);
    std::sort(taken.begin(), taken.end());
    for (DWORD page : taken) {
        m_pairs.erase(Key(page, target));
        auto count = m_pageCounts.find(page);
        // A page with no pair left loses its entry, and CountPage then answers 0.
        if (count != m_pageCounts.end() && --count->second <= 0)
            m_pageCounts.erase(count);
        pages.push_back(page);
    }
}

int CLinkPairs::CountPage(DWORD page) const
{
    auto it = m_pageCounts.find(page);
    return it == m_pageCounts.end() ? 0 : it->second;
}

void CLinkPairs::Clear()
{
    m_pairs.clear();
    m_byTarget.clear();
    m_pageCounts.clear();
}
