// Addresses found in script code and in the PARAM tags of applets and embedded objects.
//
// The page scanner hands over the text of a script element, an event attribute's value or the rest
// of a "javascript:" value, and gets back the offsets of the quoted strings that name addresses;
// for a PARAM tag it asks which kind its value link has. The fixed patterns behind this are
// compiled once, on first use, and shared read-only by every scan thread.
#pragma once

#include "core/base/buf.h"
#include "core/base/growarray.h"

class CUrl;

// Kinds that exist only inside the scanner: a script link to a page (reported as kind 1) and to
// an image (reported as kind 2).
const int SCRIPT_LINK_PAGE = 28;
const int SCRIPT_LINK_IMAGE = 29;

// One address found in script text: the offset of its opening quote in the text handed over,
// and SCRIPT_LINK_PAGE or SCRIPT_LINK_IMAGE.
struct CScriptLink {
    int offset;
    int kind;
};

// Runs the script patterns, in their fixed order, over length bytes of text (they need not be
// NUL-terminated, unless terminated says text[length] is a NUL; the patterns, like every CRegex,
// match no further than a NUL byte inside them)
// and appends what they find to links, in the order found. A string counts when
// it holds a '/' or is a bare file name, and resolves against base to an address of a known
// scheme. A string that two patterns both find is listed once, at its first finding: reporting
// one position twice would make a rewriting scan read its own replacement back as an address.
void FindScriptLinks(const char* text, int length, const CUrl& base, CGrowArray<CScriptLink>& links,
                     bool terminated = false);

// True when the whole text is a file name without folders: no '/', '?', '\', ':', '*', '"', '<',
// '>' or '|', then '.' and an extension of 3 or 4 letters or digits.
bool IsBareFileName(const char* text);
// As IsBareFileName, but folders ('/') are allowed before the dot.
bool IsRelativeFilePath(const char* text);

// PARAM tags. tag is the tag's text from after the word "param" up to (not including) its '>',
// length bytes, not necessarily NUL-terminated.
//
// Offset in tag just after the word "value" of the value attribute, from where the scanner reads
// the value as it reads any attribute value; -1 when the tag has no value attribute.
int FindParamValue(const char* tag, int length);
// True when a param with that (non-empty) value names a file or address: the tag names it url,
// image or hoverimage, or says valuetype=ref, or the value begins with "http://", "https://" or
// "ftp://" (any case), or the value is a relative file path.
bool IsLinkParam(const char* tag, int length, const char* value);
// The kind the value link of the param gets when the scanner meets its value attribute: 15 when
// the value ends with ".swf" (any case), else 2 for a link param, else 20. 0 for an empty value.
int GetParamValueKind(const char* tag, int length, const char* value);
// At the end of the param tag: what becomes of a pending value link of that kind. Kind 20 becomes
// 21 (resolved against the code base) with isresource and incodebase, stays 20 with isresource
// alone, and is dropped (0) without isresource; every other kind stays.
int SettleParamKind(int kind, bool isResource, bool inCodebase);
