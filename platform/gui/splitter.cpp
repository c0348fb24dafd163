/*
 * Keeps a left pane at a width in pixels beside a right pane that takes the rest. The width asked
 * for is held in m_wantedLeft until the first resize with a real width applies it; from then on
 * QSplitter's sizes are the truth.
 */
#include "platform/gui/splitter.h"

#include <QResizeEvent>

CSplitterWnd::CSplitterWnd(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("splitter"));
    setChildrenCollapsible(false);
}

void CSplitterWnd::CreateStatic(QWidget* left, QWidget* right, int leftWidth)
{
    addWidget(left);
    addWidget(right);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    SetColumnWidth(0, leftWidth);
}

int CSplitterWnd::GetColumnWidth(int column) const
{
    if (column < 0 || column >= count())
        return 0;
    if (!m_laidOut)
        return column == 0 ? m_wantedLeft : 0;
    return sizes().value(column);
}

void CSplitterWnd::SetColumnWidth(int column, int width)
{
    if (column != 0 || count() < 2)
        return;
    m_wantedLeft = width;
    // Before layout there is no real total, so the right pane gets a provisional 1000.
    const int total = m_laidOut ? sizes().value(0) + sizes().value(1) : width + 1000;
    setSizes({width, std::max(1, total - width)});
}

void CSplitterWnd::resizeEvent(QResizeEvent* event)
{
    const bool first = !m_laidOut && event->size().width() > 0;
    QSplitter::resizeEvent(event);
    if (first) {
        m_laidOut = true;
        const int total = sizes().value(0) + sizes().value(1);
        // With 600 to share and 200 wanted, the panes get 200 and 400.
        setSizes({m_wantedLeft, std::max(1, total - m_wantedLeft)});
    }
}
