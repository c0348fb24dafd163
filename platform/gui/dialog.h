// CDialog: a dialog built from a dialog template of the resource table. Every control of the
// template is created at its place, carries its id as object name (so tests find it by template
// and id) and reports its notifications to OnCommand. Values move between member variables and
// controls through DoDataExchange (ddx.h); a failed exchange stops, tells the user and puts the
// focus on the control.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/gui/resource.h"

class CDataExchange;
class QAbstractButton;

// Notification codes handed to OnCommand with the control id.
enum : int {
    BN_CLICKED = 0,
    CBN_SELCHANGE = 1,
    CBN_CLOSEUP = 8,
    EN_CHANGE = 0x300,
};

class CDialog : public QDialog
{
public:
    explicit CDialog(uint32_t templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    uint32_t TemplateId() const { return m_templateId; }
    // Shows the dialog modally (OnInitDialog first) and returns IDOK, IDCANCEL or what
    // EndDialog was given.
    int DoModal();
    // Modeless: OnInitDialog once, then shown.
    void Create();
    // Modeless as Create, but left hidden: the caller shows it when the time comes.
    void CreateHidden();
    bool IsInitialized() const { return m_initialized; }

    // The control with the id, null when the template has none.
    QWidget* GetDlgItem(uint32_t id) const;
    template <class W> W* Item(uint32_t id) const { return qobject_cast<W*>(GetDlgItem(id)); }

    // Moves the values: true = controls to members, with validation; false = members to controls.
    bool UpdateData(bool saveAndValidate = true);
    // The failure of the last exchange: the control's id (0 when it succeeded) and the message.
    uint32_t LastFailedId() const { return m_failedId; }
    const QString& LastFailedMessage() const { return m_failedMessage; }

    // Texts are bytes: shown as UTF-8 (else Latin-1) and given back unchanged while the user has
    // not changed them, else as UTF-8.
    void SetDlgItemText(uint32_t id, const std::string& bytes);
    std::string GetDlgItemText(uint32_t id) const;
    // The most bytes an edit takes; typing beyond is cut at a character's start.
    void SetLimitText(uint32_t id, size_t bytes);
    void CheckDlgButton(uint32_t id, int check);
    int IsDlgButtonChecked(uint32_t id) const;
    void EnableItem(uint32_t id, bool enable);
    void ShowItem(uint32_t id, bool show);
    // The buttons of a radio group in template order, from its first button's id.
    QList<QAbstractButton*> RadioGroup(uint32_t firstId) const;

    // As a control's notification would: OnCommand, then the default for OK and Cancel.
    void SendCommand(uint32_t id, int code = BN_CLICKED);
    void EndDialog(int result);

    // Pixels of a size in dialog units of this dialog's font.
    int DialogUnitsX(int units) const;
    int DialogUnitsY(int units) const;

    // Called once before the dialog is first shown; the default moves members to controls.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange& dx);

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // A control's notification; true when handled.
    virtual bool OnCommand(uint32_t id, int code);

    void accept() override { SendCommand(IDOK); }
    void reject() override { SendCommand(IDCANCEL); }

private:
    friend class CDataExchange;
    void Build(const DialogRes* res);
    void Connect(QWidget* control, const CtlRes& ctl);
    void Initialize();
    void RecordFailure(uint32_t id, const QString& message);

    struct ShownText {
        QString shown;
        std::string bytes;
    };

    uint32_t m_templateId;
    bool m_initialized = false;
    int m_baseX = 6;
    int m_baseY = 13;
    std::map<uint32_t, QWidget*> m_controls;
    std::map<uint32_t, QList<QAbstractButton*>> m_radioGroups;
    mutable std::map<uint32_t, ShownText> m_texts;
    std::map<uint32_t, size_t> m_limits;
    uint32_t m_failedId = 0;
    QString m_failedMessage;
};

// The control with that id inside a window (a dialog, a page, a sheet); null when none.
QWidget* FindControl(QWidget* window, uint32_t id);
