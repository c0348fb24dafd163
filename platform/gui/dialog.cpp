/*
 * A dialog is built from its template in the constructor: Build creates the controls in template
 * order and files them by id, and Connect routes their signals to SendCommand, which offers each
 * to OnCommand before the standard handling of OK and Cancel. OnInitDialog waits for Initialize,
 * because a virtual call from the constructor would not reach a derived class. Texts set by the
 * program are remembered with their bytes, so a text the user leaves alone is read back exactly.
 * OK saves through UpdateData and closes the dialog only when no exchange failed.
 */
#include "platform/gui/dialog.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <type_traits>

#include "platform/gui/ddx.h"
#include "platform/gui/guitext.h"
#include "platform/gui/listview.h"
#include "platform/gui/modal.h"

namespace
{

// The id in decimal serves as the Qt object name, by which FindControl finds controls in windows
// that are not a CDialog.
QString ObjectName(uint32_t id)
{
    return QString::number(id);
}

// A drop-down list that reports the closing of its list, as the notification CBN_CLOSEUP.
class CDropList : public QComboBox
{
public:
    explicit CDropList(QWidget* parent) : QComboBox(parent) {}
    std::function<void()> onCloseUp;
    void hidePopup() override
    {
        // Hiding the dialog hides the list too; only a list that was open closes up.
        const bool open = view() && view()->isVisible();
        QComboBox::hidePopup();
        // The callback runs after the base call, so its handler finds the list already hidden.
        if (open && onCloseUp)
            onCloseUp();
    }
};

// A check box or radio button of a template taller than one line: its text wraps inside its
// rectangle beside the indicator at the top, and a click anywhere on it counts.
template <class Base> class CWrappingButton : public Base
{
public:
    CWrappingButton(const QString& text, QWidget* parent) : Base(text, parent) {}

protected:
    // Chooses the style elements for the indicator and its spacing, so one paint routine serves
    // both kinds of button.
    static constexpr bool kRadio = std::is_same<Base, QRadioButton>::value;

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        // Inherited members need this-> throughout the class, because Base is a template parameter
        // and plain names are not looked up in it.
        this->initStyleOption(&option);
        QStyle* style = this->style();
        QStyleOptionButton indicator = option;
        indicator.rect = style->subElementRect(kRadio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                               &option, this);
        const int lineHeight = this->fontMetrics().height();
        // The style places the indicator for the full height of the button, so it is moved to the
        // middle of the first text line. A 13 pixel indicator in a 16 pixel line goes to 1; one
        // taller than the line stays at 0.
        indicator.rect.moveTop(std::max(0, (lineHeight - indicator.rect.height()) / 2));
        painter.drawPrimitive(kRadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, indicator);
        const int spacing = style->pixelMetric(
            kRadio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, &option, this);
        // QRect::right() is the last column inside the rectangle, hence the 1. An indicator 13
        // wide at 0 with a spacing of 6 puts the text at 19.
        const QRect text = this->rect().adjusted(indicator.rect.right() + 1 + spacing, 0, 0, 0);
        style->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
                            option.palette, this->isEnabled(), this->text(), QPalette::WindowText);
        if (this->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = painter.boundingRect(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, this->text());
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
    bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

// A multi-line edit shows line feeds; its text as the program keeps it ends lines with CR LF, as
// stored project texts do.
QString ShownLines(const std::string& bytes)
{
    QString shown = BytesToDisplay(bytes);
    // The pairs must go first: replacing single carriage returns before them would turn each CR LF
    // into two line feeds.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

std::string StoredLines(const QString& shown)
{
    QString text = shown;
    // The editor's plain text separates lines with line feeds only, so no carriage return is
    // doubled here.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return DisplayToBytes(text);
}

} // namespace

CDialog::CDialog(uint32_t templateId, QWidget* parent)
    : QDialog(parent ? parent : ModalParent()), m_templateId(templateId)
{
    setObjectName(QStringLiteral("dialog") + QString::number(templateId));
    // Dialog units of the dialog's font: a quarter of the average letter width, an eighth of
    // the line height.
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The sample has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. A sample of 390 pixels gives 15 and then 8, for an average of 7.5.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = fm.height();
    // A width of 0 would collapse all horizontal positions and sizes to nothing.
    if (m_baseX <= 0)
        m_baseX = 6;
    Build(Resources()->Dialog(templateId));
}

CDialog::~CDialog()
{
    // No notification may reach the dialog while its controls go.
    for (auto& [id, control] : m_controls) {
        // The child widgets are deleted by the base class after this class's members are gone, so
        // a late signal would run its handler on destroyed maps.
        QObject::disconnect(control, nullptr, this, nullptr);
        // onCloseUp is a plain function object and not a Qt connection, so the disconnect does not
        // reach it.
        if (auto* list = dynamic_cast<CDropList*>(control))
            list->onCloseUp = nullptr;
    }
}

int CDialog::DialogUnitsX(int units) const
{
    // Adding half the divisor rounds to the nearest pixel: 50 units at a base of 7 are 87.5 pixels
    // and give 88.
    return (units * m_baseX + 2) / 4;
}

int CDialog::DialogUnitsY(int units) const
{
    return (units * m_baseY + 4) / 8;
}

void CDialog::Build(const DialogRes* res)
{
    // Without a template the dialog stays empty, and the item functions find no control for any
    // id.
    if (!res)
        return;
    setWindowTitle(BytesToDisplay(res->caption));
    setFixedSize(DialogUnitsX(res->w), DialogUnitsY(res->h));
    // These three carry over from one control to the next, so the order of the template decides
    // radio groups and label buddies.
    QButtonGroup* group = nullptr;
    uint32_t groupFirst = 0;
    QWidget* pendingBuddyFor = nullptr;
    for (size_t i = 0; i < res->count; ++i) {
        const CtlRes& ctl = res->controls[i];
        const QString text = BytesToDisplay(ctl.text);
        QWidget* w = nullptr;
        switch (ctl.kind) {
        case CtlKind::Label: {
            auto* label = new QLabel(this);
            // Markup characters in a template text are shown as they are.
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setAlignment((ctl.style & CS_RIGHT    ? Qt::AlignRight
                                 : ctl.style & CS_CENTER ? Qt::AlignHCenter
                                                         : Qt::AlignLeft) |
                                Qt::AlignTop);
            // A height above 12 units means more than one line, the same bound that selects the
            // wrapping buttons below.
            label->setWordWrap(ctl.h > 12);
            w = label;
            break;
        }
        case CtlKind::Edit: {
            if (ctl.style & CS_MULTILINE) {
                auto* lines = new QPlainTextEdit(this);
                lines->setReadOnly((ctl.style & CS_READONLY) != 0);
                lines->setTabChangesFocus(true);
                w = lines;
                // The limit counts stored bytes, which the widget's own length limits do not, so
                // the handlers in Connect enforce it. A limit of 0 means none.
                if (ctl.limit)
                    m_limits[ctl.id] = ctl.limit;
                break;
            }
            auto* edit = new QLineEdit(this);
            if (ctl.style & CS_RIGHT)
                edit->setAlignment(Qt::AlignRight);
            if (ctl.style & CS_READONLY)
                edit->setReadOnly(true);
            if (ctl.style & CS_PASSWORD)
                edit->setEchoMode(QLineEdit::Password);
            // The validator restrains typing, not setText, and it accepts an empty text, which is
            // left for the exchange to refuse.
            if (ctl.style & CS_NUMBER)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            w = edit;
            if (ctl.limit)
                m_limits[ctl.id] = ctl.limit;
            break;
        }
        case CtlKind::PushButton:
        case CtlKind::DefPushButton: {
            auto* button = new QPushButton(text, this);
            // Buttons in a QDialog are auto-default unless told otherwise and would take Enter
            // when focused. With this off, Enter goes to the template's default button.
            button->setAutoDefault(false);
            if (ctl.kind == CtlKind::DefPushButton)
                button->setDefault(true);
            w = button;
            break;
        }
        case CtlKind::CheckBox:
            if (ctl.h > 12)
                w = new CWrappingButton<QCheckBox>(text, this);
            else
                w = new QCheckBox(text, this);
            break;
        case CtlKind::RadioButton: {
            QRadioButton* radio =
                ctl.h > 12 ? new CWrappingButton<QRadioButton>(text, this) : new QRadioButton(text, this);
            // Groups are filed under the id of their first button, the one DDX_Radio is given.
            // Radio buttons 1, 2 and 3 with CS_GROUP on 1 and 3 make a group 1 with two buttons
            // and a group 3 with one.
            if (!group || (ctl.style & CS_GROUP)) {
                group = new QButtonGroup(this);
                group->setExclusive(true);
                groupFirst = ctl.id;
            }
            group->addButton(radio);
            m_radioGroups[groupFirst].append(radio);
            w = radio;
            break;
        }
        case CtlKind::GroupBox: {
            auto* box = new QGroupBox(text, this);
            w = box;
            break;
        }
        case CtlKind::DropList:
            w = new CDropList(this);
            break;
        case CtlKind::ListView:
            w = new CListView(this);
            break;
        case CtlKind::Icon: {
            auto* icon = new QLabel(this);
            // For an icon the limit field selects the image to load and is no text limit. The
            // image keeps its proportions, so it may fill only part of the rectangle.
            icon->setPixmap(LoadIconPixmap(ctl.limit).scaled(DialogUnitsX(ctl.w), DialogUnitsY(ctl.h),
                                                             Qt::KeepAspectRatio, Qt::SmoothTransformation));
            w = icon;
            break;
        }
        case CtlKind::Line: {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            w = line;
            break;
        }
        case CtlKind::Progress: {
            auto* bar = new QProgressBar(this);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            w = bar;
            break;
        }
        }
        if (!w)
            continue;
        // A radio group ends at the next control that starts a group of its own.
        if (ctl.kind != CtlKind::RadioButton && (ctl.style & CS_GROUP))
            group = nullptr;
        // Controls with IDC_STATIC share that id, so they are not filed and GetDlgItem cannot
        // reach them.
        if (ctl.id != IDC_STATIC) {
            w->setObjectName(ObjectName(ctl.id));
            m_controls[ctl.id] = w;
        }
        // A drop-down list's template height is that of its open list; closed it is one line.
        int height = DialogUnitsY(ctl.h);
        if (ctl.kind == CtlKind::DropList)
            height = w->sizeHint().height();
        else if (ctl.kind == CtlKind::Edit && !(ctl.style & CS_MULTILINE))
            height = std::max(height, w->sizeHint().height());
        w->setGeometry(DialogUnitsX(ctl.x), DialogUnitsY(ctl.y), DialogUnitsX(ctl.w), height);
        if (ctl.style & CS_DISABLED)
            w->setEnabled(false);
        if (ctl.style & CS_HIDDEN)
            w->setVisible(false);
        // A label's mnemonic moves the focus to the control that follows it.
        if (pendingBuddyFor && w->focusPolicy() != Qt::NoFocus) {
            // The cast holds because only labels are ever left pending. Controls that take no
            // focus are passed over until one that does.
            static_cast<QLabel*>(pendingBuddyFor)->setBuddy(w);
            pendingBuddyFor = nullptr;
        }
        if (ctl.kind == CtlKind::Label && text.contains(QLatin1Char('&')))
            pendingBuddyFor = w;
        // Connecting comes last, so setting up the control sends no command.
        Connect(w, ctl);
    }
}

void CDialog::Connect(QWidget* control, const CtlRes& ctl)
{
    // The handlers outlive this call, so they capture a copy of the id and not the reference to
    // ctl.
    const uint32_t id = ctl.id;
    // The clicked signal comes from a click and not from setChecked, so loading values into the
    // dialog sends no command.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        connect(button, &QAbstractButton::clicked, this, [this, id]() { SendCommand(id, BN_CLICKED); });
    } else if (auto* combo = dynamic_cast<CDropList*>(control)) {
        // The activated signal reports the user's choice only; an index set by DDX_CBIndex stays
        // silent.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                [this, id](int) { SendCommand(id, CBN_SELCHANGE); });
        combo->onCloseUp = [this, id]() { SendCommand(id, CBN_CLOSEUP); };
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(control)) {
        // Unlike the line edit's signal below, textChanged also fires when the program sets the
        // text, so code that does so has to block signals.
        connect(lines, &QPlainTextEdit::textChanged, this, [this, id, lines]() {
            auto it = m_limits.find(id);
            if (it != m_limits.end()) {
                // The size is taken in the stored form, where a line end counts as two bytes.
                const std::string bytes = StoredLines(lines->toPlainText());
                if (bytes.size() > it->second) {
                    size_t cut = CutPointAtMost(bytes.data(), bytes.size(), it->second);
                    // With a cut at 5 in abcd, CR, LF, ef, the last byte kept would be the CR;
                    // stepping back to 4 leaves abcd.
                    if (cut > 0 && bytes[cut - 1] == '\r') // never half a line end
                        --cut;
                    // setPlainText puts the cursor at the start, so its position is saved here and
                    // restored below, held within the shortened text. The blocker keeps the
                    // replacement from calling this handler again.
                    const int cursor = lines->textCursor().position();
                    const QSignalBlocker quiet(lines);
                    lines->setPlainText(ShownLines(bytes.substr(0, cut)));
                    QTextCursor at = lines->textCursor();
                    at.setPosition(std::min(cursor, static_cast<int>(lines->toPlainText().size())));
                    lines->setTextCursor(at);
                }
            }
            // Sent after the trimming, so a handler that reads the text gets the shortened one.
            SendCommand(id, EN_CHANGE);
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // textEdited does not fire for setText, so the replacement below needs no signal blocker.
        connect(edit, &QLineEdit::textEdited, this, [this, id, edit](const QString& text) {
            auto it = m_limits.find(id);
            if (it != m_limits.end()) {
                const std::string bytes = DisplayToBytes(text);
                if (bytes.size() > it->second) {
                    const size_t cut = CutPointAtMost(bytes.data(), bytes.size(), it->second);
                    const int cursor = edit->cursorPosition();
                    edit->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(cut)));
                    edit->setCursorPosition(std::min(cursor, static_cast<int>(edit->text().size())));
                }
            }
            SendCommand(id, EN_CHANGE);
        });
    }
}

void CDialog::Initialize()
{
    if (m_initialized)
        return;
    // Set before the call, so a nested Initialize does nothing. A dialog shown a second time keeps
    // the state of its controls, because the values are not loaded again.
    m_initialized = true;
    OnInitDialog();
}

int CDialog::DoModal()
{
    Initialize();
    return RunModal(this);
}

void CDialog::Create()
{
    Initialize();
    show();
}

void CDialog::CreateHidden()
{
    Initialize();
}

bool CDialog::OnInitDialog()
{
    // An override that fills drop-down lists must do so before it calls this, or the indexes
    // loaded here find no items and select nothing.
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange&)
{
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    // The record describes the latest exchange only. Values stored before a failing control stay
    // stored: a false result does not mean that the members are unchanged.
    m_failedId = 0;
    m_failedMessage.clear();
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void CDialog::RecordFailure(uint32_t id, const QString& message)
{
    // CDataExchange::Fail calls this before it shows the message, and the record stays until the
    // next UpdateData.
    m_failedId = id;
    m_failedMessage = message;
}

QWidget* CDialog::GetDlgItem(uint32_t id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CDialog::SetDlgItemText(uint32_t id, const std::string& bytes)
{
    QWidget* w = GetDlgItem(id);
    const QString shown = BytesToDisplay(bytes);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(shown);
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) {
        // Blocked signals mean that a text set by the program sends no EN_CHANGE and is not cut to
        // the limit.
        const QSignalBlocker quiet(lines);
        lines->setPlainText(ShownLines(bytes));
        // What the editor reports is kept, not what it was given, because GetDlgItemText compares
        // with the editor's own text.
        m_texts[id] = ShownText{lines->toPlainText(), bytes};
        return;
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(shown);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(shown);
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        box->setTitle(shown);
    } else {
        return;
    }
    m_texts[id] = ShownText{shown, bytes};
}

std::string CDialog::GetDlgItemText(uint32_t id) const
{
    QWidget* w = GetDlgItem(id);
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        text = button->text();
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        text = combo->currentText();
    auto* lines = qobject_cast<QPlainTextEdit*>(w);
    if (lines)
        text = lines->toPlainText();
    auto it = m_texts.find(id);
    // While the control still shows the text that was set, the original bytes are returned, so a
    // pass through the display form cannot alter them. A stored text with bare line feeds, for
    // example, gains carriage returns only once the user has changed it.
    if (it != m_texts.end() && it->second.shown == text)
        return it->second.bytes;
    return lines ? StoredLines(text) : DisplayToBytes(text);
}

void CDialog::SetLimitText(uint32_t id, size_t bytes)
{
    // A new limit does not touch the text already there; it applies from the next edit on.
    if (bytes)
        m_limits[id] = bytes;
    else
        m_limits.erase(id);
}

void CDialog::CheckDlgButton(uint32_t id, int check)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
        button->setChecked(check != 0);
}

int CDialog::IsDlgButtonChecked(uint32_t id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    // A missing control, or one that is no button, counts as unchecked.
    return button && button->isChecked() ? 1 : 0;
}

void CDialog::EnableItem(uint32_t id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void CDialog::ShowItem(uint32_t id, bool show)
{
    if (QWidget* w = GetDlgItem(id))
        w->setVisible(show);
}

QList<QAbstractButton*> CDialog::RadioGroup(uint32_t firstId) const
{
    auto it = m_radioGroups.find(firstId);
    return it == m_radioGroups.end() ? QList<QAbstractButton*>() : it->second;
}

void CDialog::SendCommand(uint32_t id, int code)
{
    // An override that returns true ends the handling here, so one that does so for IDOK keeps the
    // dialog from saving and closing.
    if (OnCommand(id, code))
        return;
    if (code != BN_CLICKED)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

bool CDialog::OnCommand(uint32_t, int)
{
    return false;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // Nothing is exchanged on this path, so the member values stay as they were.
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    QDialog::done(result);
}

QWidget* FindControl(QWidget* window, uint32_t id)
{
    if (!window)
        return nullptr;
    // When the dialog's own map has no such id, the search by name below still covers the nested
    // children of the window.
    if (auto* dialog = dynamic_cast<CDialog*>(window))
        if (QWidget* w = dialog->GetDlgItem(id))
            return w;
    return window->findChild<QWidget*>(ObjectName(id));
}
