// The scheduler's resources: menus, accelerators, tool bar, dialog templates and images, with
// its string table (scheduler/stringtable.h), as one table of the platform's kind.
#pragma once

#include <cstdint>

#include "platform/gui/resource.h"

enum : uint32_t {
    ID_DELETE_PROJECT = 32771,
    ID_EDIT_PROJECT = 32775,
    ID_ADD_PROJECT = 32776,
    ID_ACTIVATE = 32778,
    ID_SUSPEND = 32779,
    ID_PREFERENCES = 32780,
    ID_RUN_PROJECT = 32781,

    IDR_MAINFRAME_RES = 128, // menu, accelerators, tool bar and program icon
    IDI_SUSPENDED = 130,
    IDB_ITEM_IMAGES = 130,
    IDR_LIST_MENU = 132,

    IDD_ABOUTBOX = 100,
    IDD_SCHEDULE_PAGE = 132,
    IDD_PROJECT_PAGE = 136,
    IDD_PARAMETERS_PAGE = 137,
    IDD_PREFERENCES = 138,

    // Project page
    IDC_PROJECT_PATH = 1035,
    IDC_BROWSE = 1036,
    IDC_NEW_PROJECT = 1045,
    IDC_DISABLED = 1048,
    // Schedule page: the six kinds, in ScheduleKind order
    IDC_KIND_AFTER = 1017,
    IDC_KIND_STARTUP = 1002,
    IDC_KIND_HOURLY = 1016,
    IDC_KIND_DAILY = 1004,
    IDC_KIND_MONTHLY = 1013,
    IDC_KIND_ONCE = 1014,
    IDC_OTHER_PROJECTS = 1018,
    IDC_AFTER_LABEL = 1023,
    IDC_AFTER_DELAY = 1028,
    IDC_AFTER_MINUTES = 1025,
    IDC_STARTUP_LABEL = 1034,
    IDC_STARTUP_DELAY = 1027,
    IDC_STARTUP_MINUTES = 1029,
    IDC_HOURLY_LABEL = 1033,
    IDC_MINUTE = 1015,
    IDC_HOURLY_TEXT = 1030,
    IDC_DAILY_LABEL = 1035,
    IDC_DAILY_TIME = 1019,
    IDC_DAILY_ON = 1031,
    IDC_MONDAY = 1006, // to 1012, Sunday
    IDC_MONTHLY_LABEL = 1036,
    IDC_DAY_OF_MONTH = 1022,
    IDC_MONTHLY_AT = 1032,
    IDC_MONTHLY_TIME = 1024,
    IDC_ONCE_LABEL = 1037,
    IDC_ONCE_TIME = 1026,
    // Parameters page
    IDC_RUN_COMMAND = 1043,
    IDC_CONNECTION = 1041,
    IDC_CONNECTION_LABEL = 1051,
    IDC_DISCONNECT = 1042,
    IDC_LIMIT_LABEL = 1049,
    IDC_TIME_LIMIT = 1044,
    IDC_LIMIT_TEXT = 1050,
    IDC_RETRY_INTERVAL = 1045,
    IDC_RETRY_LIMIT = 1046,
    // Preferences
    IDC_CONFLICT_WAIT = 1054,
    IDC_CONFLICT_LAUNCH = 1055,
    IDC_WAIT_MINUTES = 1052,
};

// The table, built on first use; the application installs it with SetResources.
const CResourceTable& QuarnplanResources();
