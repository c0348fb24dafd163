// Modal windows. Every modal dialog, sheet, file dialog and message box of the platform runs
// through RunModal, which raises the modal nesting counter of the message layer while it runs,
// so that no idle processing happens inside it. Tests drive modal windows through the modal
// driver, which is handed each modal window once its loop runs.
#pragma once

#include <QDialog>

#include <functional>

using ModalDriver = std::function<void(QDialog* window)>;
// Replaces the driver; an empty one removes it.
void SetModalDriver(ModalDriver driver);

// exec() inside the modal scope; returns exec's result.
int RunModal(QDialog* dialog);

// The window modal dialogs of the program belong to: the active modal window, else the active
// window, else the program's main window (set by the frame).
QWidget* ModalParent();
void SetMainWindowWidget(QWidget* window);
