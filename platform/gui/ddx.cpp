/*
 * Every exchange passes through PrepareCtrl, which yields the control and notes its id, and then
 * writes the control or reads it back according to the direction. Numbers read back go through the
 * strict parsers, which assign their output only on success, so a refused text leaves the member
 * value as it was. The checks take no id: Fail points at the last prepared control, so a check has
 * to follow the exchange of its own value directly. After a failure PrepareCtrl returns null and
 * the checks return at once, so a dialog can list its calls without testing between them.
 */
#include "platform/gui/ddx.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "platform/ascii.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/resource.h"

namespace
{

size_t SkipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && IsSpace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// Digits from at; false when there are none or the value passes limit.
bool Digits(const std::string& text, size_t& at, uint64_t limit, uint64_t& value)
{
    const size_t start = at;
    value = 0;
    while (at < text.size() && IsDigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + static_cast<uint64_t>(text[at] - '0');
        // Testing after each digit keeps the product far below the 64-bit range, however long the
        // text is. With the limit 4294967295, the text 4294967296 stands at 429496729 after nine
        // digits, and the tenth takes it past the limit.
        if (value > limit)
            return false;
        ++at;
    }
    return at > start;
}

// A 64-bit parameter holds the bounds of both the signed and the unsigned range checks without
// changing their sign.
QString Number(int64_t v)
{
    return QString::number(v);
}

} // namespace

bool ParseInt32(const std::string& text, int32_t& value)
{
    size_t at = SkipSpace(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    uint64_t magnitude = 0;
    // The negative side reaches one further: -2147483648 is accepted, while 2147483648 is refused.
    if (!Digits(text, at, negative ? 0x80000000ull : 0x7FFFFFFFull, magnitude))
        return false;
    if (SkipSpace(text, at) != text.size())
        return false;
    // The negation is done in 64 bits because the magnitude 2147483648 does not fit an int32_t
    // before its sign is applied.
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool ParseUInt32(const std::string& text, uint32_t& value)
{
    size_t at = SkipSpace(text, 0);
    // A minus is not skipped, so -1 has no digit where one is expected and is refused instead of
    // wrapping round to 4294967295.
    if (at < text.size() && text[at] == '+')
        ++at;
    uint64_t magnitude = 0;
    if (!Digits(text, at, 0xFFFFFFFFull, magnitude))
        return false;
    if (SkipSpace(text, at) != text.size())
        return false;
    value = static_cast<uint32_t>(magnitude);
    return true;
}

bool ParseDouble(const std::string& text, double& value)
{
    // The classic locale: a dot is the decimal point whatever the user's settings.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double parsed = 0;
    in >> parsed;
    // An empty text, a text without a number and a number too large for a double all end here.
    if (in.fail() || !std::isfinite(parsed))
        return false;
    in >> std::ws;
    // Only the end of the text is tested, not the fail state: when the number was the last thing
    // in the text, the stream is already at its end and reading white space sets the fail bit. A
    // remainder as in 1,5 leaves the stream short of its end and is refused.
    if (!in.eof())
        return false;
    value = parsed;
    return true;
}

QWidget* CDataExchange::PrepareCtrl(uint32_t id)
{
    if (m_failed)
        return nullptr;
    // The id is noted before the lookup, so a later failure names this control even when the
    // dialog has none under the id, and not the one before it.
    m_lastId = id;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
}

void CDataExchange::Fail(const QString& message)
{
    // Only the first failure is reported; m_lastId cannot move after it, since PrepareCtrl stops
    // before setting it.
    if (m_failed)
        return;
    m_failed = true;
    if (m_pDlgWnd)
        m_pDlgWnd->RecordFailure(m_lastId, message);
    MessageBoxText(m_pDlgWnd, message, MB_OK | MB_ICONWARNING);
    QWidget* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_lastId) : nullptr;
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        // With the refused text selected, the user's next typing replaces it.
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
    }
}

void DDX_Text(CDataExchange& dx, uint32_t id, std::string& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (dx.m_bSaveAndValidate)
        value = dx.m_pDlgWnd->GetDlgItemText(id);
    else
        dx.m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange& dx, uint32_t id, CString& value)
{
    // The length is passed along with the pointer, so a zero byte inside the text does not end it.
    std::string bytes(value.GetString(), static_cast<size_t>(value.GetLength()));
    DDX_Text(dx, id, bytes);
    // After a failure the member is not assigned. When the control is missing, bytes still holds
    // the old value, and the assignment changes nothing.
    if (dx.m_bSaveAndValidate && !dx.Failed())
        value = CString(bytes.data(), static_cast<int>(bytes.size()));
}

void DDX_Text(CDataExchange& dx, uint32_t id, int32_t& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        dx.m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    int32_t parsed = 0;
    if (!ParseInt32(dx.m_pDlgWnd->GetDlgItemText(id), parsed))
        return dx.Fail(LoadResString(IDP_PARSE_INT));
    value = parsed;
}

void DDX_Text(CDataExchange& dx, uint32_t id, uint32_t& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        dx.m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    uint32_t parsed = 0;
    if (!ParseUInt32(dx.m_pDlgWnd->GetDlgItemText(id), parsed))
        return dx.Fail(LoadResString(IDP_PARSE_UINT));
    value = parsed;
}

void DDX_Text(CDataExchange& dx, uint32_t id, double& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        // Fifteen digits show 0.1 as 0.1 and not as 0.10000000000000001. A value that needs more
        // digits is saved as shown: 0.30000000000000004 becomes 0.3.
        out.precision(15);
        out << value;
        dx.m_pDlgWnd->SetDlgItemText(id, out.str());
        return;
    }
    double parsed = 0;
    if (!ParseDouble(dx.m_pDlgWnd->GetDlgItemText(id), parsed))
        return dx.Fail(LoadResString(IDP_PARSE_REAL));
    value = parsed;
}

void DDX_DateTimeText(CDataExchange& dx, uint32_t id, COleDateTime& value, const char* format)
{
    if (!dx.PrepareCtrl(id))
        return;
    if (!dx.m_bSaveAndValidate) {
        const CString text = value.m_dt == 0 ? CString() : value.Format(format);
        dx.m_pDlgWnd->SetDlgItemText(id, std::string(text.GetString(), static_cast<size_t>(text.GetLength())));
        return;
    }
    // Parsing into a local keeps value untouched when the text is refused, whatever the attempt
    // leaves in the object.
    COleDateTime parsed;
    if (!parsed.ParseDateTime(dx.m_pDlgWnd->GetDlgItemText(id).c_str()))
        return dx.Fail(LoadResString(IDP_PARSE_DATETIME));
    value = parsed;
}

void DDX_Check(CDataExchange& dx, uint32_t id, int& value)
{
    if (!dx.PrepareCtrl(id))
        return;
    // Loading checks the button for any value but 0, and saving gives only 0 or 1, so a 2 comes
    // back as 1.
    if (dx.m_bSaveAndValidate)
        value = dx.m_pDlgWnd->IsDlgButtonChecked(id);
    else
        dx.m_pDlgWnd->CheckDlgButton(id, value);
}

void DDX_Radio(CDataExchange& dx, uint32_t firstId, int& value)
{
    if (!dx.PrepareCtrl(firstId))
        return;
    // The value is a position in template order, not a control id: the third button of a group is
    // 2. An id that starts no group gives an empty list, which saves as -1.
    const QList<QAbstractButton*> group = dx.m_pDlgWnd->RadioGroup(firstId);
    if (dx.m_bSaveAndValidate) {
        value = -1;
        for (int i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked())
                value = i;
        }
        return;
    }
    for (int i = 0; i < group.size(); ++i)
        group[i]->setChecked(i == value);
    if (value < 0 || value >= group.size()) {
        // An exclusive group keeps one button checked; uncheck it through the group's rules.
        for (QAbstractButton* b : group) {
            if (b->group()) {
                b->group()->setExclusive(false);
                b->setChecked(false);
                b->group()->setExclusive(true);
            }
        }
    }
}

void DDX_CBIndex(CDataExchange& dx, uint32_t id, int& value)
{
    QWidget* w = dx.PrepareCtrl(id);
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!combo)
        return;
    // Loading an index the list does not have selects nothing, so the items must be in the list
    // before the exchange runs.
    if (dx.m_bSaveAndValidate)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, size_t maxBytes)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    if (value.size() > maxBytes)
        dx.Fail(FormatMessageText(IDP_PARSE_STRING_SIZE, Number(static_cast<int64_t>(maxBytes))));
}

void DDV_MaxChars(CDataExchange& dx, const CString& value, size_t maxBytes)
{
    DDV_MaxChars(dx, std::string(value.GetString(), static_cast<size_t>(value.GetLength())), maxBytes);
}

void DDV_NoControlChars(CDataExchange& dx, const std::string& value)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // The bytes are read as unsigned: as signed values, those from 0x80 up would be negative, fall
    // below 0x20 and refuse text beyond ASCII. A tab is refused too.
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F)
            return dx.Fail(LoadResString(IDP_PARSE_CONTROL_CHARS));
    }
}

void DDV_MinMaxInt(CDataExchange& dx, int32_t value, int32_t minimum, int32_t maximum)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // Both bounds are allowed values.
    if (value < minimum || value > maximum)
        dx.Fail(FormatMessageText(IDP_PARSE_INT_RANGE, Number(minimum), Number(maximum)));
}

void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t minimum, uint32_t maximum)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    if (value < minimum || value > maximum)
        dx.Fail(FormatMessageText(IDP_PARSE_INT_RANGE, Number(minimum), Number(maximum)));
}

void DDV_MinMaxDouble(CDataExchange& dx, double value, double minimum, double maximum)
{
    if (dx.Failed() || !dx.m_bSaveAndValidate)
        return;
    // NaN would pass both comparisons; values that come from ParseDouble cannot be NaN, as it
    // accepts finite numbers only.
    if (value < minimum || value > maximum)
        dx.Fail(FormatMessageText(IDP_PARSE_REAL_RANGE, QString::number(minimum), QString::number(maximum)));
}
