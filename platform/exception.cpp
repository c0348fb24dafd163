/*
 * Maps errno values to the cause codes of file exceptions, and causes to English messages. The
 * causes index the text tables directly, so each table must keep the order and length of its Cause
 * enum.
 */
#include "platform/exception.h"

#include <cerrno>
#include <cstring>

// Several errno values share a cause, so the mapping can't be reversed; the exact value survives
// only in m_lOsError, if the thrower passes it.
int CFileException::OsErrorToCause(int err)
{
    switch (err) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case ESPIPE:
    case EINVAL:
        return badSeek;
    case EIO:
        return hardIO;
    default:
        return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    static const char* const kTexts[] = {
        "no error",
        "an unspecified error occurred",
        "the file was not found",
        "the path is invalid",
        "too many open files",
        "access was denied",
        "the file is invalid",
        "the current folder cannot be removed",
        "the folder is full",
        "a seek failed",
        "a hardware I/O error occurred",
        "a sharing violation occurred",
        "a locking violation occurred",
        "the disk is full",
        "the end of the file was reached",
    };
    // m_cause is a plain int that anyone can set, hence the range test; outside values get the
    // generic text. fileNotFound is 2 and picks the third text. A cause added after endOfFile
    // needs a new text and a new upper bound here.
    const char* text = m_cause >= 0 && m_cause <= endOfFile ? kTexts[m_cause] : kTexts[genericException];
    CString s;
    s.Format("%s: %s", m_strFileName.IsEmpty() ? "file" : m_strFileName.GetString(), text);
    return s;
}

CString CArchiveException::GetErrorMessage() const
{
    static const char* const kTexts[] = {
        "no error",
        "an unspecified error occurred",
        "the archive is read-only",
        "unexpected end of the data",
        "the archive is write-only",
        "the data is damaged (bad index)",
        "unknown class in the data",
        "the data has an unsupported layout",
    };
    // badSchema, 7, is the last of the eight texts; badIndex, 5, gives "the data is damaged (bad
    // index)".
    const char* text = m_cause >= 0 && m_cause <= badSchema ? kTexts[m_cause] : kTexts[genericException];
    CString s;
    s.Format("%s: %s", m_strFileName.IsEmpty() ? "archive" : m_strFileName.GetString(), text);
    return s;
}
