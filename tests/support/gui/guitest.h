// Helpers for window tests: controls by (window, id), pictures of windows, and driving modal
// windows from inside their loops.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gui/dialog.h"

namespace quarntest
{

// The control of a window by its id, of the expected kind; fails the test when missing.
template <class W> W* Control(QWidget* window, uint32_t id)
{
    W* w = qobject_cast<W*>(FindControl(window, id));
    if (!w)
        ADD_FAILURE() << "no control " << id << " of the expected kind in " << window->objectName().toStdString();
    return w;
}

// Grabs the window (QWidget::grab) and writes it as <name>.png into $QUARN_SHOT_DIR when that is
// set; returns the picture, so a test can check that something was drawn.
QImage SaveShot(QWidget* window, const std::string& name);
// True when the picture holds more than one colour.
bool HasContent(const QImage& image);

// Dispatches events until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

} // namespace quarntest
