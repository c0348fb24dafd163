// Registry helpers of the main program: whole string and DWORD values of a key, read and written
// in one call each (keys are never kept open), and the file type registered for a file name's
// extension. A null name or text counts as empty; the empty value name is the key's default value.
#pragma once

#include "core/base/buf.h"
#include "platform/registry.h"
#include "platform/types.h"

// The text of a value without its terminating NUL; empty when the key or the value is missing.
CBuf RegReadString(HKEY root, const char* subkey, const char* name);
// The value when it is a REG_DWORD of 4 bytes; the default otherwise.
DWORD RegReadDword(HKEY root, const char* subkey, const char* name, DWORD defaultValue);
// Writes the text and its NUL as a REG_SZ, creating the key when missing; 1, or 0 on failure.
int RegWriteString(HKEY root, const char* subkey, const char* name, const char* text);
// Writes a REG_DWORD of 4 bytes, creating the key when missing; 1, or 0 on failure.
int RegWriteDword(HKEY root, const char* subkey, const char* name, DWORD value);
// The type registered for the text from the name's last dot on (this platform answers from the
// MIME database, e.g. "text/html" for ".htm"); empty without a dot or a registered type.
CBuf GetExtensionFileType(const char* fileName);
