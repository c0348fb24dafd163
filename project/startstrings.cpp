// The texts of the starting-address and selection commands, until the program's table holds them.
#include "project/startstrings.h"

namespace
{

// Pairs an id with its text for a small fallback table. StartString asks the program's table first
// and turns to this one only when that text is empty, so an entry added there takes over without a
// change here.
struct StringEntry {
    UINT id;
    const char* text;
};

// Sorted by id.
const StringEntry g_startStrings[] = {
    {IDS_ASK_DELETE_ADDRESSES,
     "Warning:  This action will delete the retrieved files from your hard disk for every selected address, and "
     "addresses owned by them.  It will also permanently disable these addresses, so that Tarnwick Quarn will not "
     "get these files again.  Are you sure you want to do this?"},
    {IDS_ADDRESS_INVALID, "The address you attempted to add was invalid.  Please try using a different address."},
    {IDS_ADDRESS_PROMOTED, "The address you added was already present in the project database.  The address has "
                           "been promoted to Starting Address status."},
    {IDS_ASK_CLEAR_DATABASE,
     "Warning:  Clearing the project database will remove everything in the project except your starting pages and "
     "the project configuration, and will also delete every file in the Project Folder.  Are you sure you want to do "
     "this?"},
    {IDS_ASK_CLEAR_FOR_ALIASES,
     "If you add or change server aliases, you should clear the project so that new addresses are properly "
     "converted.  Do you want to clear the project database now?"},
};

} // namespace

const char* StartString(UINT id)
{
    // The result is dereferenced untested, so this relies on QuarnString giving a non-null pointer
    // even for an id it does not hold.
    const char* text = QuarnString(id);
    if (*text)
        return text;
    text = FindStringText(g_startStrings, id);
    // An id found in neither table gives the literal, so callers need no null check.
    return text ? text : "";
}
