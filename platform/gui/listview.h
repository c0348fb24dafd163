// CListView: a report-style list. Rows hold only a 32-bit datum each (and, when given, an image of
// their own); their texts and images are asked of the view's owner (GetCellText, GetCellImage)
// whenever a row is drawn, so a changed item needs a redraw, not a row update. Sorting moves rows
// by a comparison of their data; clicks on a column title, double clicks and the context menu go
// to virtual handlers, so the owner decides the sort order (the toolkit's own sorting is off).
// Column widths are the owner's to keep; texts from outside are drawn as plain text.
#pragma once

#include <QList>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"

enum : int {
    LVCFMT_LEFT = 0,
    LVCFMT_RIGHT = 1,
};

class CListModel;

class CListView : public QTreeView
{
public:
    explicit CListView(QWidget* parent = nullptr);
    ~CListView() override;

    // ---- Columns ----
    int InsertColumn(int index, const QString& title, int format = LVCFMT_LEFT, int width = 100);
    bool DeleteColumn(int index);
    int ColumnCount() const;
    QString ColumnTitle(int column) const;
    int ColumnFormat(int column) const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    // Column widths kept in the profile store: one DWORD value per column under the key, named
    // by nameOf(column). Loading keeps a column's width when its value is missing, not a number
    // of at most 4 bytes, or 0.
    using ColumnValueName = std::function<std::string(int column)>;
    void SaveColumnWidths(HKEY root, const std::string& key, const ColumnValueName& nameOf) const;
    void LoadColumnWidths(HKEY root, const std::string& key, const ColumnValueName& nameOf);

    // ---- Rows ----
    // position -1 (or past the end) appends; returns the position, -1 on failure. A row's own
    // image (-1: none) is drawn in place of the owner's GetCellImage.
    int InsertRowAt(int position, uint32_t datum, int image = -1);
    // Inserts the rows in one step (images beside them, one per row); the position of the first.
    int InsertRowsAt(int position, const std::vector<uint32_t>& data, const std::vector<int>& images);
    bool SetRowImage(int position, int image);
    int GetRowImage(int position) const;
    bool DeleteRow(int position);
    // Returns how many rows there were.
    int DeleteAllRows();
    int GetRowCount() const;
    uint32_t GetRowData(int position) const;
    bool SetRowData(int position, uint32_t datum);
    // Position of the first row with the datum; -1 when none.
    int FindRow(uint32_t datum) const;
    void ReserveRows(int count);

    // ---- Selection and scrolling ----
    // The first selected row in row order; -1 when none.
    int GetFirstSelectedRow() const;
    QList<int> GetSelectedRows() const;
    void SelectRow(int position, bool alone = true);
    int GetFocusRow() const;
    // Scrolls the row into view; false when there is no such row.
    bool EnsureRowVisible(int position);

    // Moves the rows into the order of the comparison (negative: a before b); equal rows keep
    // their order, selection and focus stay with their rows.
    void SortRows(const std::function<int(uint32_t a, uint32_t b)>& compare);

    // The small images drawn in the first column (null list: none).
    void SetSmallImages(const QList<QPixmap>& images);
    const QList<QPixmap>& SmallImages() const { return m_images; }
    // Invalidates every row so that it is drawn again from the owner's texts.
    void Redraw();

    // ---- What the owner supplies ----
    // An owner that is no subclass (the list of a dialog template) gives the texts and takes the
    // double clicks through functions, which the default handlers call.
    void SetCellTextSource(std::function<QString(uint32_t datum, int column)> source);
    void SetDoubleClickHandler(std::function<void(int row)> handler);
    virtual QString GetCellText(uint32_t datum, int column) const;
    // Index into the small images; -1 for none.
    virtual int GetCellImage(uint32_t datum) const;

    struct CellPaint {
        QPainter* painter;
        QRect rect; // the cell
        int row;
        int column;
        uint32_t datum;
        bool selected;
        bool focused;
        const QStyleOptionViewItem* option;
    };
    // Draws a cell itself; false leaves it to the standard drawing.
    virtual bool PaintCell(const CellPaint& cell);
    virtual int RowHeight() const;

    virtual void OnColumnClick(int column);
    virtual void OnDoubleClick(int row);
    virtual void OnContextMenu(const QPoint& globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CListModel* m_model;
    QList<QPixmap> m_images;
    std::function<QString(uint32_t, int)> m_textSource;
    std::function<void(int)> m_doubleClick;
};
