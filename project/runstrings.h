// The ids of the run's string texts (the texts are in the program's one table, QuarnString of
// project/stringtable.h) and its command ids.
#pragma once

#include "platform/types.h"
#include "project/stringtable.h"

// The product name used in texts.
extern const char QUARN_PRODUCT_NAME[];
// The maker's support address of the unknown-error reason.
extern const char QUARN_SUPPORT_ADDRESS[];

enum : UINT {
    IDS_NOT_RETRIEVED_BY = 7043,
    IDS_CONNECTION_SEVERED = 7046,
    IDS_ASK_DISCONNECT = 7047,
    IDS_UPDATING_LINKS = 7048,
    IDS_PARSING_COUNT = 7049,
    IDS_CANNOT_CONNECT = 7050,
    IDS_DATABASE_FULL = 7051,
    IDS_RESTARTING = 7054,
    IDS_ABORTED_BY_USER = 7056,
    IDS_STOPPED_BY_USER = 7057,
    IDS_CANNOT_SAVE = 7058,
    IDS_NOTHING_READ_BEFORE = 7060,
    IDS_NOTHING_READ = 7061,
    IDS_NOTHING_NEW = 7062,
    IDS_TIME_LIMIT = 7063,
    IDS_FREE_SPACE = 7064,
    IDS_COMPLETED = 7065,
    IDS_SCANNING_DATABASE = 7072,
    IDS_NOT_STARTED = 7075,
    IDS_DIAL_FAILED = 7078,
    IDS_STATE_IDLE = 7079,
    IDS_STATE_ABORTING = 7080,
    IDS_STATE_STOPPING = 7081,
    IDS_STATE_PAUSED = 7082,
    IDS_STATE_UPDATING = 7083,
    IDS_STATE_RUNNING = 7084,
    IDS_RELINKING_ALL = 7095,
    IDS_OPEN_FROM_SERVER = 7166,
    IDS_UNKNOWN_ERROR = 7204,
    IDS_DELAYING_REQUESTS = 7222,
};

// Command ids of the run.
enum : UINT {
    ID_PROJECT_START = 32775,
    ID_PROJECT_PAUSE = 32777,
    ID_PROJECT_STOP = 32780,
    ID_PROJECT_RUN_SEQUENTIALLY = 33033,
    ID_UPDATE_NOW = 33027,
    ID_RETRIEVE_NOW = 33003,
    ID_ABORT_RETRIEVAL = 33012,
    ID_THREAD_PANE_FIRST = 32900,
};
