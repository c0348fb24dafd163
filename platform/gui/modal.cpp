/*
 * Runs dialogs through one entry point under a modal loop scope and picks their parent window,
 * keeping the driver and the main window in function-local statics.
 */
#include "platform/gui/modal.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "platform/message.h"

namespace
{

ModalDriver& Driver()
{
    static ModalDriver driver;
    return driver;
}

// The guarded pointer turns null when the window is deleted, so ModalParent then returns null
// instead of a dangling pointer.
QPointer<QWidget>& MainWindowWidget()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void SetModalDriver(ModalDriver driver)
{
    Driver() = std::move(driver);
}

int RunModal(QDialog* dialog)
{
    if (!dialog)
        return 0;
    CModalLoopScope modal;
    if (Driver()) {
        // The timer fires only once exec() processes events. By then the dialog may be closed or
        // the driver removed, so both are checked again.
        QPointer<QDialog> window(dialog);
        // Handed over from inside the dialog's own loop.
        QTimer::singleShot(0, dialog, [window]() {
            if (window && window->isVisible() && Driver())
                Driver()(window);
        });
    }
    return dialog->exec();
}

QWidget* ModalParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return MainWindowWidget();
}

void SetMainWindowWidget(QWidget* window)
{
    MainWindowWidget() = window;
}
