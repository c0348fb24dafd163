// Property sheets: pages built from dialog templates under tabs, with OK and Cancel. A page's
// values are written to its controls when it is shown (OnSetActive; the first time through
// OnInitDialog) and read back when it is left or OK is pressed (OnKillActive), which may veto:
// the sheet then stays on that page. Pages never shown keep their values untouched.
#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <cstdint>

#include "platform/gui/dialog.h"

class CPropertySheet;
class QPushButton;
class QStackedWidget;
class QTabBar;

class CPropertyPage : public CDialog
{
public:
    explicit CPropertyPage(uint32_t templateId);

    // The tab's title: the template's caption.
    QString Caption() const { return windowTitle(); }
    CPropertySheet* GetSheet() const { return m_sheet; }

    // The page becomes the active one; false keeps the sheet where it was.
    virtual bool OnSetActive();
    // The page is about to be left (another tab, or OK); false keeps it active.
    virtual bool OnKillActive();
    // After OK: every page that was shown; after Cancel likewise.
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // Enter and Escape belong to the sheet.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    bool m_shown = false;
};

class CPropertySheet : public QDialog
{
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);
    // The pages are handed back to their owners, never deleted with the sheet.
    ~CPropertySheet() override;

    // Pages are not owned; add them before DoModal.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return m_pages.size(); }
    CPropertyPage* GetPage(int index) const { return m_pages.value(index).data(); }
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return m_pages.value(m_active).data(); }

    // Activates the first page, then runs the sheet modally: IDOK or IDCANCEL.
    int DoModal();
    // Modeless, for tests and pictures: the first page activated and the sheet shown.
    void Create();
    // Leaves the active page (which may refuse: false) and shows the page at index.
    bool SetActivePage(int index);
    // As the user's click on OK or Cancel.
    void PressButton(int id);
    QPushButton* Button(int id) const;

protected:
    void accept() override { PressButton(IDOK); }
    void reject() override { PressButton(IDCANCEL); }

private:
    void Activate(int index);
    void OnTabChanged(int index);

    QList<QPointer<CPropertyPage>> m_pages; // pages may go before the sheet (members of a subclass)
    int m_active = -1;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
