/*
 * Turns a type value into a message box and the pressed button into an id. Both AfxMessageBox
 * forms end in MessageBoxText, where a hook, if set, answers before any box is built.
 */
#include "platform/gui/msgbox.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/gui/modal.h"
#include "platform/gui/resource.h"
#include "platform/message.h"

namespace
{

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

QString Caption()
{
    const QString title = LoadResString(IDS_APP_TITLE);
    return title.isEmpty() ? QApplication::applicationName() : title;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}

int MessageBoxText(QWidget* parent, const QString& text, unsigned int type)
{
    if (Hook()) {
        CModalLoopScope modal;
        return Hook()(text, type);
    }
    QMessageBox box(parent ? parent : ModalParent());
    box.setWindowTitle(Caption());
    // Qt's default format guesses, and would render text that looks like HTML as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // The type packs two choices: bits 4 to 7 pick the icon, bits 0 to 3 the buttons. MB_YESNO |
    // MB_ICONQUESTION is 0x24, which splits into 0x20 and 0x04.
    switch (type & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    RunModal(&box);
    // A Cancel button has no case of its own. It reaches the default branch together with the
    // result for no clicked button, and there the button bits of the type decide the answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Ok:
        return IDOK;
    default:
        // Closing a box without a Cancel button answers its only or its "No" button.
        if ((type & 0x0F) == MB_YESNO)
            return IDNO;
        return (type & 0x0F) == MB_OK ? IDOK : IDCANCEL;
    }
}

int AfxMessageBox(const QString& text, unsigned int type)
{
    return MessageBoxText(nullptr, text, type);
}

int AfxMessageBox(uint32_t stringId, unsigned int type)
{
    return MessageBoxText(nullptr, LoadResString(stringId), type);
}
