/*
 * Works out paths as plain strings from the process, the registry store's folder and the desktop's
 * standard folders. Nothing is cached or created here, so a caller makes the folders itself.
 */
#include "platform/programpaths.h"

#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/registry.h"

std::string ProgramPath()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    // readlink adds no terminator and cuts a long target silently, so a completely filled buffer
    // counts as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof self)
        return std::string();
    return std::string(self, static_cast<size_t>(n));
}

std::string ProgramFolder()
{
    const std::string path = ProgramPath();
    const size_t slash = path.rfind('/');
    // The slash is kept: "/opt/q/app" gives "/opt/q/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string QuarnConfigFolder()
{
    // The store's folder is <config>/quarn/registry.
    std::string folder = RegStoreFolder();
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(0, slash);
}

std::string ScheduleFilePath()
{
    return QuarnConfigFolder() + "/schedule.ini";
}

std::string ProjectsFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    const QByteArray bytes = QFile::encodeName(documents);
    std::string folder(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Trailing slashes go first, so the joined path has single separators.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/Quarn Projects/";
}
