/*
 * Edits one scheduled item in a sheet of three pages: project, schedule and run parameters. The
 * pages hold references to one set of values in the sheet, and each DoDataExchange moves its part
 * between those values and the controls, in either direction. Combo boxes are filled before the
 * base OnInitDialog, so that a stored position has an entry to select. Clicks read the controls
 * back at once, so that captions, visible groups and enabled fields follow the values. The first
 * two pages check their input in OnKillActive and refuse to be left while it is wrong.
 */
#include "scheduler/gui/propsheet.h"

#include <QAbstractButton>
#include <QComboBox>

#include "platform/gui/ddx.h"
#include "platform/gui/filedialog.h"
#include "platform/gui/guitext.h"
#include "platform/gui/msgbox.h"
#include "platform/programpaths.h"
#include "scheduler/gui/resources.h"
#include "scheduler/pathutil.h"
#include "scheduler/scheduleitem.h"
#include "scheduler/stringtable.h"

namespace
{

// Shared by all sheets of the process. It is set when a file is chosen, so a cancelled first
// dialog still leaves the projects folder as the next starting point.
bool g_browsedOnce = false;

std::string Bytes(const CStrRef& v)
{
    // An empty text is handled apart, so its data pointer is never used.
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

CDynString Dyn(const std::string& s)
{
    return CDynString(s.data(), static_cast<uint32_t>(s.size()));
}

QString Res(uint32_t id)
{
    return LoadResString(id);
}

// The position in this table is the ScheduleKind: CheckedKind returns the index as the kind, so
// the order must match the enum and kGroups.
const uint32_t kKindRadios[6] = {IDC_KIND_AFTER, IDC_KIND_STARTUP, IDC_KIND_HOURLY,
                                 IDC_KIND_DAILY, IDC_KIND_MONTHLY, IDC_KIND_ONCE};

// The controls of each kind's group, in ScheduleKind order.
const std::vector<uint32_t> kGroups[6] = {
    {IDC_AFTER_LABEL, IDC_AFTER_DELAY, IDC_AFTER_MINUTES},
    {IDC_STARTUP_LABEL, IDC_STARTUP_DELAY, IDC_STARTUP_MINUTES},
    {IDC_HOURLY_LABEL, IDC_MINUTE, IDC_HOURLY_TEXT},
    {IDC_DAILY_LABEL, IDC_DAILY_TIME, IDC_DAILY_ON, IDC_MONDAY, IDC_MONDAY + 1, IDC_MONDAY + 2, IDC_MONDAY + 3,
     IDC_MONDAY + 4, IDC_MONDAY + 5, IDC_MONDAY + 6},
    {IDC_MONTHLY_LABEL, IDC_DAY_OF_MONTH, IDC_MONTHLY_AT, IDC_MONTHLY_TIME},
    {IDC_ONCE_LABEL, IDC_ONCE_TIME},
};

const char kClockFormat[] = "%I:%M %p";
const char kDateClockFormat[] = "%m/%d/%y %I:%M %p";

// Today's date with the clock time (to the second) of the value.
COleDateTime OnToday(const COleDateTime& value, CTimeValue now)
{
    int y, mo, d, h, mi, s;
    // A value that cannot be split into date and time is returned unchanged.
    if (!value.GetDateTime(y, mo, d, h, mi, s))
        return value;
    COleDateTime today = TimeToDateTime(now);
    int ty, tmo, td, th, tmi, ts;
    if (!today.GetDateTime(ty, tmo, td, th, tmi, ts))
        return value;
    COleDateTime result;
    // For example, 08:30:00 on day 0, with today being 5 March, becomes 5 March 08:30:00.
    result.SetDateTime(ty, tmo, td, h, mi, s);
    return result;
}

} // namespace

// ---- Project ----

CPropPage1::CPropPage1(CScheduleSheetValues& values) : CPropertyPage(IDD_PROJECT_PAGE), m_values(values)
{
}

void CPropPage1::DoDataExchange(CDataExchange& dx)
{
    // When saving, DDX_Text overwrites this copy with the typed text. It goes back to the shared
    // values only if no exchange has failed.
    m_path = Bytes(m_values.projectPath);
    DDX_Text(dx, IDC_PROJECT_PATH, m_path);
    DDX_Check(dx, IDC_DISABLED, m_values.disabled);
    if (dx.m_bSaveAndValidate && !dx.Failed())
        m_values.projectPath = Dyn(m_path);
}

bool CPropPage1::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    UpdateData(true);
    ShowEnabledCaption();
    return true;
}

void CPropPage1::ShowEnabledCaption()
{
    // Checked means the item is disabled.
    if (auto* check = Item<QAbstractButton>(IDC_DISABLED))
        check->setText(Res(m_values.disabled ? IDS_DISABLED : IDS_ENABLED));
}

bool CPropPage1::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_BROWSE:
        OnBrowse();
        return true;
    case IDC_NEW_PROJECT:
        OnNew();
        return true;
    case IDC_DISABLED:
        // The caption is chosen from m_values.disabled, so the click has to be read in first.
        UpdateData(true);
        ShowEnabledCaption();
        return true;
    default:
        return false;
    }
}

void CPropPage1::OnBrowse()
{
    const std::string filter =
        std::string(LoadResText(IDS_PROJECT_FILES)) + " (*.kvd)|*.kvd|" + LoadResText(IDS_ALL_FILES) + " (*.*)|*.*||";
    CFileDialog dialog(true, "kvd", nullptr, filter.c_str(), this);
    dialog.m_title = Res(IDS_FIND_PROJECT);
    if (!g_browsedOnce)
        dialog.m_initialFolder = ProjectsFolder();
    if (dialog.DoModal() != IDOK)
        return;
    // From now on the dialog gets no initial folder from here.
    g_browsedOnce = true;
    m_values.projectPath = Dyn(dialog.GetPathName());
    UpdateData(false);
}

void CPropPage1::OnNew()
{
    CDynString project;
    // The sheet stays drawn while the main program runs, but takes no input meanwhile.
    QWidget* sheet = window();
    sheet->setEnabled(false);
    // With no function set in m_newProject this counts as a failed start, and project stays empty.
    const bool started = m_newProject && m_newProject(project);
    sheet->setEnabled(true);
    if (!started)
        AfxMessageBox(Res(IDS_NEW_PROJECT_FAILED), MB_OK | MB_ICONWARNING);
    m_values.projectPath = project;
    UpdateData(false);
}

bool CPropPage1::OnKillActive()
{
    // Read first, so that the path tested below is the one now in the field.
    if (!UpdateData(true))
        return false;
    if (!PathExists(m_values.projectPath)) {
        AfxMessageBox(Res(IDS_NEED_PROJECT_FILE), MB_OK | MB_ICONWARNING);
        if (QWidget* edit = GetDlgItem(IDC_PROJECT_PATH))
            edit->setFocus();
        return false;
    }
    return true;
}

// ---- Schedule ----

CPropPage2::CPropPage2(CScheduleSheetValues& values) : CPropertyPage(IDD_SCHEDULE_PAGE), m_values(values)
{
}

void CPropPage2::DoDataExchange(CDataExchange& dx)
{
    // The radio comes first, because the kind it stores decides which fields are read below. With
    // the hourly kind, a minute of 75 is refused, while a wrong day of the month in its hidden
    // group is not looked at.
    DDX_Radio(dx, IDC_KIND_AFTER, m_values.kind);
    DDX_CBIndex(dx, IDC_OTHER_PROJECTS, m_values.followedPosition);
    // Saving reads and checks the chosen kind's fields only; the others keep their values.
    const bool all = !dx.m_bSaveAndValidate;
    const int kind = m_values.kind;
    if (all || kind == SCHEDULE_AFTER_PROJECT) {
        DDX_Text(dx, IDC_AFTER_DELAY, m_values.delayAfterProject);
        DDV_MinMaxInt(dx, m_values.delayAfterProject, 0, 1000000);
    }
    if (all || kind == SCHEDULE_AT_STARTUP) {
        DDX_Text(dx, IDC_STARTUP_DELAY, m_values.delayAfterStartup);
        DDV_MinMaxInt(dx, m_values.delayAfterStartup, 0, 1000000);
    }
    if (all || kind == SCHEDULE_HOURLY) {
        DDX_Text(dx, IDC_MINUTE, m_values.minute);
        DDV_MinMaxInt(dx, m_values.minute, 0, 59);
    }
    if (all || kind == SCHEDULE_DAILY) {
        DDX_DateTimeText(dx, IDC_DAILY_TIME, m_values.dailyTime, kClockFormat);
        // The seven boxes have consecutive ids from IDC_MONDAY, so days[0] is Monday and days[6]
        // is Sunday.
        for (int d = 0; d < 7; ++d)
            DDX_Check(dx, IDC_MONDAY + static_cast<uint32_t>(d), m_values.days[d]);
    }
    if (all || kind == SCHEDULE_MONTHLY) {
        DDX_Text(dx, IDC_DAY_OF_MONTH, m_values.dayOfMonth);
        DDV_MinMaxInt(dx, m_values.dayOfMonth, 1, 31);
        DDX_DateTimeText(dx, IDC_MONTHLY_TIME, m_values.monthlyTime, kClockFormat);
    }
    if (all || kind == SCHEDULE_ONCE)
        DDX_DateTimeText(dx, IDC_ONCE_TIME, m_values.onceTime, kDateClockFormat);
}

bool CPropPage2::OnInitDialog()
{
    auto* list = Item<QComboBox>(IDC_OTHER_PROJECTS);
    for (uint32_t i = 0; i < m_values.otherProjects.GetCount(); ++i) {
        const CStrRef title = m_values.otherProjects.GetAt(i);
        list->addItem(BytesToDisplay(title.Data(), title.Length()));
    }
    CPropertyPage::OnInitDialog();
    // With no other project to follow, the first kind cannot be chosen. An item that still has it
    // is moved to the startup kind, and UpdateData(false) makes the radios show that.
    if (list->count() == 0) {
        EnableItem(IDC_KIND_AFTER, false);
        EnableItem(IDC_OTHER_PROJECTS, false);
        EnableItem(IDC_AFTER_LABEL, false);
        if (m_values.kind == SCHEDULE_AFTER_PROJECT) {
            m_values.kind = SCHEDULE_AT_STARTUP;
            UpdateData(false);
        }
    }
    ShowGroups(m_values.kind);
    return true;
}

int CPropPage2::CheckedKind() const
{
    for (int k = 0; k < 6; ++k) {
        if (IsDlgButtonChecked(kKindRadios[k]))
            return k;
    }
    // No radio is checked, so the stored kind stands.
    return m_values.kind;
}

void CPropPage2::ShowGroups(int kind)
{
    // The other groups are hidden before the chosen one is shown. A kind outside 0 to 5 leaves all
    // six hidden.
    for (int k = 0; k < 6; ++k) {
        if (k != kind)
            for (uint32_t id : kGroups[k])
                ShowItem(id, false);
    }
    if (kind >= 0 && kind < 6)
        for (uint32_t id : kGroups[kind])
            ShowItem(id, true);
    // The project box belongs to no group: it stays in view and is merely greyed unless its kind
    // is chosen and it has entries.
    auto* list = Item<QComboBox>(IDC_OTHER_PROJECTS);
    EnableItem(IDC_OTHER_PROJECTS, kind == SCHEDULE_AFTER_PROJECT && list && list->count() > 0);
}

bool CPropPage2::OnCommand(uint32_t id, int code)
{
    for (uint32_t radio : kKindRadios) {
        if (id == radio && code == BN_CLICKED) {
            // The result is not used: the groups follow the checked radio even when a field of the
            // new kind is refused.
            UpdateData(true);
            ShowGroups(CheckedKind());
            return true;
        }
    }
    if (id == IDC_OTHER_PROJECTS && code == CBN_CLOSEUP) {
        // Stores the position just picked. Without this, the UpdateData(false) below would put the
        // old selection back.
        UpdateData(true);
        m_values.kind = SCHEDULE_AFTER_PROJECT;
        UpdateData(false);
        ShowGroups(m_values.kind);
        return true;
    }
    return false;
}

bool CPropPage2::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    // m_now can supply another clock. The one value serves both the comparison and the dates set
    // below.
    const CTimeValue now = m_now ? m_now() : CTimeValue::GetCurrentTime();
    // A daily item with no day ticked would never come due, so at least one is required.
    if (m_values.kind == SCHEDULE_DAILY) {
        bool any = false;
        for (int d = 0; d < 7; ++d)
            any = any || m_values.days[d];
        if (!any) {
            AfxMessageBox(Res(IDS_NEED_A_DAY), MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    // Compared as date-times, so that a clock time alone (on day 0) is earlier too.
    if (m_values.kind == SCHEDULE_ONCE && m_values.onceTime.m_dt < TimeToDateTime(now).m_dt) {
        AfxMessageBox(Res(IDS_NEED_LATER_TIME), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Both clock times take today's date whatever the kind, including those whose fields were not
    // read this time.
    m_values.dailyTime = OnToday(m_values.dailyTime, now);
    m_values.monthlyTime = OnToday(m_values.monthlyTime, now);
    return true;
}

// ---- Parameters ----

CPropPage3::CPropPage3(CScheduleSheetValues& values, const CStrRef& entryNames)
    : CPropertyPage(IDD_PARAMETERS_PAGE), m_values(values), m_entryNames(entryNames)
{
}

void CPropPage3::DoDataExchange(CDataExchange& dx)
{
    // Read before the time limit, whose range check depends on the command. A relinking run still
    // has its limit read, just not checked against the range.
    DDX_CBIndex(dx, IDC_RUN_COMMAND, m_values.runCommand);
    DDX_CBIndex(dx, IDC_CONNECTION, m_values.connection);
    DDX_Check(dx, IDC_DISCONNECT, m_values.disconnect);
    DDX_Text(dx, IDC_TIME_LIMIT, m_values.timeLimit);
    // A relinking run has no time limit: its field is disabled and not checked.
    if (m_values.runCommand != RUN_RELINK)
        DDV_MinMaxInt(dx, m_values.timeLimit, 0, 1000000);
    // The hidden retry fields carry the item's values; the user cannot see them, so they are
    // never refused.
    DDX_Text(dx, IDC_RETRY_LIMIT, m_values.retryLimit);
    DDX_Text(dx, IDC_RETRY_INTERVAL, m_values.retryInterval);
}

bool CPropPage3::OnInitDialog()
{
    auto* connections = Item<QComboBox>(IDC_CONNECTION);
    // m_values.connection is a position in this box: 0 is any connection, the entry names follow
    // from 1, and a connection not among them comes last. With two names, the unlisted one is at
    // 3.
    connections->addItem(Res(IDS_ANY_CONNECTION));
    for (const CStrRef& name : SplitEntryNames(m_entryNames))
        connections->addItem(BytesToDisplay(name.Data(), name.Length()));
    if (!m_values.unlistedConnection.IsEmpty())
        connections->addItem(BytesToDisplay(m_values.unlistedConnection.Data(), m_values.unlistedConnection.Length()));
    auto* commands = Item<QComboBox>(IDC_RUN_COMMAND);
    // Relies on the text ids being consecutive and in the order of the run commands, since the box
    // position is stored as the command.
    for (uint32_t id = IDS_RUN_NORMALLY; id <= IDS_RUN_REFRESH; ++id)
        commands->addItem(Res(id));
    CPropertyPage::OnInitDialog();
    EnableDependent();
    return true;
}

void CPropPage3::EnableDependent()
{
    // Relinking uses neither a connection nor a time limit, so those controls are greyed with
    // their labels. Their values are kept.
    const bool enable = m_values.runCommand != RUN_RELINK;
    for (uint32_t id :
         {IDC_LIMIT_LABEL, IDC_TIME_LIMIT, IDC_LIMIT_TEXT, IDC_CONNECTION_LABEL, IDC_CONNECTION, IDC_DISCONNECT})
        EnableItem(id, enable);
}

bool CPropPage3::OnCommand(uint32_t id, int code)
{
    if (id == IDC_RUN_COMMAND && code == CBN_SELCHANGE) {
        UpdateData(true);
        // The choice counts even when another field could not be read.
        if (auto* commands = Item<QComboBox>(IDC_RUN_COMMAND))
            m_values.runCommand = commands->currentIndex();
        // Comes after the command is stored, because it decides by m_values.runCommand and not by
        // the box.
        EnableDependent();
        return true;
    }
    return false;
}

// ---- The sheet ----

CPropSheet::CPropSheet(const CStrRef& entryNames, QWidget* parent)
    : CPropertySheet(LoadResString(IDS_SHEET_CAPTION), parent), m_page1(m_values), m_page2(m_values),
      m_page3(m_values, entryNames)
{
    // The pages are members of the sheet and are passed by address, so the sheet keeps ownership.
    // The order here is the order of the tabs.
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
}
