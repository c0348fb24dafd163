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
    setWindowFlags(Qt::Widget);
}

bool CPropertyPage::OnSetActive()
{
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
    m_ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_ok->setDefault(true);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this]() { PressButton(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this]() { PressButton(IDCANCEL); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CPropertySheet::~CPropertySheet()
{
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
    const QSignalBlocker quiet(m_tabs);
    m_tabs->addTab(page->Caption());
}

void CPropertySheet::Activate(int index)
{
    CPropertyPage* page = m_pages.value(index).data();
    if (!page)
        return;
    m_active = index;
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    m_stack->setCurrentWidget(page);
    page->m_shown = true;
    page->OnSetActive();
}

bool CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return false;
    if (index == m_active)
        return true;
    if (CPropertyPage* current = GetActivePage()) {
        if (!current->OnKillActive()) {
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
    if (id == IDOK) {
        CPropertyPage* current = GetActivePage();
        if (current && !current->OnKillActive())
            return;
        for (CPropertyPage* page : m_pages) {
            if (page && page->m_shown)
                page->OnOK();
        }
        QDialog::done(IDOK);
    } else if (id == IDCANCEL) {
        for (CPropertyPage* page : m_pages) {
            if (page && page->m_shown)
                page->OnCancel();
        }
        QDialog::done(IDCANCEL);
    }
}

QPushButton* CPropertySheet::Button(int id) const
{
    return id == IDOK ? m_ok : id == IDCANCEL ? m_cancel : nullptr;
}
