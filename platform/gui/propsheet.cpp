/*
 * Shows dialog pages one at a time, chosen by tabs or, in wizard mode, by Back and Next. Tab
 * clicks and wizard moves meet in SetActivePage, where the current page can refuse to be left
 * before Activate switches. The five buttons all lead to PressButton, which decides whether the
 * sheet closes. Add pages before DoModal or Create, since these activate the first page when none
 * is active yet.
 */
#include "platform/gui/propsheet.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/gui/modal.h"

CPropertyPage::CPropertyPage(uint32_t templateId) : CDialog(templateId, nullptr)
{
    // Makes the page a plain child widget, so that it appears inside the sheet's stack and not as
    // a window of its own.
    setWindowFlags(Qt::Widget);
}

bool CPropertyPage::OnSetActive()
{
    // The controls are created on the first visit only; later visits call UpdateData(false), the
    // counterpart of the UpdateData(true) made on leaving. A page that is not visited is thus
    // never created by this default.
    if (!IsInitialized()) {
        Create();
        return true;
    }
    UpdateData(false);
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    event->ignore(); // goes on to the sheet
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent ? parent : ModalParent())
{
    setObjectName(QStringLiteral("sheet"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // Ties the sheet to the layout's size hint: the user cannot resize it, and it follows when
    // buttons or pages change that hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);
    m_stack->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_tabs);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
    auto* buttons = new QDialogButtonBox(this);
    m_back = buttons->addButton(QStringLiteral("< &Back"), QDialogButtonBox::ActionRole);
    m_next = buttons->addButton(QStringLiteral("&Next >"), QDialogButtonBox::ActionRole);
    m_finish = buttons->addButton(QStringLiteral("Finish"), QDialogButtonBox::ActionRole);
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_back->setObjectName(QString::number(ID_WIZBACK));
    m_next->setObjectName(QString::number(ID_WIZNEXT));
    m_finish->setObjectName(QString::number(ID_WIZFINISH));
    for (QPushButton* b : {m_back, m_next, m_finish}) {
        b->setAutoDefault(false);
        b->hide();
    }
    m_ok->setDefault(true);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->hide();
    m_rule = rule;
    layout->addSpacing(8);
    layout->addWidget(rule);
    layout->addWidget(buttons);
    // The button box's own accepted and rejected signals stay unconnected. Closing goes through
    // PressButton, so a page can still refuse an OK.
    connect(m_ok, &QPushButton::clicked, this, [this]() { PressButton(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this]() { PressButton(IDCANCEL); });
    connect(m_back, &QPushButton::clicked, this, [this]() { PressButton(ID_WIZBACK); });
    connect(m_next, &QPushButton::clicked, this, [this]() { PressButton(ID_WIZNEXT); });
    connect(m_finish, &QPushButton::clicked, this, [this]() { PressButton(ID_WIZFINISH); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CPropertySheet::~CPropertySheet()
{
    // Adding a page to the stack made it a child of the stack, which would delete it along with
    // the sheet. Detaching it here leaves its lifetime to its owner, and clearing m_sheet keeps it
    // from pointing to a destroyed sheet.
    for (CPropertyPage* page : m_pages) {
        if (!page)
            continue;
        page->hide();
        page->setParent(nullptr);
        page->m_sheet = nullptr;
    }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->m_sheet = this;
    m_pages.append(page);
    m_stack->addWidget(page);
    // The first tab added to a QTabBar becomes current and emits currentChanged. Unblocked, that
    // would activate the page through OnTabChanged while the sheet is still being put together.
    const QSignalBlocker quiet(m_tabs);
    m_tabs->addTab(page->Caption());
}

void CPropertySheet::Activate(int index)
{
    // For an index out of range value() yields a null entry, so activating page 0 of an empty
    // sheet does nothing and m_active keeps its value.
    CPropertyPage* page = m_pages.value(index).data();
    if (!page)
        return;
    m_active = index;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_stack->setCurrentWidget(page);
    if (m_wizard)
        setWindowTitle(page->Caption());
    // Marks the page for OK and Cancel, which skip pages that were not shown. The mark is set
    // before OnSetActive, and its result is not used.
    page->m_shown = true;
    page->OnSetActive();
}

void CPropertySheet::SetWizardMode()
{
    m_wizard = true;
    m_tabs->hide();
    m_stack->setFrameShape(QFrame::NoFrame);
    m_rule->show();
    m_ok->hide();
    m_back->show();
    // Flags given before wizard mode were only stored, so they are applied to the buttons now.
    SetWizardButtons(m_wizardButtons);
}

void CPropertySheet::SetWizardButtons(int flags)
{
    m_wizardButtons = flags;
    if (!m_wizard)
        return;
    const bool finish = (flags & PSWIZB_FINISH) != 0;
    m_back->setEnabled((flags & PSWIZB_BACK) != 0);
    // Next and Finish share one place. With PSWIZB_BACK | PSWIZB_FINISH, Back is enabled, Next is
    // hidden, and Finish is visible and answers Enter.
    m_next->setVisible(!finish);
    m_next->setEnabled((flags & PSWIZB_NEXT) != 0);
    m_finish->setVisible(finish);
    (finish ? m_finish : m_next)->setDefault(true);
}

int CPropertySheet::PageIndexOf(int templateId) const
{
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] && static_cast<int>(m_pages[i]->TemplateId()) == templateId)
            return i;
    return -1;
}

void CPropertySheet::WizardMove(int step)
{
    CPropertyPage* current = GetActivePage();
    if (!current)
        return;
    const int answer = step < 0 ? current->OnWizardBack() : current->OnWizardNext();
    if (answer == -1 || current != GetActivePage()) // stays, or the page moved the sheet itself
        return;
    // An answer of 0 means the neighbouring page, any other a template id. On page 2, a step of 1
    // with answer 0 gives 3; an id that no page has gives -1, and the sheet stays, as it does when
    // stepping past either end.
    const int target = answer == 0 ? m_active + step : PageIndexOf(answer);
    if (target >= 0 && target < m_pages.size())
        SetActivePage(target);
}

bool CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    // Choosing the active page again succeeds without OnKillActive, so it does not check or store
    // the page's input.
    if (index == m_active)
        return true;
    if (CPropertyPage* current = GetActivePage()) {
        if (!current->OnKillActive()) {
            // After a click the tab bar already shows the new tab, so it is set back to the page
            // that refused. The blocker keeps this from calling OnTabChanged again.
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(m_active);
            return false;
        }
    }
    Activate(index);
    return true;
}

void CPropertySheet::OnTabChanged(int index)
{
    SetActivePage(index);
}

int CPropertySheet::DoModal()
{
    if (m_active < 0)
        Activate(0);
    return RunModal(this);
}

void CPropertySheet::Create()
{
    if (m_active < 0)
        Activate(0);
    show();
}

void CPropertySheet::PressButton(int id)
{
    if (m_wizard && id != IDCANCEL) {
        // The flags are tested here as well as in the buttons' enabled state, and Next is ignored
        // while Finish stands in its place. In wizard mode IDOK has no effect.
        if (id == ID_WIZBACK && (m_wizardButtons & PSWIZB_BACK))
            WizardMove(-1);
        else if (id == ID_WIZNEXT && (m_wizardButtons & PSWIZB_NEXT) && !(m_wizardButtons & PSWIZB_FINISH))
            WizardMove(1);
        else if (id == ID_WIZFINISH && (m_wizardButtons & PSWIZB_FINISH)) {
            CPropertyPage* current = GetActivePage();
            if (current && !current->OnWizardFinish())
                return;
            // The qualified call goes straight to QDialog, and the id becomes the result of
            // DoModal.
            QDialog::done(ID_WIZFINISH);
        }
        return;
    }
    if (id == IDOK) {
        CPropertyPage* current = GetActivePage();
        // Only the active page is asked here, because the others passed OnKillActive when they
        // were left. A refusal comes before any OnOK, so no page has acted yet.
        if (current && !current->OnKillActive())
            return;
        for (CPropertyPage* page : m_pages) {
            if (page && page->m_shown)
                page->OnOK();
        }
        QDialog::done(IDOK);
    } else if (id == IDCANCEL) {
        // Cancelling does not call OnKillActive, so input that a page would refuse cannot keep the
        // sheet open.
        for (CPropertyPage* page : m_pages) {
            if (page && page->m_shown)
                page->OnCancel();
        }
        QDialog::done(IDCANCEL);
    }
}

// Returns a button even while it is hidden, such as Finish outside wizard mode; an unknown id
// gives null. The sheet keeps ownership.
QPushButton* CPropertySheet::Button(int id) const
{
    switch (id) {
    case IDOK:
        return m_ok;
    case IDCANCEL:
        return m_cancel;
    case ID_WIZBACK:
        return m_back;
    case ID_WIZNEXT:
        return m_next;
    case ID_WIZFINISH:
        return m_finish;
    default:
        return nullptr;
    }
}
