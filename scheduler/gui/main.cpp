// quarnplan: starts scheduled runs of projects of the main program at their times.
#include <QApplication>

#include <string>
#include <vector>

#include "scheduler/gui/quarnplanapp.h"

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProductName));
    CQuarnplanApp app;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    if (!app.InitInstance(arguments))
        return app.ExitCode();
    return app.Run();
}
