// The main program's string table: message and prompt texts by their resource id, kept as data in
// code. Texts are used as they stand; formats hold the program's own conversions only.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

// The text of id in a table sorted by id (entries with .id and .text); null when absent.
template <class Entry, size_t N> const char* FindStringText(const Entry (&table)[N], UINT id)
{
    size_t lo = 0, hi = N;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (table[mid].id == id)
            return table[mid].text;
        if (table[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

// The text of a string resource; an empty text for an id the table does not hold.
const char* QuarnString(UINT id);

// Every id the table holds, ascending.
std::vector<UINT> QuarnStringIds();

// The prompt and tool tip of a command id: the entry split at its line break.
CString QuarnCommandPrompt(UINT id);
CString QuarnCommandTip(UINT id);

// Ids used by the project code.
enum : UINT {
    IDS_CONVERTING_FORMAT = 7036,
    IDS_RUN_SIZE_LIMIT = 7037,
    IDS_FOLDER_SIZE_LIMIT = 7038,
    IDS_PROJECT_INVALID = 7039,
    IDS_CONVERTING_OLD = 7040,
    IDS_LOADING_DATABASE = 7041,
    IDS_PROJECT_SAVED = 7067,
    IDS_CONFIG_FILTER = 7087,
    IDS_CONFIG_SAVE_TITLE = 7088,
    IDS_CONFIG_LOAD_WARNING = 7089,
    IDS_ALL_FILES = 7090,
    IDS_CONFIG_LOAD_TITLE = 7091,
    ID_SAVE_PROJECT_CONFIGURATION = 33005,
    ID_LOAD_PROJECT_CONFIGURATION = 32772,
    ID_PROJECT_ABORT = 32776,
};
