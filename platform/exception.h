// The platform's exceptions: only the file and archive machinery (and out-of-memory) throws.
// Thrown by value, caught by reference; the catcher owns nothing.
#pragma once

#include <exception>

#include "platform/cstring.h"

class CException : public std::exception
{
public:
    ~CException() override = default;
    const char* what() const noexcept override { return "platform exception"; }
    // A short English description, for logs and messages.
    virtual CString GetErrorMessage() const { return CString(what()); }
};

class CMemoryException : public CException
{
public:
    const char* what() const noexcept override { return "out of memory"; }
};

class CFileException : public CException
{
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(int cause = none, int osError = 0, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }
    const char* what() const noexcept override { return "file error"; }
    CString GetErrorMessage() const override;

    // The cause that an errno value stands for.
    static int OsErrorToCause(int err);

    int m_cause;
    int m_lOsError; // errno, 0 when none
    CString m_strFileName;
};

class CArchiveException : public CException
{
public:
    enum Cause { none = 0, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };

    CArchiveException(int cause = none, const char* fileName = nullptr) : m_cause(cause), m_strFileName(fileName) {}
    const char* what() const noexcept override { return "archive error"; }
    CString GetErrorMessage() const override;

    int m_cause;
    CString m_strFileName;
};
