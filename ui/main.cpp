// quarn: the site copier's main program.
#include <QApplication>

#include "platform/message.h"
#include "ui/app.h"
#include "ui/resources.h"

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    // The main window ends the program when it closes, also when it was never shown.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQuarnResources();
    CQuarnApp app;
    app.SetCommandLine(argc, argv);
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
