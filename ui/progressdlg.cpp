/*
 * Runs a progress window beside a long operation that keeps the user interface thread busy.
 * CreateDocProgress wraps a CProgressDlg in the document's CDocProgress interface, and
 * CProgressDlg in turn owns the CProgressWindow on screen. Range, step, position and the cancel
 * flag live in CProgressDlg, so range and step can be set before or after Create. The caller then
 * alternates StepIt and CheckCancel; both pump messages, and that pumping lets the delay timer
 * fire and a Cancel click reach m_cancel.
 */
#include "ui/progressdlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include "platform/gui/dialog.h"
#include "platform/gui/guitext.h"
#include "platform/message.h"
#include "ui/resources.h"

// The window of template 108. OK does nothing (the window never closes itself); Cancel only
// raises the flag.
class CProgressWindow : public CDialog
{
public:
    explicit CProgressWindow(CProgressDlg* owner) : CDialog(IDD_PROGRESS, nullptr), m_dlg(owner) {}

    // Takes range and visibility from m_dlg, so a SetRange made before the window existed still
    // counts.
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_PROGRESS_CAPTION,
                       std::string(m_dlg->m_caption.GetString(), static_cast<size_t>(m_dlg->m_caption.GetLength())));
        if (auto* bar = Item<QProgressBar>(IDC_PROGRESS_BAR)) {
            bar->setRange(m_dlg->m_lower, m_dlg->m_upper);
            bar->setValue(m_dlg->m_lower);
        }
        ShowItem(IDC_PROGRESS_BAR, m_dlg->m_showBar);
        ShowItem(IDC_PROGRESS_PERCENT, m_dlg->m_showPercent);
        return true;
    }

    QProgressBar* Bar() const { return Item<QProgressBar>(IDC_PROGRESS_BAR); }
    QLabel* Percent() const { return Item<QLabel>(IDC_PROGRESS_PERCENT); }
    QTimer* ShowTimer() const { return m_showTimer; }
    void SetShowTimer(QTimer* timer) { m_showTimer = timer; }

protected:
    void OnOK() override {}
    void OnCancel() override { m_dlg->m_cancel = true; }

private:
    CProgressDlg* m_dlg;
    QTimer* m_showTimer = nullptr;
};

QString ProgressPercentText(int lower, int upper, int position)
{
    // Widened to long long because the difference of two ints, and a hundred times it, can
    // overflow int.
    const long long range = static_cast<long long>(upper) - lower;
    const long long done = static_cast<long long>(position) - lower;
    if (range <= 0 || done < 0)
        return QString();
    // With 0..50, position 50 gives 100 and shows "100%"; position 60 gives 120 and shows "20%".
    const long long p = done * 100 / range;
    return QString::number(p == 100 ? p : p % 100) + QLatin1Char('%');
}

CProgressDlg::CProgressDlg(const CString& caption, bool showBar, bool showPercent, int delayMs)
    : m_caption(caption), m_showBar(showBar), m_showPercent(showPercent), m_delayMs(delayMs)
{
}

CDialog* CProgressDlg::Window() const
{
    return m_window.get();
}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

bool CProgressDlg::Create(QWidget* owner)
{
    m_owner = owner ? owner->window() : nullptr;
    // Only an owner that was enabled is disabled and remembered, so DestroyWindow does not enable
    // one that was already disabled before Create.
    if (m_owner && m_owner->isEnabled()) {
        m_owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    // A window of its own that stays above its owner: a child window would be disabled with it.
    m_window = std::make_unique<CProgressWindow>(this);
    if (!m_window) {
        if (m_ownerDisabled && m_owner)
            m_owner->setEnabled(true);
        m_ownerDisabled = false;
        return false;
    }
    m_window->setWindowModality(Qt::NonModal);
    m_window->CreateHidden();
    if (m_owner && m_owner->windowHandle()) {
        // winId() forces the native window into being; until then windowHandle() can be null and
        // no transient parent could be set.
        m_window->winId();
        if (QWindow* handle = m_window->windowHandle())
            handle->setTransientParent(m_owner->windowHandle());
    }
    m_position = m_lower;
    if (m_delayMs <= 0) {
        Show();
    } else {
        // The timer is the window's child and the window is the connection's context, so
        // destroying the window early also cancels the pending Show().
        auto* timer = new QTimer(m_window.get());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, m_window.get(), [this]() { Show(); });
        timer->start(m_delayMs);
        m_window->SetShowTimer(timer);
    }
    return true;
}

void CProgressDlg::Show()
{
    if (!m_window)
        return;
    if (QTimer* timer = m_window->ShowTimer())
        timer->stop();
    m_window->show();
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_position = lower;
    if (m_window)
        if (QProgressBar* bar = m_window->Bar()) {
            bar->setRange(lower, upper);
            bar->setValue(lower);
        }
}

void CProgressDlg::SetStep(int step)
{
    m_step = step;
}

void CProgressDlg::HandlePendingMessages()
{
    // Everything waiting is handled, as the message loop would, but no idle processing runs.
    CModalLoopScope scope;
    PumpMessages();
}

void CProgressDlg::StepIt()
{
    HandlePendingMessages();
    // m_position itself never wraps. With the default range 0..100 and step 10, the eleventh step
    // makes it 110, so the bar shows 10 and the text "10%".
    m_position += m_step;
    if (!m_window)
        return;
    if (QProgressBar* bar = m_window->Bar()) {
        // The bar starts again from the beginning once it passes its end.
        int shown = m_position;
        const long long range = static_cast<long long>(m_upper) - m_lower;
        if (range > 0 && shown > m_upper)
            shown = static_cast<int>(m_lower + (static_cast<long long>(shown) - m_lower) % range);
        bar->setValue(shown);
    }
    const QString text = ProgressPercentText(m_lower, m_upper, m_position);
    if (QLabel* percent = m_window->Percent())
        if (!text.isEmpty() && percent->text() != text)
            percent->setText(text);
}

bool CProgressDlg::CheckCancel()
{
    HandlePendingMessages();
    // Read after pumping, so a click still waiting in the queue counts now; clearing it makes
    // several presses one answer.
    const bool cancel = m_cancel;
    m_cancel = false;
    return cancel;
}

void CProgressDlg::DestroyWindow()
{
    // The owner is enabled before the window goes, otherwise the window system could hand
    // activation to some other window. Clearing the flag and the pointer makes a second call, such
    // as the destructor's, do nothing.
    if (m_ownerDisabled && m_owner)
        m_owner->setEnabled(true);
    m_ownerDisabled = false;
    m_window.reset();
}

namespace
{

class CDocProgressWindow : public CDocProgress
{
public:
    CDocProgressWindow(const CString& caption, bool showBar, bool showPercent, int delayMs)
        : m_dlg(caption, showBar, showPercent, delayMs)
    {
    }
    bool Create(QWidget* owner) { return m_dlg.Create(owner); }
    void SetRange(int lower, int upper) override { m_dlg.SetRange(lower, upper); }
    void SetStep(int step) override { m_dlg.SetStep(step); }
    void StepIt() override { m_dlg.StepIt(); }
    bool CheckCancel() override { return m_dlg.CheckCancel(); }

private:
    CProgressDlg m_dlg;
};

} // namespace

std::unique_ptr<CDocProgress> CreateDocProgress(QWidget* owner, const CString& caption, bool showBar, bool showPercent,
                                                int delayMs)
{
    auto progress = std::make_unique<CDocProgressWindow>(caption, showBar, showPercent, delayMs);
    if (!progress->Create(owner))
        return nullptr;
    return progress;
}
