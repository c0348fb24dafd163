// Message boxes: plain text, the program's title as caption, the buttons and icon of the type.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

enum : unsigned int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

// Shows the box modally (parent null: ModalParent()) and returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBoxText(QWidget* parent, const QString& text, unsigned int type = MB_OK);
int AfxMessageBox(const QString& text, unsigned int type = MB_OK);
// The text of a string resource.
int AfxMessageBox(uint32_t stringId, unsigned int type = MB_OK);

// Tests answer message boxes instead of showing them: the hook gets the text and the type and
// returns the button. It runs inside the modal scope, as the box would. Empty: boxes are shown.
using MessageBoxHook = std::function<int(const QString& text, unsigned int type)>;
void SetMessageBoxHook(MessageBoxHook hook);
