// CChainCache: the gateways of many records of one database at once, as building the address
// tree of a whole project asks for them. Each answer alone walks the record's referrer chain (to
// its root for the governing starting address, then up to the first external record), which
// makes a tree of a deep chain of pages quadratic in its length; here every record's chain top,
// its starting address and its way up to a gateway are worked out once and kept.
//
// Looking up the governing starting address attaches a chain top that no starting address names
// below the first starting address. AttachUnnamedTops does that for every top at once, so that
// no later look-up changes a referrer and every kept answer stays valid. The answers are those of
// admission::GetGateway and admission::IsExternal for as long as no record is added and no
// referrer changes; records whose chain loops are answered by those functions themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "project/addrdb.h"

class CStartAddr;

class CChainCache
{
public:
    explicit CChainCache(CAddrDb& db);

    // Looks up the governing starting address of every chain top, which attaches those that no
    // starting address names.
    void AttachUnnamedTops();
    // A root is its own gateway; otherwise the first record from the referrer up that is
    // external, or the root.
    CAddrRec* GetGateway(const CAddrRec& rec);
    bool IsExternal(const CAddrRec& rec);

private:
    enum : int { UNKNOWN = -1, LOOPS = -2, VISITING = -3 };

    int IndexOf(const CAddrRec& rec) const;
    // The record's referrer within the table, or -1 (a root, a referrer outside the table).
    int ReferrerIndex(int index) const;
    // Where the walk to the root stops (a root, or a record whose referrer leads nowhere); LOOPS
    // when the chain runs in a circle.
    int Top(int index);
    const CStartAddr* StartOf(int top);
    bool IsExternalAt(int index, const CStartAddr* start);
    // The first record from index up that is a root or external, or the last one reachable.
    int Up(int index, const CStartAddr* start);
    void Forget();

    CAddrDb& m_db;
    int m_count;
    std::vector<int> m_top;
    std::vector<int> m_up;
    std::vector<const CStartAddr*> m_start; // by chain top
    std::vector<bool> m_startKnown;
    std::vector<int> m_path; // scratch of the walks
};
