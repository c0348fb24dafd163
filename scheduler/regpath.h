// Registry values named by one path text: the key path, a backslash, the value name. The text
// is split at its last backslash; a text without one names the default value of the key it
// names; a text ending in a backslash names a key (the form RegDeletePathKey takes). Keys are
// never kept open: every call goes to the platform's store and back.
#pragma once

#include <cstdint>

#include "platform/registry.h"
#include "scheduler/dynstring.h"

// A string-typed (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) value of non-zero size, its trailing
// NULs removed (inner ones kept); false, string untouched, otherwise.
bool RegQueryPathString(HKEY root, const CStrRef& path, CDynString& text);
// As RegQueryPathString; empty when that fails.
CDynString RegReadPathString(HKEY root, const CStrRef& path);
// The first 4 bytes of a value of any type that fits in 4 bytes (shorter ones zero-extended);
// the default when the value is missing or longer.
uint32_t RegReadPathDword(HKEY root, const CStrRef& path, uint32_t defaultValue);
// Empties the string; true for a REG_BINARY value of non-zero size, which then fills it.
bool RegReadPathBinary(HKEY root, const CStrRef& path, CDynString& bytes);
// The view's bytes and a NUL as REG_SZ (an empty view writes the NUL alone); creates the key.
bool RegWritePathString(HKEY root, const CStrRef& path, const CStrRef& text);
bool RegWritePathDword(HKEY root, const CStrRef& path, uint32_t value);
bool RegWritePathBinary(HKEY root, const CStrRef& path, const CStrRef& bytes);
// True when the value existed and was deleted.
bool RegDeletePathValue(HKEY root, const CStrRef& path);
// Deletes the key named by the text before the last backslash, with all its sub-keys; true
// when the key itself was deleted.
bool RegDeletePathKey(HKEY root, const CStrRef& keyPath);

// The key path and value name of a path text, as the operations above split it.
void RegSplitPath(const CStrRef& path, CStrRef& key, CStrRef& name);
