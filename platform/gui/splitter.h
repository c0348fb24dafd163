// A static splitter of one row and two columns: the panes are given once, the left column's
// width is read and set in pixels (before the splitter is first laid out, the width asked for).
// Its layout as bytes is QSplitter's saveState.
#pragma once

#include <QSplitter>

class CSplitterWnd : public QSplitter
{
public:
    explicit CSplitterWnd(QWidget* parent = nullptr);
    // The two panes; the left one takes leftWidth pixels.
    void CreateStatic(QWidget* left, QWidget* right, int leftWidth);
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_laidOut = false;
    int m_wantedLeft = 0;
};
