// CFileList: the right pane of the main window. It lists the retrieved files that belong to the
// address selected in the tree, each row holding an address index and an image chosen when the
// row goes in; the texts of the five columns are worked out whenever a row is drawn. It sorts by
// any column, opens a file on a double click, offers the address context menu, lets the user drag
// the files out to other programs, and keeps its column widths in the profile. During a run the
// document adds, redraws and removes rows. Exactly one exists at a time, reachable through
// CFileList::Get().
#pragma once

#include <QPoint>
#include <QStringList>

#include <vector>

#include "platform/gui/listview.h"
#include "project/docviews.h"

class QMimeData;

class CFileList : public CListView, public CDocFileList
{
public:
    explicit CFileList(QWidget* parent = nullptr);
    ~CFileList() override;
    static CFileList* Get();

    // ---- Rows ----
    // position -1 appends.
    void InsertRow(int index, int image, int position = -1);
    void SelectAll();
    // The address index whose row was selected last; -1 before any.
    int LastSelectedAddress() const { return m_lastSelected; }

    // ---- CDocFileList ----
    void DeleteAllRows() override;
    // Appends the record's row when it has none, else draws it again.
    void AddOrRedrawAddress(int index, int image) override;
    bool SetAddressImage(int index, int image) override;
    void RemoveAddress(int index) override;
    // The keyboard focus is here, or will be here when the window is active again (a pop-up
    // menu takes the activation for a while).
    bool HasFocus() override;
    using CListView::GetSelectedRows;
    void GetSelectedRows(std::vector<Row>& rows) override;
    // Fills the list with what the tree node lists (HTML pages first, then the other files, each
    // in record order), with a progress window after two seconds that can cancel the fill.
    void FillFolder(int index, bool open, bool onlyNew) override;

    // ---- The main window's views ----
    // The report view shows the five columns with their titles, the list view only the names.
    void SetReportView(bool report);
    bool IsReportView() const { return m_report; }
    // Moves the focus here and selects every row (Select All Files).
    void SelectAllRows();
    void SaveColumnWidths() const;
    // The width a column has while the profile keeps none: 100, 70, 50, 70 and 200 pixels for a
    // font with digits 5 pixels wide, in proportion for a wider one.
    int DefaultColumnWidth(int column) const;

    // ---- Dragging out ----
    // The local paths of the selected files that exist; empty when there is no selection or no
    // such file.
    QStringList DragPaths();
    // The drag's data: the files as text/uri-list; null when there is nothing to offer.
    QMimeData* MakeDragData();

    // ---- CListView ----
    QString GetCellText(uint32_t datum, int column) const override;
    void OnColumnClick(int column) override;
    void OnDoubleClick(int row) override;
    void OnContextMenu(const QPoint& globalPosition) override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool IsListed(int index) const;
    void MarkListed(int index, bool listed);
    // Puts the rows of a fill in: pages at the end of the block of pages, files at the end.
    void AddFolderRows(const std::vector<struct CFolderRow>& rows);
    void StartDrag();

    int m_lastSelected = -1;
    bool m_report = false;
    int m_pageRows = 0;            // rows of the block of pages at the top while a fill runs
    unsigned m_fillGeneration = 0; // a new fill (or an emptied list) ends an older one
    std::vector<bool> m_listed;    // by address index: the record has a row
    QPoint m_dragStart;
    Qt::MouseButtons m_dragButtons;
};
