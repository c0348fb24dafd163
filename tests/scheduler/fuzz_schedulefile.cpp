// Schedule files of any content: loading never crashes or allocates for a count the data
// cannot hold, the list is told of exactly the items that are there, and whatever loads saves
// in the current form and loads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "scheduler/maindoc.h"
#include "scheduler/observerlist.h"

namespace
{

void CountRows(void* user, uint32_t, int32_t count, bool, uint32_t)
{
    *static_cast<int64_t*>(user) += count;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CTimeValue now(1715315400);
    CMainDoc doc;
    int64_t rows = 0;
    CObserverList::Subscribe(doc.m_items.Observers(), &rows, &CountRows);
    doc.LoadFromBytes(data, size, now);
    Check(rows == static_cast<int64_t>(doc.m_items.GetCount()));
    for (uint32_t i = 0; i < doc.m_items.GetCount(); ++i) {
        const CScheduleItem& item = doc.m_items[i];
        Check(!item.m_running && item.m_slot == 0 && item.m_waitStart == 0 && item.m_retriesDone == 0);
        // A computed next run is "due at once", "never" or a time not before now.
        Check(item.m_nextRun == 0 || item.m_nextRun == NEXT_RUN_NEVER || item.m_nextRun >= now.GetTime());
    }
    CDynString saved;
    Check(doc.StoreToBytes(saved));
    CMainDoc again;
    Check(again.LoadFromBytes(saved.Data(), saved.Length(), now));
    Check(again.m_items.GetCount() == doc.m_items.GetCount());
    CDynString resaved;
    Check(again.StoreToBytes(resaved));
    Check(resaved.Compare(saved) == 0);
    CObserverList::Unsubscribe(doc.m_items.Observers(), &rows);
    return 0;
}
