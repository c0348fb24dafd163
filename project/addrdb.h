// CAddrDb: the project's address database: string pools for server names, directories, file names
// and content types, the starting addresses, the table of address records and the sets beside
// them. Used on the user interface thread only.
#pragma once

#include "core/base/buf.h"
#include "core/base/dwordset.h"
#include "core/base/growarray.h"
#include "core/base/pairmap.h"
#include "core/base/patternlist.h"
#include "platform/cstring.h"
#include "project/addrrec.h"
#include "project/blockindex.h"
#include "project/startaddr.h"
#include "project/strpool.h"

class CArchive;
class CProjectSettings;
class CUrl;
struct CLinkInfo;

// A starting address's two server-alias texts and their compiled lists. Nothing looks them up; they
// travel with the project file.
class CPatternSet
{
public:
    explicit CPatternSet(DWORD id = 0) : m_id(id) {}
    CPatternSet(const CPatternSet& other) = default;
    CPatternSet& operator=(const CPatternSet& other) = default;
    CPatternSet(CPatternSet&& other) noexcept = default;
    CPatternSet& operator=(CPatternSet&& other) noexcept = default;

    // Compiles each text into its list: "mime:" items skipped, anchored, ".*" runs, backslashes
    // made "/", no size bounds.
    void Compile();
    // u32 id, then the two texts in the platform string form; reading compiles.
    void Serialize(CArchive& ar);

    DWORD m_id;
    CString m_firstText;
    CPatternList m_firstList;
    CString m_secondText;
    CPatternList m_secondList;
};

// What the database needs from its owner (the document); every hook has a neutral default.
class CAddrDbHost
{
public:
    virtual ~CAddrDbHost() = default;
    // Around the rebuild of the local-name set while an older file loads ("Converting to new
    // project format...", string 7036).
    virtual void BeginConversion() {}
    virtual void EndConversion() {}
    // The status that the current run gave record index, 0 when none.
    virtual WORD GetSessionStatus(int index)
    {
        (void)index;
        return 0;
    }
};

// The texts every database starts with, at these numbers (content type 1 is text/html).
inline constexpr const char* g_fileNameSeeds[] = {"", "index.htm"};
inline constexpr const char* g_contentTypeSeeds[] = {"unknown", "text/html", "text/plain", "image/jpeg", "image/gif"};

class CAddrDb
{
public:
    enum { MAX_RECORDS = 0xFFFA, MAX_POOL_NUMBER = 0xFFFE };

    CAddrDb();
    CAddrDb(const CAddrDb&) = delete;
    CAddrDb& operator=(const CAddrDb&) = delete;
    ~CAddrDb();

    // Empties every member and seeds the file-name and content-type pools.
    void Clear();
    // Takes over every member of source (storage, counts, grow steps); source is cleared and seeded.
    void MoveTo(CAddrDb& source);

    // Finds or adds the address (the fragment of an http or https file is cut off in url). isNew
    // tells whether the record was added now or was a placeholder until now. The index, or -1 when
    // the address cannot be stored. At MAX_RECORDS records nothing is added and nothing changes.
    int Add(CUrl& url, BYTE linkKind, WORD referrer, bool* isNew);
    // The same for a reported link: its address and kind.
    int Add(CLinkInfo& link, WORD referrer, bool* isNew);
    // The index, or -1 when absent or a placeholder.
    int Find(const CUrl& url);
    // Recomputes the local-name set: the checksum of the relative local path, named under the
    // settings, of every record that has a local-file number.
    void RebuildNameSet(const CProjectSettings& settings);

    // Saves the whole database, or loads it from a file of the given version tag. True on success;
    // a loaded database that fails Validate is emptied and false returned. Archive failures are
    // caught here. A name set that an older file lacks or a damaged one holds out of order is
    // rebuilt with the names the settings give (null: the default settings).
    bool Serialize(CArchive& ar, DWORD version, const CProjectSettings* naming = nullptr);
    // Consistency of a loaded database: pool numbers, referrers, redirect and map-text indexes and
    // starting-address indexes in range, no referrer cycles, every text terminated.
    bool Validate() const;

    // The record at index, null outside the table.
    CAddrRec* GetRecord(int index) { return index >= 0 && index < m_records.GetCount() ? &m_records[index] : nullptr; }
    const CAddrRec* GetRecord(int index) const
    {
        return index >= 0 && index < m_records.GetCount() ? &m_records[index] : nullptr;
    }
    int GetRecordCount() const { return m_records.GetCount(); }

    CStrPool& Hosts() { return m_hosts; }
    CStrPool& Paths() { return m_paths; }
    CStrPool& Files() { return m_files; }
    CStrPool& Types() { return m_types; }
    CBuf& MapTexts() { return m_mapTexts; }
    CGrowArray<CStartAddr>& StartAddrs() { return m_startAddrs; }
    CBlockIndexedArray<CAddrRec, CAddrKeyCompare>& Records() { return m_records; }
    CGrowArray<DWORD>& ServerAddrs() { return m_serverAddrs; }
    CBufArray& RobotsTexts() { return m_robots; }
    CDWordSet& NameSet() { return m_nameSet; }
    CPairMap& ReferrerToAddress() { return m_refToAddr; }
    CPairMap& AddressToReferrer() { return m_addrToRef; }
    CGrowArray<CPatternSet, GROW_CONSTRUCTED>& PatternSets() { return m_patternSets; }

    void SetHost(CAddrDbHost* host) { m_owner = host; }
    CAddrDbHost* GetHost() const { return m_owner; }

private:
    // The pool numbers of the url's key into rec; false when a text is absent (find) or a pool
    // is full. With intern false nothing is added.
    bool BuildKey(const CUrl& url, CAddrRec& rec, bool intern);
    void Write(CArchive& ar);
    // rebuildNameSet: the file's name set is missing or out of order.
    bool Read(CArchive& ar, DWORD version, bool& rebuildNameSet);
    bool ReadStartAddrs(CArchive& ar);
    bool ReadPatternSets(CArchive& ar);
    bool WouldCycle(int index, WORD referrer) const;

    CStrPool m_hosts;
    CStrPool m_paths;
    CStrPool m_files;
    CStrPool m_types;
    CBuf m_mapTexts;
    CGrowArray<CStartAddr> m_startAddrs;
    CBlockIndexedArray<CAddrRec, CAddrKeyCompare> m_records;
    CGrowArray<DWORD> m_serverAddrs;
    CBufArray m_robots;
    CDWordSet m_nameSet;
    CPairMap m_refToAddr;
    CPairMap m_addrToRef;
    CGrowArray<CPatternSet, GROW_CONSTRUCTED> m_patternSets;
    CAddrDbHost* m_owner = nullptr;
};

// The database that the record and starting-address accessors work on.
extern CAddrDb* g_pActiveAddrDb;

// Makes a database the active one for the life of the object, then restores the one before.
class CActiveAddrDb
{
public:
    explicit CActiveAddrDb(CAddrDb& db) : m_previous(g_pActiveAddrDb) { g_pActiveAddrDb = &db; }
    ~CActiveAddrDb() { g_pActiveAddrDb = m_previous; }
    CActiveAddrDb(const CActiveAddrDb&) = delete;
    CActiveAddrDb& operator=(const CActiveAddrDb&) = delete;

private:
    CAddrDb* m_previous;
};
