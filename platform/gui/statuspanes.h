// The panes of a frame's status bar: pane 0 is the frame's message area (it stretches); panes 1
// on are fixed-width texts at the right. Texts are plain, never rich text.
#pragma once

#include <QList>
#include <QString>

class QLabel;
class QStatusBar;

class CStatusPanes
{
public:
    CStatusPanes() = default;
    // Adds panes 1 to count - 1 of the given width in pixels to the bar; false for no bar.
    bool Create(QStatusBar* bar, int count, int width);
    int GetCount() const { return m_panes.size() + 1; }
    // Pane 0 is the bar's message; a text equal to the shown one changes nothing.
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    QLabel* Pane(int pane) const;

private:
    QStatusBar* m_bar = nullptr;
    QList<QLabel*> m_panes;
};
