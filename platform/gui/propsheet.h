// Property sheets: pages built from dialog templates under tabs, with OK and Cancel. A page's
// values are written to its controls when it is shown (OnSetActive; the first time through
// OnInitDialog) and read back when it is left or OK is pressed (OnKillActive), which may veto:
// the sheet then stays on that page. Pages never shown keep their values untouched.
//
// In wizard mode the sheet shows one page at a time without tabs, under the page's caption, with
// Back, Next (or Finish in its place) and Cancel. Back and Next ask the page first (OnWizardBack,
// OnWizardNext: 0 the neighbouring page, -1 stay, else the template id of the page to go to),
// then leave it as a tab change would (OnKillActive may veto). The page sets which buttons work
// (SetWizardButtons), usually when it becomes active. Finish ends the sheet with ID_WIZFINISH.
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

// Buttons of a wizard (SetWizardButtons flags) and the commands of its buttons.
enum : int {
    PSWIZB_BACK = 1,
    PSWIZB_NEXT = 2,
    PSWIZB_FINISH = 4,
    ID_WIZBACK = 12323,
    ID_WIZNEXT = 12324,
    ID_WIZFINISH = 12325,
};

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

    // Wizard mode: Back and Next pressed on this page: 0 goes to the page before or after, -1
    // stays, another value is the template id of the page to go to. Finish: false stays.
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }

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

    // Before the sheet is shown: one page at a time with Back, Next, Finish and Cancel.
    void SetWizardMode();
    bool IsWizardMode() const { return m_wizard; }
    // Which of Back, Next and Finish (PSWIZB_ flags) work; Finish takes the place of Next.
    void SetWizardButtons(int flags);
    int GetWizardButtons() const { return m_wizardButtons; }

    // Activates the first page, then runs the sheet modally: IDOK or IDCANCEL (a wizard:
    // ID_WIZFINISH or IDCANCEL).
    int DoModal();
    // Modeless, for tests and pictures: the first page activated and the sheet shown.
    void Create();
    // Leaves the active page (which may refuse: false) and shows the page at index.
    bool SetActivePage(int index);
    // As the user's click on OK or Cancel (a wizard: ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH or
    // IDCANCEL; a button that does not work does nothing).
    void PressButton(int id);
    QPushButton* Button(int id) const;

protected:
    void accept() override { PressButton(IDOK); }
    void reject() override { PressButton(IDCANCEL); }

private:
    void Activate(int index);
    void OnTabChanged(int index);
    // Back or Next: the page's answer, then the move.
    void WizardMove(int step);
    int PageIndexOf(int templateId) const;

    QList<QPointer<CPropertyPage>> m_pages; // pages may go before the sheet (members of a subclass)
    int m_active = -1;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QWidget* m_rule = nullptr; // the line above a wizard's buttons
    bool m_wizard = false;
    int m_wizardButtons = 0;
};
