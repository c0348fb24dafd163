// Project file version tags and their order.
#include "project/projectversion.h"

// Ranks project file tags by their place in a table, because their numeric values do not follow
// age: 0xBABA1000 is the newest yet smaller than 0xBABECAFE.
const DWORD ProjectFileVersions[8] = {
    PROJECT_VERSION_REJECTED,   PROJECT_VERSION_OLD_1,      PROJECT_VERSION_OLD_2,   PROJECT_VERSION_OLD_3,
    PROJECT_VERSION_NO_NAMESET, PROJECT_VERSION_NO_NAMESET, PROJECT_VERSION_NAMESET, PROJECT_FILE_VERSION,
};

bool IsProjectVersionBefore(DWORD a, DWORD b)
{
    // Two equal tags outside the table would otherwise fall through to true.
    if (a == b)
        return false;
    for (DWORD tag : ProjectFileVersions) {
        if (tag == b)
            return false;
        if (tag == a)
            return true;
    }
    return true;
}

bool IsKnownProjectVersion(DWORD tag)
{
    for (DWORD t : ProjectFileVersions)
        if (t == tag)
            return true;
    return false;
}
