// The ids of the texts that the starting-address and selection commands show.
#pragma once

#include "platform/types.h"
#include "project/stringtable.h"

enum : UINT {
    IDS_ASK_DELETE_ADDRESSES = 7066,
    IDS_ADDRESS_INVALID = 7085,
    IDS_ADDRESS_PROMOTED = 7086,
    IDS_ASK_CLEAR_DATABASE = 7092,
    IDS_ASK_CLEAR_FOR_ALIASES = 7228,
};

// The text of one of these ids (also the run's and the program's others).
const char* StartString(UINT id);
