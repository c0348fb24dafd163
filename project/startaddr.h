// CStartAddr: a starting address with its boundary mode, depth limits, account, password and
// title, kept as the 390 packed bytes that project files and the clipboard carry.
#pragma once

#include <cstring>

#include "project/rawfield.h"

class CAddrRec;
class CPatternSet;

#define QUARN_START_ADDR_FIELDS(X)                                                                                     \
    X(SA_RESERVED, 0, 1)    /* always 0 */                                                                             \
    X(SA_BOUNDARY, 1, 1)    /* boundary mode 0..7 */                                                                   \
    X(SA_ADDR_INDEX, 2, 4)  /* index of the starting address's record */                                               \
    X(SA_ACCOUNT, 6, 64)    /* NUL-terminated */                                                                       \
    X(SA_PASSWORD, 70, 64)  /* NUL-terminated, in the clear as the format has it */                                    \
    X(SA_TITLE, 134, 128)   /* NUL-terminated */                                                                       \
    X(SA_DEPTH, 262, 2)     /* link depth limit */                                                                     \
    X(SA_EXT_DEPTH, 264, 2) /* depth limit across the boundary */                                                      \
    X(SA_LAST_RUN, 266, 4)  /* seconds since 1970 of the last run that covered it; 0 = never */                        \
    X(SA_RESERVED_TAIL, 270, 120)

#define QUARN_DECLARE_SA_FIELD(name, off, w) constexpr RawField name{off, w};
QUARN_START_ADDR_FIELDS(QUARN_DECLARE_SA_FIELD)
#undef QUARN_DECLARE_SA_FIELD

#define QUARN_LIST_SA_FIELD(name, off, w) name,
inline constexpr RawField g_startAddrFields[] = {QUARN_START_ADDR_FIELDS(QUARN_LIST_SA_FIELD)};
#undef QUARN_LIST_SA_FIELD

class CStartAddr
{
public:
    enum { SIZE = 390 };

    // All bytes zero.
    CStartAddr() { std::memset(m_raw, 0, SIZE); }
    // Every other byte zero; the texts are cut to 63, 63 and 127 bytes.
    CStartAddr(BYTE reserved, BYTE boundary, const char* account, const char* password, const char* title, WORD depth,
               WORD externalDepth, DWORD addressIndex);

    DWORD Get(RawField f) const { return RawGet(m_raw, f); }
    void Set(RawField f, DWORD v) { RawSet(m_raw, f, v); }

    BYTE GetBoundary() const { return static_cast<BYTE>(Get(SA_BOUNDARY)); }
    void SetBoundary(BYTE v) { Set(SA_BOUNDARY, v); }
    DWORD GetAddressIndex() const { return Get(SA_ADDR_INDEX); }
    void SetAddressIndex(DWORD v) { Set(SA_ADDR_INDEX, v); }
    WORD GetDepth() const { return static_cast<WORD>(Get(SA_DEPTH)); }
    void SetDepth(WORD v) { Set(SA_DEPTH, v); }
    WORD GetExternalDepth() const { return static_cast<WORD>(Get(SA_EXT_DEPTH)); }
    void SetExternalDepth(WORD v) { Set(SA_EXT_DEPTH, v); }
    DWORD GetLastRun() const { return Get(SA_LAST_RUN); }
    void SetLastRun(DWORD v) { Set(SA_LAST_RUN, v); }

    // The texts point into the record; a loaded record is checked to hold each NUL.
    const char* GetAccount() const { return reinterpret_cast<const char*>(m_raw + SA_ACCOUNT.offset); }
    const char* GetPassword() const { return reinterpret_cast<const char*>(m_raw + SA_PASSWORD.offset); }
    const char* GetTitle() const { return reinterpret_cast<const char*>(m_raw + SA_TITLE.offset); }
    void SetAccount(const char* text) { RawSetText(m_raw, SA_ACCOUNT, text); }
    void SetPassword(const char* text) { RawSetText(m_raw, SA_PASSWORD, text); }
    void SetTitle(const char* text) { RawSetText(m_raw, SA_TITLE, text); }
    // True when the three texts hold their NULs.
    bool IsTerminated() const;

    // ---- Over the active database (g_pActiveAddrDb) ----
    // The record at the address index; the first record when the index lies outside the table
    // (null for an empty table).
    CAddrRec* GetAddrRec() const;
    // The pattern set whose id is this starting address's position, appended when there is none.
    // Null when this record is not in the active database's starting addresses.
    CPatternSet* GetPatternSet() const;

    const BYTE* Raw() const { return m_raw; }
    BYTE* Raw() { return m_raw; }

private:
    BYTE m_raw[SIZE];
};

static_assert(sizeof(CStartAddr) == CStartAddr::SIZE, "CStartAddr is the 390-byte file record");
static_assert(RawFieldsTile(g_startAddrFields, CStartAddr::SIZE), "starting-address fields tile 390 bytes");
static_assert(SA_BOUNDARY.offset == 1 && SA_ADDR_INDEX.offset == 2 && SA_ACCOUNT.offset == 6 &&
                  SA_PASSWORD.offset == 70 && SA_TITLE.offset == 134 && SA_DEPTH.offset == 262 &&
                  SA_EXT_DEPTH.offset == 264 && SA_LAST_RUN.offset == 266 && SA_RESERVED_TAIL.offset == 270,
              "starting-address offsets");
