// The ids of the texts that the starting-address and selection commands show (the texts are in
// the program's one table, QuarnString of project/stringtable.h).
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
