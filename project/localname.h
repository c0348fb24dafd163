// Local file names and paths: where a retrieved file is stored below the project folder. A path is
// a function of the settings (replicated directories +1182, fixed extensions +2938), the database
// and the record with its local-file number, which is given out once and kept in the record, so
// that a name never changes and the links rewritten to it stay valid. The CAddrRec and CQuarnDoc
// members of the same names call into these.
//
// Relative paths are kept in the project file's form, with backslashes; "/" is used only where a
// path meets the file system (LocalPath). Every component is decoded once and cleaned: separators,
// NUL and control bytes become "-", and "." and ".." become "-" and "--", so no name can climb out
// of the project folder whatever the address holds.
#pragma once

#include <cstdint>

#include "core/base/buf.h"
#include "platform/types.h"
#include "project/addrdb.h"
#include "project/settings.h"

// The file system's limit on one path component, in bytes.
constexpr int LOCAL_NAME_MAX = 255;
// Room kept for a relative path whatever the project folder, so that a full path stays within the
// platform's limit; deeper directories of a short-form name are dropped to fit.
constexpr int LOCAL_RELATIVE_MAX = 3072;
// The longest full local path that is stored (the platform's PATH_MAX less its NUL).
constexpr int LOCAL_PATH_MAX = 4095;
// The relative path of a redirect whose chain is broken or loops.
extern const char BAD_REDIRECT_PATH[];

class CLocalNamer
{
public:
    // Read-only naming: a record without a number is named as the plain name and gets none.
    CLocalNamer(const CProjectSettings& settings, CAddrDb& db);
    // Naming that gives numbers on the way, as a run does: a record without one gets it first,
    // and the short-name counter (settings +3365) moves. projectPathLength is the length of the
    // project file's full path (plain names must fit 256 less it).
    CLocalNamer(CProjectSettings& settings, CAddrDb& db, int projectPathLength);

    // The base file name (the last component of the relative path); empty for a code base.
    CBuf LocalName(CAddrRec& rec);
    // The path below the project folder, components joined with backslashes; a redirect shares
    // its target's path, a bad one gets BAD_REDIRECT_PATH; a code base ends with a backslash.
    CBuf RelativePath(CAddrRec& rec);
    // The record's local-file number, given once: 0 only for a placeholder; 1 for applet layouts;
    // else the first plain or numbered name not in the name set, or the short form ("fi000001")
    // when the plain form is too long or every candidate gives the same path. Read-only naming
    // answers the record's number without giving one.
    LONG Assign(CAddrRec& rec);

    // The first folder when directories are replicated: the server name, or for a local-drive
    // address its drive letter.
    static CBuf ServerFolder(const CAddrRec& rec);
    // The directory text followed by the file name.
    static CBuf PathAndFile(const CAddrRec& rec);

private:
    CBuf NameFor(const CAddrRec& rec, LONG number);
    CBuf PathFor(CAddrRec& rec, LONG number, int depth);
    CBuf Relative(CAddrRec& rec, int depth);

    const CProjectSettings& m_settings;
    CProjectSettings* m_writable; // null for read-only naming
    CAddrDb& m_db;
    int m_projectPathLength;
};

namespace localname
{

// The settings of a new project, which name records when no document's settings are at hand.
const CProjectSettings& DefaultSettings();

// Cleans a relative path in place (either separator) and returns it: each component decoded
// once and cleaned, empty components dropped, joined with backslashes.
CBuf& SanitizeLocalPath(CBuf& path);
// A record's file name as its stored file is named before any number is added: decoded once,
// with the bytes no file name here may hold replaced.
CBuf FileNameAsStored(const char* fileName);
// The checksum kept in the name set: CRC-32 of the backslash form in ASCII lower case.
uint32_t NameChecksum(const CBuf& relative);
// True when every component of the relative path is a plain name (not empty, ".", "..", and no
// separator in front), so that it names a place below the folder it is joined to.
bool IsBelowFolder(const CBuf& relative);
// The folder (ending with "/") followed by the relative path with "/" separators. Empty when
// the folder is empty, the path does not lie below it, or the whole is longer than
// LOCAL_PATH_MAX.
CBuf LocalPath(const char* folder, const CBuf& relative);

} // namespace localname
