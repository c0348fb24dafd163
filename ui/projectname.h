// The name the New Project Wizard gives a new project, from its first address.
#pragma once

#include "platform/cstring.h"

// The longest label of the host that does not occur anywhere in "www|com|net|org|edu|gov|mil|int"
// (case-sensitive, as part of that text); the first of equal length; "Untitled" when none.
CString ProjectNameFromHost(const char* host);
// The address is parsed against the default address first.
CString ProjectNameFromAddress(const char* address);
