// The schedule file, schedule.ini: a binary file despite its name. Current form: the magic,
// the item count, the items field by field (94 bytes with the counts of their three strings,
// plus the strings' bytes), the wait minutes and the conflict mode, all little-endian. The older form (no magic) starts
// with the two preferences and holds fixed records of 1680 bytes; it is read and converted.
#pragma once

#include <cstdint>

#include "scheduler/bytestream.h"
#include "scheduler/scheduleitem.h"

class CArchive;

constexpr uint32_t SCHEDULE_FILE_MAGIC = 0x4938BACE;
// Bytes of an item in the current form with three empty strings, and of an old record.
constexpr uint32_t SCHEDULE_ITEM_FIXED_BYTES = 94;
constexpr uint32_t OLD_SCHEDULE_RECORD_BYTES = 1680;

// The archive as a stream: the archive's exceptions become results (false, 0 bytes read).
class CArchiveIO : public CByteStream
{
public:
    explicit CArchiveIO(CArchive& archive) : m_archive(archive) {}
    bool Write(const void* bytes, uint32_t n) override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint64_t BytesLeft() const override;

private:
    CArchive& m_archive;
};

// One little-endian 32-bit value; false for a failed or short transfer.
bool WriteScheduleDword(CByteStream& stream, uint32_t value);
bool ReadScheduleDword(CByteStream& stream, uint32_t& value);

// Each stops at the first failed or short transfer and returns false.
bool WriteScheduleItem(CByteStream& stream, const CScheduleItem& item);
bool ReadScheduleItem(CByteStream& stream, CScheduleItem& item);
bool WriteScheduleItems(CByteStream& stream, const CScheduleItemArray& items);
// Empties the array (notifying), checks the count against the bytes left, then sizes the array
// to that many blank items without notification and reads into them. On failure the array is
// emptied again without notification, so no row is ever taken away that was never shown.
bool ReadScheduleItems(CByteStream& stream, CScheduleItemArray& items);

// One record of the older form converted into an item.
void ConvertOldScheduleRecord(const unsigned char* record, CScheduleItem& item);
// An OLE Automation date (days since 1899-12-30, fraction = time of day, rounded to the second)
// as a local time: 0 for exactly 0; NEXT_RUN_NEVER for a value no 32-bit time can hold.
int32_t OleDateToTime(double date);
