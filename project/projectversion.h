// Project file version tags and their order. The database reads its later parts only from files
// whose tag is recent enough, so the loader of the file and the database share this one table.
#pragma once

#include "platform/types.h"

const DWORD PROJECT_VERSION_REJECTED = 0xFEEDBEAD;   // oldest: never readable
const DWORD PROJECT_VERSION_OLD_1 = 0xBABEF00D;      // old record format
const DWORD PROJECT_VERSION_OLD_2 = 0xBAB0F00D;      // old record format
const DWORD PROJECT_VERSION_OLD_3 = 0xBABEBABE;      // old record format
const DWORD PROJECT_VERSION_NO_NAMESET = 0xBABECAFE; // current layout, database without the name set
const DWORD PROJECT_VERSION_NAMESET = 0x0D0EE1ED;    // with the local-name set, without pair maps
const DWORD PROJECT_FILE_VERSION = 0xBABA1000;       // current, complete

// The tags oldest first; 0xBABECAFE stands twice.
extern const DWORD ProjectFileVersions[8];

// True when tag a comes before tag b in the table; false when they are equal; true when neither
// is found (an unknown tag counts as older than everything).
bool IsProjectVersionBefore(DWORD a, DWORD b);
// True when the tag is one of the table's.
bool IsKnownProjectVersion(DWORD tag);
