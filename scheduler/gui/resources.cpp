// The scheduler's resource tables as data.
#include "scheduler/gui/resources.h"

#include "scheduler/gui/images.h"
#include "scheduler/stringtable.h"

namespace
{

// Takes the array by reference, so the compiler deduces its length and a bare pointer is refused.
// The counts below therefore follow the rows when one is added or removed.
template <class T, size_t N> constexpr size_t Count(const T (&)[N])
{
    return N;
}

// The first number is the level: 0 opens a top-level menu and the rows of level 1 after it belong
// to it. A row with id 0 and no text is a separator. The text after a tab only shows the shortcut;
// the key itself is bound in kKeys, so the two have to be changed together.
const MenuItemRes kMainMenu[] = {
    {0, 0, "&File"},
    {1, ID_ACTIVATE, "&Activate"},
    {1, ID_SUSPEND, "&Suspend running"},
    {1, 0, nullptr},
    {1, ID_PREFERENCES, "&Preferences..."},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "E&xit"},
    {0, 0, "&Edit"},
    {1, ID_ADD_PROJECT, "&Add Project"},
    {1, ID_EDIT_PROJECT, "&Edit Project"},
    {1, ID_DELETE_PROJECT, "&Delete Project\tDel"},
    {1, ID_RUN_PROJECT, "&Run Project"},
    {0, 0, "&View"},
    {1, ID_VIEW_TOOLBAR, "&Toolbar"},
    {1, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {0, 0, "&Help"},
    {1, ID_HELP, "Help...\tF1"},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, "&About the Tarnwick Quarn Scheduler..."},
};
const MenuRes kMainMenuRes = {kMainMenu, Count(kMainMenu)};

// The level 0 row is the holder of the popup's entries. The ids are those of the Edit menu, so the
// same handlers and the same selection check serve both menus.
const MenuItemRes kListMenu[] = {
    {0, 0, "list"},
    {1, ID_EDIT_PROJECT, "&Edit"},
    {1, ID_DELETE_PROJECT, "&Delete"},
    {1, ID_RUN_PROJECT, "&Run Now"},
};
const MenuRes kListMenuRes = {kListMenu, Count(kListMenu)};

// New (Ctrl+N) is left unbound: the schedule is saved after every change, so a document without
// a file name would ask for one at every timer tick that ends a run.
const AccelRes kKeys[] = {
    {ID_DELETE_PROJECT, "Del"}, {ID_HELP, "F1"},          {ID_CONTEXT_HELP, "Shift+F1"},
    {ID_FILE_OPEN, "Ctrl+O"},   {ID_FILE_SAVE, "Ctrl+S"},
};
// Open and Save have no row in either menu and no toolbar button, so in these tables the keys are
// the only way to them.
const AccelTableRes kKeysRes = {kKeys, Count(kKeys)};

// The 0 is no command but a gap between Activate and the project buttons. Each of the other ids
// has an icon registered under the same number in MakeTable.
const uint32_t kButtons[] = {ID_ACTIVATE, 0, ID_ADD_PROJECT, ID_EDIT_PROJECT, ID_DELETE_PROJECT, ID_RUN_PROJECT};
const ToolbarRes kToolbarRes = {kButtons, Count(kButtons)};

// Each row gives kind, id, text, x, y, width, height, style flags and image id, in dialog units.
// The OK button starts at 143 and is 50 wide, so it ends at 193 and leaves a margin of 7 in the
// width of 200.
const CtlRes kAbout[] = {
    {CtlKind::Icon, IDC_STATIC, nullptr, 10, 10, 21, 21, 0, IDR_MAINFRAME_RES},
    {CtlKind::Label, IDC_STATIC, "Tarnwick Quarn Scheduler, Version 1.29", 42, 16, 150, 8, 0, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 143, 40, 50, 14, CS_GROUP, 0},
};
const DialogRes kAboutRes = {"About Tarnwick Quarn Scheduler", 200, 62, kAbout, Count(kAbout)};

const CtlRes kProjectPage[] = {
    {CtlKind::Label, IDC_STATIC, "Project:", 7, 12, 60, 8, 0, 0},
    {CtlKind::Edit, IDC_PROJECT_PATH, nullptr, 7, 24, 186, 13, 0, 0},
    {CtlKind::PushButton, IDC_BROWSE, "&Browse...", 200, 23, 52, 14, 0, 0},
    {CtlKind::PushButton, IDC_NEW_PROJECT, "New...", 200, 41, 52, 14, 0, 0},
    {CtlKind::CheckBox, IDC_DISABLED, "Enabled", 7, 64, 120, 10, 0, 0},
};
// The three sheet pages share the size 260 by 156, so controls have to stay within it whichever
// page is edited.
const DialogRes kProjectPageRes = {"Project", 260, 156, kProjectPage, Count(kProjectPage)};

// The six kind buttons form one exclusive group, opened by CS_GROUP on the first and closed by
// CS_GROUP on the line below them. Labels in the overlapping groups have ids of their own, because
// CPropPage2::ShowGroups has to reach them; IDC_STATIC is shared by many rows and cannot single
// one out. The weekday ids run on from IDC_MONDAY, so Thursday is +3 and Sunday +6, and the
// numbers up to +6 must stay free for them.
const CtlRes kSchedulePage[] = {
    {CtlKind::Label, IDC_STATIC, "Run this project...", 7, 7, 120, 8, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_AFTER, "&When", 14, 21, 38, 10, CS_GROUP, 0},
    {CtlKind::DropList, IDC_OTHER_PROJECTS, nullptr, 54, 19, 112, 80, 0, 0},
    {CtlKind::Label, IDC_STATIC, "is finished", 170, 22, 60, 8, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_STARTUP, "&At operating system startup", 14, 36, 150, 10, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_HOURLY, "&Hourly", 14, 49, 80, 10, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_DAILY, "&Daily", 14, 62, 80, 10, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_MONTHLY, "&Monthly", 14, 75, 80, 10, 0, 0},
    {CtlKind::RadioButton, IDC_KIND_ONCE, "&Just once", 14, 88, 80, 10, 0, 0},
    {CtlKind::Line, IDC_STATIC, nullptr, 7, 104, 246, 2, CS_GROUP, 0},
    // One group per kind, all in one place; only the chosen kind's is shown.
    {CtlKind::Label, IDC_AFTER_LABEL, "(after a &delay of", 14, 116, 64, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_AFTER_DELAY, nullptr, 80, 114, 40, 13, CS_HIDDEN | CS_RIGHT, 0},
    {CtlKind::Label, IDC_AFTER_MINUTES, "minutes)", 124, 116, 50, 8, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_STARTUP_LABEL, "(after a &delay of", 14, 116, 64, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_STARTUP_DELAY, nullptr, 80, 114, 40, 13, CS_HIDDEN | CS_RIGHT, 0},
    {CtlKind::Label, IDC_STARTUP_MINUTES, "minutes)", 124, 116, 50, 8, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_HOURLY_LABEL, "&at", 14, 116, 14, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_MINUTE, nullptr, 30, 114, 28, 13, CS_HIDDEN | CS_RIGHT, 0},
    {CtlKind::Label, IDC_HOURLY_TEXT, "minutes after the hour", 62, 116, 110, 8, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_DAILY_LABEL, "&at", 14, 116, 14, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_DAILY_TIME, nullptr, 30, 114, 52, 13, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_DAILY_ON, "on", 88, 116, 14, 8, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY, "M&onday", 14, 132, 56, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 1, "&Tuesday", 72, 132, 56, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 2, "Wed&nesday", 130, 132, 60, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 3, "Th&ursday", 192, 132, 60, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 4, "&Friday", 14, 144, 56, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 5, "&Saturday", 72, 144, 56, 10, CS_HIDDEN, 0},
    {CtlKind::CheckBox, IDC_MONDAY + 6, "Sunda&y", 130, 144, 60, 10, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_MONTHLY_LABEL, "&on day", 14, 116, 28, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_DAY_OF_MONTH, nullptr, 44, 114, 24, 13, CS_HIDDEN | CS_RIGHT, 0},
    {CtlKind::Label, IDC_MONTHLY_AT, "&at", 74, 116, 14, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_MONTHLY_TIME, nullptr, 90, 114, 52, 13, CS_HIDDEN, 0},
    {CtlKind::Label, IDC_ONCE_LABEL, "&at", 14, 116, 14, 8, CS_HIDDEN, 0},
    {CtlKind::Edit, IDC_ONCE_TIME, nullptr, 30, 114, 92, 13, CS_HIDDEN, 0},
};
const DialogRes kSchedulePageRes = {"Schedule", 260, 156, kSchedulePage, Count(kSchedulePage)};

// Both bits together keep the retry rows from being drawn and from taking input.
const uint32_t kRetry = CS_HIDDEN | CS_DISABLED;
// The labels for the connection and the time limit have their own ids, so that they can be enabled
// or disabled along with their fields when the run command changes.
const CtlRes kParametersPage[] = {
    {CtlKind::Label, IDC_STATIC, "&Run command:", 7, 10, 74, 8, 0, 0},
    {CtlKind::DropList, IDC_RUN_COMMAND, nullptr, 84, 8, 130, 60, CS_GROUP, 0},
    {CtlKind::Label, IDC_CONNECTION_LABEL, "&Autoconnect using:", 7, 28, 76, 8, 0, 0},
    {CtlKind::DropList, IDC_CONNECTION, nullptr, 84, 26, 130, 60, 0, 0},
    {CtlKind::CheckBox, IDC_DISCONNECT, "&Disconnect when finished", 7, 46, 150, 10, 0, 0},
    {CtlKind::Label, IDC_LIMIT_LABEL, "&Time limit:", 7, 64, 42, 8, 0, 0},
    {CtlKind::Edit, IDC_TIME_LIMIT, nullptr, 50, 62, 40, 13, CS_RIGHT, 0},
    {CtlKind::Label, IDC_LIMIT_TEXT, "minutes (zero = no limit)", 95, 64, 110, 8, 0, 0},
    // Created hidden and disabled and never shown; they still carry the item's retry values.
    {CtlKind::Label, IDC_STATIC, "If project terminates early due to a detectable network problem, try running the", 7,
     84, 246, 8, kRetry, 0},
    {CtlKind::Label, IDC_STATIC, "project again &every", 7, 98, 70, 8, kRetry, 0},
    {CtlKind::Edit, IDC_RETRY_INTERVAL, nullptr, 80, 96, 30, 13, kRetry, 0},
    {CtlKind::Label, IDC_STATIC, "minutes, &up to", 114, 98, 50, 8, kRetry, 0},
    {CtlKind::Edit, IDC_RETRY_LIMIT, nullptr, 166, 96, 30, 13, kRetry, 0},
    {CtlKind::Label, IDC_STATIC, "times.", 200, 98, 30, 8, kRetry, 0},
};
const DialogRes kParametersPageRes = {"Parameters", 260, 156, kParametersPage, Count(kParametersPage)};

// The first choice reads as one sentence across three controls: the button ends at 14 + 52 = 66,
// the field runs from 68 to 108 and the label starts at 112. A longer caption needs the others
// moved. CS_GROUP on OK ends the group of the two radio buttons.
const CtlRes kPreferences[] = {
    {CtlKind::Label, IDC_STATIC, "When two scheduled projects require the same connection resources,", 7, 7, 250, 8, 0,
     0},
    {CtlKind::RadioButton, IDC_CONFLICT_WAIT, "&Wait up to", 14, 22, 52, 10, CS_GROUP, 0},
    {CtlKind::Edit, IDC_WAIT_MINUTES, nullptr, 68, 20, 40, 13, CS_RIGHT, 0},
    {CtlKind::Label, IDC_STATIC, "minutes for the first project to end", 112, 22, 140, 8, 0, 0},
    {CtlKind::RadioButton, IDC_CONFLICT_LAUNCH, "&Launch a new instance of Tarnwick Quarn for the second project", 14,
     38, 240, 10, 0, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 152, 60, 50, 14, CS_GROUP, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 207, 60, 50, 14, 0, 0},
};
const DialogRes kPreferencesRes = {"Preferences", 264, 82, kPreferences, Count(kPreferences)};

const ImageRes kAppIconRes = {quarnplan_images::kAppIcon};
const ImageRes kSuspendedIconRes = {quarnplan_images::kSuspendedIcon};
const ImageRes kItemImagesRes = {quarnplan_images::kItemImages};
const ImageRes kActivateRes = {quarnplan_images::kActivateIcon};
const ImageRes kAddRes = {quarnplan_images::kAddIcon};
const ImageRes kEditRes = {quarnplan_images::kEditIcon};
const ImageRes kDeleteRes = {quarnplan_images::kDeleteIcon};
const ImageRes kRunRes = {quarnplan_images::kRunIcon};

// Registers each table under its id. An id has to be unique only within its kind:
// IDR_MAINFRAME_RES names the menu, the keys, the toolbar and the application icon at once.
CResourceTable MakeTable()
{
    CResourceTable table(SchedulerString);
    table.AddMenu(IDR_MAINFRAME_RES, kMainMenuRes);
    table.AddMenu(IDR_LIST_MENU, kListMenuRes);
    table.AddAccelerators(IDR_MAINFRAME_RES, kKeysRes);
    table.AddToolbar(IDR_MAINFRAME_RES, kToolbarRes);
    table.AddDialog(IDD_ABOUTBOX, kAboutRes);
    table.AddDialog(IDD_SCHEDULE_PAGE, kSchedulePageRes);
    table.AddDialog(IDD_PROJECT_PAGE, kProjectPageRes);
    table.AddDialog(IDD_PARAMETERS_PAGE, kParametersPageRes);
    table.AddDialog(IDD_PREFERENCES, kPreferencesRes);
    table.AddIcon(IDR_MAINFRAME_RES, kAppIconRes);
    table.AddIcon(IDI_SUSPENDED, kSuspendedIconRes);
    table.AddBitmap(IDB_ITEM_IMAGES, kItemImagesRes);
    // These icons are filed under command ids rather than icon ids, which ties each picture to its
    // toolbar button.
    table.AddIcon(ID_ACTIVATE, kActivateRes);
    table.AddIcon(ID_ADD_PROJECT, kAddRes);
    table.AddIcon(ID_EDIT_PROJECT, kEditRes);
    table.AddIcon(ID_DELETE_PROJECT, kDeleteRes);
    table.AddIcon(ID_RUN_PROJECT, kRunRes);
    return table;
}

} // namespace

// The table is built on the first call and every later call returns the same object. It has to be
// static because CQuarnplanApp hands its address to SetResources.
const CResourceTable& QuarnplanResources()
{
    static const CResourceTable table = MakeTable();
    return table;
}
