/*
 * Decides how a message reaches the user. With somebody present it is a message box that waits for
 * an answer; when IsUnattended finds nobody there, the text goes to CTimedMessageDlg, which closes
 * by its own timer and so doesn't hold up an automatic run. ShowRunMessage also puts together a
 * run's final text from the document's counts or first response and leaves it in the application
 * object as the last result. The timed message and the status texts need the main window and do
 * nothing without it.
 */
#include "ui/messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <string>

#include "platform/gui/guitext.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/app.h"
#include "ui/mainframe.h"
#include "ui/resources.h"

const char QUARN_VERSION[] = "1.29.1981";

namespace
{

CString Decimal(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return CString(text);
}

// The string must contain nothing but "%s" places, three at most. Places beyond the given
// arguments are filled with empty text.
CString Fill(UINT id, const char* a1, const char* a2 = "", const char* a3 = "")
{
    CString out;
    out.Format(QuarnString(id), a1, a2, a3);
    return out;
}

// The main window the messages belong to: created and not destroyed.
CMainFrame* MainWindow()
{
    return CMainFrame::Get();
}

} // namespace

bool IsUnattended(bool forRunMessage)
{
    CQuarnApp* app = QuarnApp();
    if (app && app->m_cmdInfo.m_exitWhenDone)
        return true;
    if (g_pQuarnDoc && (g_pQuarnDoc->m_restartWhenDone || g_pQuarnDoc->m_settings.GetFlag(PS_EXIT_WHEN_DONE)))
        return true;
    return forRunMessage && app && app->m_nCmdShow == SW_HIDE;
}

void ShowInfoMessage(const CString& text)
{
    if (IsUnattended(false)) {
        ShowTimedMessage(text, 5);
        return;
    }
    AfxMessageBox(BytesToDisplay(text.GetString()), MB_OK | MB_ICONINFORMATION);
}

// Only the first call gets through while m_runMessageShown is clear; later ones return without
// touching the stored result. The text is extended either by the counts or, when they aren't
// wanted, by the first response.
void ShowRunMessage(const CString& text, bool appendCounts, bool forceBox, int error)
{
    CQuarnApp* app = QuarnApp();
    if (app) {
        if (app->m_runMessageShown)
            return;
        app->m_runMessageShown = 1;
    }
    CString message = text;
    CQuarnDoc* doc = g_pQuarnDoc;
    if (appendCounts) {
        if (doc && doc->m_requestCount != 0) {
            CString counts;
            counts.Format(QuarnString(IDS_COUNTS), Decimal(doc->m_requestCount).GetString(),
                          Decimal(doc->m_successCount).GetString(), Decimal(doc->m_newFileCount).GetString());
            message += counts;
        } else {
            message += QuarnString(IDS_NO_FILES_READ);
        }
    } else if (doc && doc->m_requestCount != 0 && !doc->m_firstResponseText.IsEmpty()) {
        // 304 is HTTP's "Not Modified": the server had nothing newer, so a fixed text takes the
        // place of the response.
        if (doc->m_firstResponseStatus == 304) {
            message += QuarnString(IDS_NO_NEWER_VERSIONS);
        } else {
            CBuf address(doc->m_firstResponseAddr);
            message += Fill(IDS_FIRST_RESPONSE, address.GetText());
            CBuf response(doc->m_firstResponseText);
            message.Append(response.GetData(), response.GetLength());
        }
    }
    if (app) {
        // Stored before anything is shown, because the box and the timed window both wait until
        // they are closed, and below there are cases where neither appears.
        app->m_lastRunResult = message;
        app->m_lastRunError = error;
    }
    if (!forceBox && IsUnattended(true)) {
        ShowTimedMessage(message, 5);
        return;
    }
    // forceBox only skips the unattended test. With the window minimized or in the tray there is
    // still no box, and the stored result is the only trace of the message.
    CMainFrame* frame = MainWindow();
    if (frame && !frame->isMinimized() && !frame->IsHiddenToTray())
        AfxMessageBox(BytesToDisplay(message.GetString()), MB_OK | MB_ICONINFORMATION);
}

// Returns at once when the window isn't in front; otherwise it waits until the dialog has ended.
void ShowTimedMessage(const CString& text, int seconds)
{
    CMainFrame* frame = MainWindow();
    if (!frame || !frame->isVisible() || frame->isMinimized() || QApplication::activeWindow() != frame)
        return;
    CTimedMessageDlg dialog(text, seconds, frame);
    dialog.DoModal();
}

void SetStatusText(const CString& text)
{
    if (CMainFrame* frame = MainWindow())
        frame->SetStatusText(text);
}

// The format must have exactly one place for an int, such as "%d".
void SetStatusTextF(const char* format, int value)
{
    CString text;
    text.Format(format, value);
    SetStatusText(text);
}

CString GetVersionString()
{
    return Fill(IDS_VERSION, QUARN_VERSION);
}

// A text 1000 wide and 16 high becomes 460 wide and 16 * (1000 / 460 + 1) = 48 high. This is an
// estimate, which OnInitDialog raises if the wrapped label needs more.
QSize TimedMessageTextArea(QSize measured)
{
    int w = measured.width();
    int h = measured.height();
    if (w > 460) {
        h = h * (w / 460 + 1);
        w = 460;
    }
    return QSize(w, h);
}

CTimedMessageDlg::CTimedMessageDlg(const CString& text, int seconds, QWidget* parent)
    : CDialog(IDD_TIMED_MESSAGE, parent), m_text(text), m_seconds(seconds)
{
}

bool CTimedMessageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TIMED_TEXT, std::string(m_text.GetString(), static_cast<size_t>(m_text.GetLength())));
    auto* label = Item<QLabel>(IDC_TIMED_TEXT);
    // The upper limit keeps the product within an int: 2000000 seconds make 2000000000
    // milliseconds, just under the largest value of 2147483647.
    if (m_seconds > 0 && m_seconds <= 2000000) {
        m_interval = m_seconds * 1000;
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this]() {
            m_timer->stop();
            EndDialog(0);
        });
        m_timer->start(m_interval);
    } else {
        // Ending goes through a zero timer, so the dialog closes from the event loop, after its
        // initialization is finished.
        QTimer::singleShot(0, this, [this]() { EndDialog(0); });
    }
    if (!label)
        return true;
    // The text's extent in the window's font; a wrapped text takes as many lines as it needs.
    const QFontMetrics fm(label->font());
    QSize area = TimedMessageTextArea(fm.size(0, label->text()));
    label->setWordWrap(true);
    area.setHeight(std::max(area.height(), label->heightForWidth(area.width())));
    label->setGeometry(60, 20, area.width(), area.height());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (QWidget* icon = GetDlgItem(IDC_TIMED_ICON))
        icon->setGeometry(16, 20, 32, 32);
    // The extra width is the 60 pixels left of the text, where the icon stands, and 20 to its
    // right; the extra height is 20 above and 40 below. Both go with the label's position set
    // above.
    setFixedSize(area.width() + 80, area.height() + 60);
    return true;
}
