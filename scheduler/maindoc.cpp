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

bool CMainDoc::OnUpdateNeedSelection() const
{
    return static_cast<uint32_t>(SelectedItem()) < m_items.GetCount();
}

void CMainDoc::OnAddProject()
{
    const CTimeValue now = CTimeValue::GetCurrentTime();
    CScheduleItem item;
    const uint32_t count = m_items.GetCount();
    // With items to follow, the new one follows the last; otherwise it runs at start-up.
    item.m_kind = count ? SCHEDULE_AFTER_PROJECT : SCHEDULE_AT_STARTUP;
    item.m_followedItem = count ? count - 1 : 0;
    item.m_time = now.GetTime(); // the sheet shows it as the daily and monthly time, now + 60 s for once
    // The sheet's hidden retry fields start at 0 for a new item, not at the blank item's 15.
    item.m_retryLimit = 0;
    item.m_retryInterval = 0;
    if (m_host && m_host->ShowScheduleSheet(item, -1)) {
        item.ClearRunState();
        item.m_nextRun = ComputeNextRun(item, CTimeValue::GetCurrentTime()).GetTime();
        m_items.InsertAt(static_cast<int>(m_items.GetCount()), item);
    }
    SaveOrReport();
}

void CMainDoc::OnEditProject()
{
    const int selected = SelectedItem();
    if (static_cast<uint32_t>(selected) >= m_items.GetCount() || !m_host)
        return;
    CScheduleItem edited = m_items[static_cast<uint32_t>(selected)];
    const bool ok = m_host->ShowScheduleSheet(edited, selected);
    // A run may have ended meanwhile (its message is handled inside the modal loop): only the
    // settings come back, never the run state or the last outcome.
    if (ok && static_cast<uint32_t>(selected) < m_items.GetCount()) {
        CScheduleItem& item = m_items[static_cast<uint32_t>(selected)];
        item.m_projectPath = edited.m_projectPath;
        item.m_kind = edited.m_kind;
        item.m_time = edited.m_time;
        item.m_delayOrMinute = edited.m_delayOrMinute;
        item.m_followedItem = edited.m_followedItem;
        for (int d = 0; d < SCHEDULE_DAY_FLAGS; ++d)
            item.m_dayFlags[d] = edited.m_dayFlags[d];
        item.m_dayOfMonth = edited.m_dayOfMonth;
        item.m_runCommand = edited.m_runCommand;
        item.m_connection = edited.m_connection;
        item.m_timeLimit = edited.m_timeLimit;
        item.m_disconnect = edited.m_disconnect;
        item.m_disabled = edited.m_disabled;
        item.m_retryLimit = edited.m_retryLimit;
        item.m_retryInterval = edited.m_retryInterval;
        item.m_nextRun = ComputeNextRun(item, CTimeValue::GetCurrentTime()).GetTime();
        Redraw();
    }
    SaveOrReport();
}

void CMainDoc::OnPreferences()
{
    int32_t mode = m_conflictMode;
    uint32_t minutes = m_waitMinutes;
    if (m_host && m_host->ShowPreferences(mode, minutes)) {
        m_conflictMode = mode;
        m_waitMinutes = minutes;
    }
    SaveOrReport();
}

void CMainDoc::FillOtherProjects(CTextList& titles, int leftOut) const
{
    titles.RemoveAll();
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (static_cast<int>(i) != leftOut)
            titles.Append(m_items[i].GetTitle());
    }
}
