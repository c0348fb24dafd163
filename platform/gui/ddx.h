// Data exchange between a dialog's member values and its controls. Each DDX_ call moves one
// value in the direction of the exchange; each DDV_ call checks the value of the control
// exchanged just before it, when saving. The first failure tells the user with the platform's
// standard message, puts the focus on the control and stops the exchange: every later call does
// nothing, and UpdateData returns false. Texts are bytes; lengths count stored bytes.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "platform/cstring.h"
#include "platform/oledate.h"

class CDialog;
class QWidget;

class CDataExchange
{
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    const bool m_bSaveAndValidate;
    CDialog* const m_pDlgWnd;

    // The control of the next exchange (it becomes the one a failure points at); null when the
    // template has none or the exchange has already failed.
    QWidget* PrepareCtrl(uint32_t id);
    // Tells the user, focuses the control last prepared and stops the exchange.
    void Fail(const QString& message);
    bool Failed() const { return m_failed; }
    uint32_t LastId() const { return m_lastId; }

private:
    uint32_t m_lastId = 0;
    bool m_failed = false;
};

void DDX_Text(CDataExchange& dx, uint32_t id, std::string& value);
void DDX_Text(CDataExchange& dx, uint32_t id, CString& value);
void DDX_Text(CDataExchange& dx, uint32_t id, int32_t& value);
void DDX_Text(CDataExchange& dx, uint32_t id, uint32_t& value);
void DDX_Text(CDataExchange& dx, uint32_t id, double& value);
// A date-time as text in the format (CTime::Format directives); the value 0 is an empty text.
void DDX_DateTimeText(CDataExchange& dx, uint32_t id, COleDateTime& value, const char* format);
// 0 unchecked, 1 checked.
void DDX_Check(CDataExchange& dx, uint32_t id, int& value);
// The index of the checked button of the group that starts with firstId; -1 for none.
void DDX_Radio(CDataExchange& dx, uint32_t firstId, int& value);
// The selected item of a drop-down list; -1 for none.
void DDX_CBIndex(CDataExchange& dx, uint32_t id, int& value);

void DDV_MaxChars(CDataExchange& dx, const std::string& value, size_t maxBytes);
void DDV_MaxChars(CDataExchange& dx, const CString& value, size_t maxBytes);
// Refuses a text that holds a control character (below 0x20, or DEL): texts that go into a
// protocol line, where a line end would start a line of its own.
void DDV_NoControlChars(CDataExchange& dx, const std::string& value);
void DDV_MinMaxInt(CDataExchange& dx, int32_t value, int32_t minimum, int32_t maximum);
void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t minimum, uint32_t maximum);
void DDV_MinMaxDouble(CDataExchange& dx, double value, double minimum, double maximum);

// The number parsers behind DDX_Text: white space around, an optional sign (none for
// unsigned), digits, nothing else; false on overflow.
bool ParseInt32(const std::string& text, int32_t& value);
bool ParseUInt32(const std::string& text, uint32_t& value);
bool ParseDouble(const std::string& text, double& value);
