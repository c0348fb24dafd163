// The main program's resource tables as data.
#include "ui/resources.h"

#include <QApplication>

#include "project/stringtable.h"
#include "ui/addressmenu.h"
#include "ui/dialogres.h"
#include "ui/images.h"
#include "ui/propresources.h"
#include "ui/startaddrdlg.h"

namespace
{

// The length is deduced from the array's type, so a table's count follows its rows when one is
// added or removed. Passing a pointer instead of an array does not compile.
template <class T, size_t N> constexpr size_t Count(const T (&)[N])
{
    return N;
}

// The first number is the depth: 0 starts a top-level menu and the rows of depth 1 after it belong
// to it, so the order of rows is the order on screen. A row with id 0 and no text separates
// groups. The key named after a tab is just label text; the working key is the row in kKeys, and
// the two must be changed together.
const MenuItemRes kMainMenu[] = {
    {0, 0, "&File"},
    {1, ID_NEW_WINDOW, "New Window"},
    {1, 0, nullptr},
    {1, ID_NEW_PROJECT_WIZARD, "New Project &Wizard..."},
    {1, ID_FILE_NEW, "&New Project\tCtrl+N"},
    {1, ID_FILE_OPEN, "&Open Project...\tCtrl+O"},
    {1, ID_FILE_SAVE, "&Save Project\tCtrl+S"},
    {1, ID_FILE_SAVE_AS, "Save Project &As..."},
    {1, 0, nullptr},
    {1, ID_LOAD_CONFIGURATION, "&Load Project Configuration..."},
    {1, ID_SAVE_CONFIGURATION, "Save Project &Configuration..."},
    {1, 0, nullptr},
    {1, ID_PROXY_SERVER, "&Proxy Server..."},
    {1, ID_CONNECTIONS, "Conn&ections..."},
    {1, ID_FREE_SPACE_LIMIT, "Free Space Limit..."},
    {1, ID_MINIMIZE_TO_TRAY, "&Minimize to System Tray"},
    {1, 0, nullptr},
    {1, ID_FILE_SEND_MAIL, "Sen&d..."},
    {1, 0, nullptr},
    {1, ID_FILE_MRU_FILE1, "Recent File"},
    {1, 0, nullptr},
    {1, ID_APP_EXIT, "E&xit"},
    {0, 0, "&Project"},
    {1, ID_NEW_STARTING_ADDRESS, "New Starting Address..."},
    {1, ID_STARTING_ADDRESS_PROPERTIES, "Starting Address Properties..."},
    {1, ID_EDIT_PASTE, "Paste New Starting Address"},
    {1, 0, nullptr},
    {1, ID_PROJECT_START, "Start"},
    {1, ID_PROJECT_PAUSE, "Pause"},
    {1, ID_PROJECT_STOP, "Stop"},
    {1, ID_PROJECT_ABORT, "Abort"},
    {1, 0, nullptr},
    {1, ID_PROJECT_PROPERTIES, "Project Properties..."},
    {1, ID_SCHEDULE, "Schedule..."},
    {1, 0, nullptr},
    {1, ID_CLEAR_DATABASE, "Clear Database..."},
    {1, ID_RELINK_ALL, "Relink all files"},
    {1, ID_SELECT_ALL_FILES, "Select All Files"},
    {1, 0, nullptr},
    {1, ID_ENABLE_ALL_STARTING, "Enable All Starting Addresses"},
    {1, ID_DISABLE_ALL_STARTING, "Disable All Starting Addresses"},
    {0, 0, "&View"},
    {1, ID_VIEW_TOOLBAR, "&Toolbar"},
    {1, ID_VIEW_THREADBAR, "T&hreadBar"},
    {1, ID_VIEW_STATUS_BAR, "&Status Bar"},
    {1, 0, nullptr},
    {1, ID_VIEW_LIST, "&List View"},
    {1, ID_VIEW_DETAILS, "&Detail View"},
    {1, ID_SHOW_ONLY_NEW, "Show Only New Files"},
    {1, 0, nullptr},
    {1, ID_PROJECT_FOLDER, "&Project Folder"},
    {0, 0, "&Help"},
    {1, ID_HELP_FINDER, "&Help..."},
    {1, ID_TECHNICAL_SUPPORT, "&Technical Support..."},
    {1, 0, nullptr},
    {1, ID_APP_ABOUT, "&About Tarnwick Quarn..."},
};
// BuildTable files this under IDR_MAINFRAME, the same number as the key table, the tool bar and
// the application icon.
const MenuRes kMainMenuRes = {kMainMenu, Count(kMainMenu)};

// A ThreadBar button's pop-up: its first entry shows the connection's text.
const MenuItemRes kThreadMenu[] = {
    {0, 0, "thread"},
    {1, 33013, "Dummy"},
    {1, 0, nullptr},
    {1, ID_ABORT_RETRIEVAL, "&Abort retrieval"},
};
// BuildTable registers this pop-up under the bare number 135, which has no name in ui/resources.h.
const MenuRes kThreadMenuRes = {kThreadMenu, Count(kThreadMenu)};

// Ctrl+X, Ctrl+Z, Alt+Backspace and Delete have no handler: they stay disabled, so the key
// reaches the view that has the focus.
const AccelRes kKeys[] = {
    {ID_EDIT_COPY, "Ctrl+C"},        {ID_EDIT_COPY, "Ctrl+Ins"},   {ID_FILE_NEW, "Ctrl+N"},
    {ID_FILE_OPEN, "Ctrl+O"},        {ID_FILE_SAVE, "Ctrl+S"},     {ID_EDIT_PASTE, "Ctrl+V"},
    {ID_EDIT_PASTE, "Shift+Ins"},    {ID_EDIT_CUT, "Ctrl+X"},      {ID_EDIT_UNDO, "Ctrl+Z"},
    {ID_EDIT_UNDO, "Alt+Backspace"}, {ID_DELETE_ITEM, "Del"},      {ID_NEXT_PANE, "F6"},
    {ID_PREV_PANE, "Shift+F6"},      {ID_OPEN_FILE, "Return"},     {ID_OPEN_FILE, "Enter"},
    {ID_EDIT_FILE, "Ctrl+Return"},   {ID_EDIT_FILE, "Ctrl+Enter"}, {ID_VIEW_FILE, "Shift+Return"},
    {ID_VIEW_FILE, "Shift+Enter"},
};
// A command with several keys has one row for each. Return and Enter are listed separately because
// Qt treats the main key and the keypad key as different keys, so dropping one row would lose that
// key for opening, editing or viewing.
const AccelTableRes kKeysRes = {kKeys, Count(kKeys)};

// A 0 marks a gap between groups; the other entries are command ids. Each of these ids also has a
// row in BuildTable's image list, so a new button needs an entry in both places.
const uint32_t kButtons[] = {
    ID_NEW_PROJECT_WIZARD,
    0,
    ID_FILE_NEW,
    ID_FILE_OPEN,
    ID_FILE_SAVE,
    ID_PROJECT_PROPERTIES,
    0,
    ID_NEW_STARTING_ADDRESS,
    0,
    ID_PROJECT_FOLDER,
    0,
    ID_PROJECT_START,
    ID_PROJECT_PAUSE,
    ID_PROJECT_STOP,
    ID_PROJECT_ABORT,
    0,
    ID_VIEW_LIST,
    ID_VIEW_DETAILS,
    ID_SHOW_ONLY_NEW,
};
const ToolbarRes kToolbarRes = {kButtons, Count(kButtons)};

// These ids must stay consecutive and match ID_THREAD_FIRST to ID_THREAD_LAST, since the slot is
// the distance from the first: 32903 is slot 3. Their pictures come from the single bitmap filed
// under IDR_THREADBAR, not from one icon for each command.
const uint32_t kThreadButtons[] = {32900, 32901, 32902, 32903, 32904, 32905, 32906, 32907, 32908, 32909};
const ToolbarRes kThreadBarRes = {kThreadButtons, Count(kThreadButtons)};

// The four numbers after the text are left, top, width and height within the size given in
// kProgressRes. Cancel is centred by hand: 75 plus half of 50 is 100, half the dialog's width of
// 200. A change of that width means moving it too.
const CtlRes kProgress[] = {
    {CtlKind::Label, IDC_PROGRESS_CAPTION, nullptr, 10, 8, 180, 18, CS_CENTER, 0},
    {CtlKind::Progress, IDC_PROGRESS_BAR, nullptr, 10, 30, 150, 10, 0, 0},
    {CtlKind::Label, IDC_PROGRESS_PERCENT, " 0 %", 164, 31, 28, 8, CS_RIGHT, 0},
    {CtlKind::PushButton, IDCANCEL, "Cancel", 75, 48, 50, 14, CS_GROUP, 0},
};
const DialogRes kProgressRes = {"Tarnwick Quarn", 200, 70, kProgress, Count(kProgress)};

// The dialog sizes itself around its text when it starts.
const CtlRes kTimedMessage[] = {
    {CtlKind::Icon, IDC_TIMED_ICON, nullptr, 10, 10, 21, 20, 0, IDI_TIMED_MESSAGE},
    {CtlKind::Label, IDC_TIMED_TEXT, nullptr, 40, 10, 150, 30, CS_CENTER, 0},
};
// The 200 by 60 here is only the size to start from. The text begins at 40 to clear the icon,
// which ends at 10 + 21 = 31.
const DialogRes kTimedMessageRes = {"Tarnwick Quarn", 200, 60, kTimedMessage, Count(kTimedMessage)};

// The images are named objects at namespace scope because BuildTable's list takes their addresses.
const ImageRes kWizardImage = {quarn_images::kWizard};
const ImageRes kNewImage = {quarn_images::kNew};
const ImageRes kOpenImage = {quarn_images::kOpen};
const ImageRes kSaveImage = {quarn_images::kSave};
const ImageRes kPropertiesImage = {quarn_images::kProperties};
const ImageRes kNewAddressImage = {quarn_images::kNewAddress};
const ImageRes kFolderImage = {quarn_images::kFolder};
const ImageRes kStartImage = {quarn_images::kStart};
const ImageRes kPauseImage = {quarn_images::kPause};
const ImageRes kStopImage = {quarn_images::kStop};
const ImageRes kAbortImage = {quarn_images::kAbort};
const ImageRes kListViewImage = {quarn_images::kListView};
const ImageRes kDetailViewImage = {quarn_images::kDetailView};
const ImageRes kShowNewImage = {quarn_images::kShowNew};
// One bitmap serves the whole ThreadBar, so it is registered with AddBitmap and not with AddIcon
// like the others.
const ImageRes kThreadImages = {quarn_images::kThreadImages};
const ImageRes kAppIcon = {quarn_images::kAppIcon};
// Registered as IDI_TIMED_MESSAGE, the id that the icon row of kTimedMessage refers to.
const ImageRes kInfoIcon = {quarn_images::kInfoIcon};

// Gives the table a function to ask for strings, so the texts stay in the string table and are not
// registered one by one here.
const char* ProgramString(uint32_t id)
{
    return QuarnString(id);
}

// Gathers the tables above and those that other modules add into one object. It is meant to run
// once, from QuarnResources.
CResourceTable BuildTable()
{
    CResourceTable table(&ProgramString);
    table.AddMenu(IDR_MAINFRAME, kMainMenuRes);
    table.AddMenu(135, kThreadMenuRes);
    table.AddAccelerators(IDR_MAINFRAME, kKeysRes);
    table.AddToolbar(IDR_MAINFRAME, kToolbarRes);
    table.AddToolbar(IDR_THREADBAR, kThreadBarRes);
    table.AddDialog(IDD_PROGRESS, kProgressRes);
    table.AddDialog(IDD_TIMED_MESSAGE, kTimedMessageRes);
    AddDialogResources(table);
    // This template comes from the dialog's own module through a function call, unlike the two
    // dialogs laid out above.
    table.AddDialog(IDD_START_ADDRESS, StartAddrDlgTemplate());
    table.AddIcon(IDR_MAINFRAME, kAppIcon);
    table.AddIcon(IDI_TIMED_MESSAGE, kInfoIcon);
    table.AddBitmap(IDR_THREADBAR, kThreadImages);
    // Each image is filed as an icon under its button's command id, so a button and its picture
    // share one number and no separate mapping is needed.
    const std::pair<uint32_t, const ImageRes*> buttons[] = {
        {ID_NEW_PROJECT_WIZARD, &kWizardImage},
        {ID_FILE_NEW, &kNewImage},
        {ID_FILE_OPEN, &kOpenImage},
        {ID_FILE_SAVE, &kSaveImage},
        {ID_PROJECT_PROPERTIES, &kPropertiesImage},
        {ID_NEW_STARTING_ADDRESS, &kNewAddressImage},
        {ID_PROJECT_FOLDER, &kFolderImage},
        {ID_PROJECT_START, &kStartImage},
        {ID_PROJECT_PAUSE, &kPauseImage},
        {ID_PROJECT_STOP, &kStopImage},
        {ID_PROJECT_ABORT, &kAbortImage},
        {ID_VIEW_LIST, &kListViewImage},
        {ID_VIEW_DETAILS, &kDetailViewImage},
        {ID_SHOW_ONLY_NEW, &kShowNewImage},
    };
    for (const auto& [id, image] : buttons)
        table.AddIcon(id, *image);
    AddPropertyResources(table);
    AddViewResources(table);
    return table;
}

} // namespace

const CResourceTable& QuarnResources()
{
    // Built on the first call and kept until the program ends, so the address handed to
    // SetResources stays valid.
    static const CResourceTable table = BuildTable();
    return table;
}

void InstallQuarnResources()
{
    // The table must be installed before LoadIcon below, which looks up the application icon by
    // its resource id.
    SetResources(&QuarnResources());
    QApplication::setApplicationName(QStringLiteral("quarn"));
    QApplication::setWindowIcon(LoadIcon(IDR_MAINFRAME));
}
