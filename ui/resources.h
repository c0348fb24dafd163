// The main program's resources: its menus, accelerators, tool bars, dialog templates and images,
// with its string table (project/stringtable.h), as one table of the platform's kind.
#pragma once

#include <cstdint>

#include "platform/gui/resource.h"
#include "project/runstrings.h" // the command ids the project code shares (ID_PROJECT_START, ...)

enum : uint32_t {
    // Resource ids (ids repeat across types: 128 is a menu, a key table, a tool bar, an icon and
    // the document string).
    IDR_MAINFRAME = 128,
    IDR_THREADBAR = 222,
    IDI_TIMED_MESSAGE = 151,
    IDD_PROGRESS = 108,
    IDD_TIMED_MESSAGE = 136,
    IDB_TREE_IMAGES = 151, // bitmap: the address tree's images
    IDB_FILE_IMAGES = 152, // bitmap: the file list's images
    IDM_FILE_MENU = 217,   // menu: the address context menu of files
    IDM_PAGE_MENU = 218,   // menu: the address context menu of pages

    // Progress window
    IDC_PROGRESS_BAR = 1003,
    IDC_PROGRESS_PERCENT = 1004,
    IDC_PROGRESS_CAPTION = 1005,
    // Timed message
    IDC_TIMED_TEXT = 1119,
    IDC_TIMED_ICON = 1120,

    // Commands
    ID_CLEAR_DATABASE = 1078,
    ID_PROJECT_PROPERTIES = 32771,
    ID_LOAD_CONFIGURATION = 32772,
    ID_NEW_STARTING_ADDRESS = 32778,
    ID_DELETE_ITEM = 32779,
    ID_ADD_TO_FAVORITES = 32845,
    ID_VIEW_LIST = 32782,
    ID_VIEW_DETAILS = 32783,
    ID_MINIMIZE_TO_TRAY = 32846,
    ID_THREAD_FIRST = 32900, // 32900 to 32909: the ThreadBar's buttons, slot 0 to 9
    ID_THREAD_LAST = 32909,
    ID_STARTING_ADDRESS_PROPERTIES = 33000,
    ID_OPEN_FILE = 33002,
    ID_PROXY_SERVER = 33004,
    ID_SAVE_CONFIGURATION = 33005,
    ID_NEW_PROJECT_WIZARD = 33006,
    ID_NEW_WINDOW = 33007,
    ID_DISABLE_ADDRESS = 33009,
    ID_ENABLE_ADDRESS = 33010,
    ID_TECHNICAL_SUPPORT = 33015,
    ID_VIEW_FILE = 33016,
    ID_SELECT_ALL_FILES = 33017,
    ID_EDIT_FILE = 33018,
    ID_PROJECT_FOLDER = 33019,
    ID_CONNECTIONS = 33020,
    ID_DELETE_ADDRESS = 33021,
    ID_RELINK_ALL = 33022,
    ID_FREE_SPACE_LIMIT = 33023,
    ID_SHOW_ONLY_NEW = 33024,
    ID_OPEN_OWNER_PAGE = 33025,
    ID_OPEN_FROM_INTERNET = 33026,
    ID_SCHEDULE = 33028,
    ID_ENABLE_ALL_STARTING = 33029,
    ID_DISABLE_ALL_STARTING = 33030,
    ID_SHELL_VERB_FIRST = 4000, // 4000 to 4008
    ID_SHELL_VERB_LAST = 4008,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_SEND_MAIL = 57612,
    ID_FILE_MRU_FILE1 = 57616, // 57616 to 57619: the recent projects
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_HELP_FINDER = 57666,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_THREADBAR = 59394,

    // The document string (resource 128) and the tool bar's title.
    IDS_DOCUMENT = 128,
    IDS_THREAD_BAR = 7125,
};

// The program's table, built once; SetResources is given it at start-up.
const CResourceTable& QuarnResources();
// Installs the table (and the program's title) for the platform's windows.
void InstallQuarnResources();
