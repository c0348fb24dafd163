/*
 * Moves schedule items between memory and a byte stream, and converts records of the older fixed
 * layout. CArchiveIO puts an archive behind the stream interface, so that the rest works with
 * plain results instead of exceptions. Array functions call the item functions, which go through
 * the small Put and Get helpers down to the two dword functions, where the byte order is settled.
 * Reading and writing mirror each other field by field, so a change to one side needs the same
 * change on the other.
 */
#include "scheduler/schedulefile.h"

#include <cmath>
#include <cstring>

#include "platform/archive.h"
#include "platform/oledate.h"

bool CArchiveIO::Write(const void* bytes, uint32_t n)
{
    try {
        m_archive.Write(bytes, n);
        return true;
    } catch (const CException&) {
        return false;
    }
}

uint32_t CArchiveIO::Read(void* buffer, uint32_t n)
{
    try {
        return m_archive.Read(buffer, n);
    } catch (const CException&) {
        // The fixed-size reads here compare the result with the size they asked for, so 0 is taken
        // as a failure.
        return 0;
    }
}

uint64_t CArchiveIO::BytesLeft() const
{
    try {
        return m_archive.GetBytesLeft();
    } catch (const CException&) {
        // With 0 bytes left, ReadScheduleItems refuses every count except 0.
        return 0;
    }
}

namespace
{

bool Put32(CByteStream& s, uint32_t v)
{
    return WriteScheduleDword(s, v);
}

bool Put8(CByteStream& s, uint8_t v)
{
    return s.Write(&v, 1);
}

uint32_t Le32(const unsigned char* b)
{
    // Puts the value together byte by byte, so it needs no alignment and does not depend on the
    // machine's byte order: CE BA 38 49 gives 0x4938BACE. Each byte is widened to unsigned first,
    // because a top byte of 0x80 or more would otherwise be shifted into the sign bit of an int.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

bool Get32(CByteStream& s, uint32_t& v)
{
    return ReadScheduleDword(s, v);
}

bool Get32(CByteStream& s, int32_t& v)
{
    // Reads into a temporary, so v keeps its old value when the read fails. The bit pattern is
    // kept: FF FF FF FF becomes -1.
    uint32_t u = 0;
    if (!Get32(s, u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool Get8(CByteStream& s, uint8_t& v)
{
    return s.Read(&v, 1) == 1;
}

// A NUL-terminated text field of a fixed record: up to its first NUL, at most its size.
CDynString FieldText(const unsigned char* field, size_t size)
{
    // The search stops at the field's end, so a text that fills its field without a NUL is taken
    // whole and never runs into the next field.
    const void* nul = std::memchr(field, 0, size);
    const size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - field) : size;
    return CDynString(reinterpret_cast<const char*>(field), static_cast<uint32_t>(n));
}

} // namespace

bool WriteScheduleDword(CByteStream& s, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return s.Write(b, 4);
}

bool ReadScheduleDword(CByteStream& s, uint32_t& v)
{
    unsigned char b[4];
    // A short read leaves v as it was.
    if (s.Read(b, 4) != 4)
        return false;
    v = Le32(b);
    return true;
}

int32_t OleDateToTime(double date)
{
    // Exactly 0 means no time and is caught here, since converted it would be the real date
    // 1899-12-30.
    if (date == 0.0)
        return 0;
    // Beyond the years 100 to 9999 that such dates cover, no 32-bit time exists anyway.
    int year, month, day, hour, minute, second;
    if (!COleDateTime(date).GetDateTime(year, month, day, hour, minute, second))
        return NEXT_RUN_NEVER;
    // The calendar fields are taken as local time: 25569.5 is noon on 1970-01-01 by the local
    // clock.
    CTimeValue t;
    t.SetDateTime(year, month, day, hour, minute, second);
    return t.GetTime();
}

// Picks the fields from fixed offsets, so r must point to a whole old record; the last byte used
// is 1631. The offsets are not contiguous: bytes 1300 to 1303, 1319 and 1607 belong to no field
// and are skipped.
void ConvertOldScheduleRecord(const unsigned char* r, CScheduleItem& item)
{
    item.m_projectPath = FieldText(r, 260);
    item.m_lastResult = FieldText(r + 260, 1024);
    item.m_lastRun = static_cast<int32_t>(Le32(r + 1284));
    item.m_kind = static_cast<int32_t>(Le32(r + 1288));
    // The date is an 8-byte double stored low half first. Its bits are joined as an integer and
    // copied over, which avoids reading the record through a misaligned double pointer.
    const uint64_t bits = static_cast<uint64_t>(Le32(r + 1292)) | static_cast<uint64_t>(Le32(r + 1296)) << 32;
    double date = 0;
    std::memcpy(&date, &bits, sizeof date);
    item.m_time = OleDateToTime(date);
    item.m_delayOrMinute = static_cast<int32_t>(Le32(r + 1304));
    item.m_followedItem = Le32(r + 1308);
    std::memcpy(item.m_dayFlags, r + 1312, SCHEDULE_DAY_FLAGS);
    item.m_dayOfMonth = static_cast<int32_t>(Le32(r + 1320));
    item.m_runCommand = static_cast<int32_t>(Le32(r + 1324));
    item.m_connection = FieldText(r + 1328, 256);
    item.m_timeLimit = static_cast<int32_t>(Le32(r + 1584));
    item.m_disconnect = r[1588];
    item.m_disabled = r[1589];
    item.m_running = r[1590];
    // From here to 1603 the offsets are not multiples of four, which Le32 allows because it reads
    // single bytes.
    item.m_reserved1 = Le32(r + 1591);
    item.m_waitStart = static_cast<int32_t>(Le32(r + 1595));
    item.m_runStart = static_cast<int32_t>(Le32(r + 1599));
    item.m_reserved2 = Le32(r + 1603);
    item.m_reserved3 = Le32(r + 1608);
    item.m_slot = Le32(r + 1612);
    item.m_nextRun = static_cast<int32_t>(Le32(r + 1616));
    item.m_retryLimit = Le32(r + 1620);
    item.m_retriesDone = Le32(r + 1624);
    item.m_retryInterval = static_cast<int32_t>(Le32(r + 1628));
}

bool WriteScheduleItem(CByteStream& s, const CScheduleItem& item)
{
    // The && chain runs left to right and stops at the first failure, so the order of the operands
    // is the order in the file, and a failed write may leave part of an item behind. Eighteen
    // 32-bit values (72 bytes), seven day flags, three single bytes and three 4-byte string counts
    // add up to the 94 of SCHEDULE_ITEM_FIXED_BYTES; a new field must change that constant too.
    return WriteDynString(s, item.m_projectPath) && WriteDynString(s, item.m_lastResult) &&
           Put32(s, static_cast<uint32_t>(item.m_lastRun)) && Put32(s, static_cast<uint32_t>(item.m_kind)) &&
           Put32(s, static_cast<uint32_t>(item.m_time)) && Put32(s, static_cast<uint32_t>(item.m_delayOrMinute)) &&
           Put32(s, item.m_followedItem) && s.Write(item.m_dayFlags, SCHEDULE_DAY_FLAGS) &&
           Put32(s, static_cast<uint32_t>(item.m_dayOfMonth)) && Put32(s, static_cast<uint32_t>(item.m_runCommand)) &&
           WriteDynString(s, item.m_connection) && Put32(s, static_cast<uint32_t>(item.m_timeLimit)) &&
           Put8(s, item.m_disconnect) && Put8(s, item.m_disabled) && Put8(s, item.m_running) &&
           Put32(s, item.m_reserved1) && Put32(s, static_cast<uint32_t>(item.m_waitStart)) &&
           Put32(s, static_cast<uint32_t>(item.m_runStart)) && Put32(s, item.m_reserved2) &&
           Put32(s, item.m_reserved3) && Put32(s, item.m_slot) && Put32(s, static_cast<uint32_t>(item.m_nextRun)) &&
           Put32(s, item.m_retryLimit) && Put32(s, item.m_retriesDone) &&
           Put32(s, static_cast<uint32_t>(item.m_retryInterval));
}

bool ReadScheduleItem(CByteStream& s, CScheduleItem& item)
{
    // On failure the fields before the break already hold new values, so the item must not be
    // used.
    return ReadDynString(s, item.m_projectPath) && ReadDynString(s, item.m_lastResult) && Get32(s, item.m_lastRun) &&
           Get32(s, item.m_kind) && Get32(s, item.m_time) && Get32(s, item.m_delayOrMinute) &&
           Get32(s, item.m_followedItem) && s.Read(item.m_dayFlags, SCHEDULE_DAY_FLAGS) == SCHEDULE_DAY_FLAGS &&
           Get32(s, item.m_dayOfMonth) && Get32(s, item.m_runCommand) && ReadDynString(s, item.m_connection) &&
           Get32(s, item.m_timeLimit) && Get8(s, item.m_disconnect) && Get8(s, item.m_disabled) &&
           Get8(s, item.m_running) && Get32(s, item.m_reserved1) && Get32(s, item.m_waitStart) &&
           Get32(s, item.m_runStart) && Get32(s, item.m_reserved2) && Get32(s, item.m_reserved3) &&
           Get32(s, item.m_slot) && Get32(s, item.m_nextRun) && Get32(s, item.m_retryLimit) &&
           Get32(s, item.m_retriesDone) && Get32(s, item.m_retryInterval);
}

bool WriteScheduleItems(CByteStream& s, const CScheduleItemArray& items)
{
    // The count goes first because the reader sizes its array from it; an empty array is written
    // as just these four bytes.
    if (!Put32(s, items.GetCount()))
        return false;
    for (uint32_t i = 0; i < items.GetCount(); ++i) {
        if (!WriteScheduleItem(s, items[i]))
            return false;
    }
    return true;
}

bool ReadScheduleItems(CByteStream& s, CScheduleItemArray& items)
{
    items.RemoveAll();
    uint32_t count = 0;
    if (!Get32(s, count))
        return false;
    // Every item takes at least its fixed bytes: a count the data cannot hold is refused
    // before anything is allocated for it.
    if (static_cast<uint64_t>(count) * SCHEDULE_ITEM_FIXED_BYTES > s.BytesLeft())
        return false;
    // The product above is formed in 64 bits because 32 would wrap: 45,691,142 items need
    // 4,294,967,348 bytes, which would look like 52.
    if (!items.SetSize(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadScheduleItem(s, items[i])) {
            // One unreadable item discards those read before it as well, so the caller gets the
            // full list or none.
            items.SetSize(0);
            return false;
        }
    }
    return true;
}
