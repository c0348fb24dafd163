#include "scheduler/maindoc.h"

namespace
{

CMainDoc* g_document = nullptr;

} // namespace

CMainDoc::CMainDoc()
{
    g_document = this;
}

CMainDoc::~CMainDoc()
{
    if (g_document == this)
        g_document = nullptr;
}

CMainDoc* CMainDoc::Get()
{
    return g_document;
}

void CMainDoc::Redraw()
{
    if (m_host)
        m_host->RedrawList();
}

void CMainDoc::SaveOrReport()
{
    if (m_pathName.IsEmpty())
        return;
    if (!Save() && m_host)
        m_host->ReportSaveFailure(m_pathName);
}

void CMainDoc::DeleteItem(uint32_t index)
{
    const uint32_t count = m_items.GetCount();
    if (index >= count)
        return;
    const uint32_t deleted = index;
    uint32_t followed = m_items[deleted].m_followedItem;
    // Followers of an item that itself follows a real item take over what it followed; those of
    // any other item have nothing left to follow and become at-startup items.
    const bool deletedFollows =
        m_items[deleted].m_kind == SCHEDULE_AFTER_PROJECT && followed != deleted && followed < count;
    if (!(followed < deleted) && followed != 0)
        --followed; // it moves down when the item goes
    for (uint32_t i = 0; i < count; ++i) {
        CScheduleItem& item = m_items[i];
        if (item.m_followedItem == deleted) {
            item.m_followedItem = followed;
            if (!deletedFollows && item.m_kind == SCHEDULE_AFTER_PROJECT && i != deleted)
                item.m_kind = SCHEDULE_AT_STARTUP;
        } else if (item.m_followedItem > deleted) {
            --item.m_followedItem;
        }
    }
    m_items.RemoveAt(static_cast<int>(deleted), 1);
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (m_items[i].m_kind == SCHEDULE_AFTER_PROJECT && m_items[i].m_followedItem == i)
            m_items[i].m_kind = SCHEDULE_AT_STARTUP;
    }
    Redraw();
    SaveOrReport();
}

void CMainDoc::RunNow(uint32_t index)
{
    // A run under way is never started a second time on the same project file.
    if (index >= m_items.GetCount() || m_items[index].m_running)
        return;
    const CTimeValue now = CTimeValue::GetCurrentTime();
    RunItem(index, now, false);
    if (index < m_items.GetCount() && !m_items[index].m_running && m_host &&
        m_host->AskYesNo(RunMessageText(IDS_RUN_ANYWAY)))
        RunItem(index, CTimeValue::GetCurrentTime(), true);
}
