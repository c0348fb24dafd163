/*
 * Requests reach the desktop by two routes: Qt's URL handler, and blocking calls on the session
 * bus to the file manager and the portal. OpenFileWith falls back on the file's properties and
 * ShowFolder on the URL handler when the first service gives no good answer. Callers get the
 * object through Desktop(), which looks at the replaceable pointer on each call, so a reference
 * kept from earlier does not follow a later SetDesktop.
 */
#include "platform/gui/desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace
{

CDesktop* g_desktop = nullptr;

QString FromBytes(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

QString FileUri(const std::string& path)
{
    return QUrl::fromLocalFile(FromBytes(path)).toString(QUrl::FullyEncoded);
}

// A call on the session bus that must be answered (not with an error) within the time-out.
bool CallSession(const QString& service, const QString& path, const QString& interface, const QString& method,
                 const QList<QVariant>& args)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(args);
    // The calling thread waits here for up to five seconds without running its event loop, so
    // windows do not repaint meanwhile.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

bool CDesktop::OpenFile(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FromBytes(path)));
}

bool CDesktop::OpenUrl(const std::string& url)
{
    // Strict parsing refuses a malformed address, where the default mode would try to correct it.
    const QUrl parsed(FromBytes(url), QUrl::StrictMode);
    return parsed.isValid() && QDesktopServices::openUrl(parsed);
}

bool CDesktop::OpenFileWith(const std::string& path)
{
    // The desktop portal's chooser takes the file as an open descriptor.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        QVariantMap options;
        // This asks for the chooser even when the file's type has a default application.
        options.insert(QStringLiteral("ask"), true);
        const bool asked = CallSession(QStringLiteral("org.freedesktop.portal.Desktop"),
                                       QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"),
                                       {QString(), QVariant::fromValue(QDBusUnixFileDescriptor(fd)), options});
        // QDBusUnixFileDescriptor holds a duplicate of its own, so this descriptor must be closed
        // here whether or not the call succeeded.
        close(fd);
        if (asked)
            return true;
    }
    return ShowProperties(path);
}

bool CDesktop::ShowProperties(const std::string& path)
{
    return CallSession(kFileManager, kFileManagerPath, kFileManager, QStringLiteral("ShowItemProperties"),
                       {QStringList{FileUri(path)}, QString()});
}

bool CDesktop::ShowFolder(const std::string& path)
{
    if (CallSession(kFileManager, kFileManagerPath, kFileManager, QStringLiteral("ShowFolders"),
                    {QStringList{FileUri(path)}, QString()}))
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(FromBytes(path)));
}

int CDesktop::Run(const std::vector<std::string>& argv, const std::string& folder)
{
    SpawnOptions options;
    options.workingFolder = folder;
    // Cleared so that an older error is not taken for this one. A failed start that sets no errno
    // is reported as ENOEXEC, which keeps 0 for success alone.
    errno = 0;
    if (StartDetachedProcess(argv, options))
        return 0;
    return errno ? errno : ENOEXEC;
}

bool CDesktop::DefaultApplicationFor(const std::string& fileName, CDesktopEntry& entry)
{
    const std::vector<std::string> types = CMimeDatabase().TypesForFileName(fileName);
    // A name without a MIME type fails before the lookup, and entry is left as it was.
    return !types.empty() && CDesktopApps().DefaultApplicationFor(types, entry);
}

CDesktop& Desktop()
{
    static CDesktop system;
    return g_desktop ? *g_desktop : system;
}

void SetDesktop(CDesktop* desktop)
{
    // The pointer is borrowed, so the object must live until another one or null is set.
    g_desktop = desktop;
}
