/*
 * Takes pictures of windows, checks them for drawn content and keeps events flowing while a test
 * waits. SaveShot and WaitUntil both dispatch Qt events, so a window's handlers can run inside
 * either call.
 */
#include "tests/support/gui/guitest.h"

#include <QDir>
#include <QPixmap>

#include <cstdlib>

namespace quarntest
{

QImage SaveShot(QWidget* window, const std::string& name)
{
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    const char* dir = std::getenv("QUARN_SHOT_DIR");
    if (dir && *dir) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QString::fromStdString(name) +
                   QStringLiteral(".png"));
    }
    return image;
}

bool HasContent(const QImage& image)
{
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    // Only even rows and columns are sampled, so a one-pixel line on an odd row goes unseen.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace quarntest
