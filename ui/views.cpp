/*
 * Sets up the two panes: a tree with an empty model that it owns, and a list that switches between
 * a names-only view and a report with five columns.
 */
#include "ui/views.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include "platform/gui/resource.h"

CPageTree::CPageTree(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("pagetree"));
    setHeaderHidden(true);
    setModel(new QStandardItemModel(this));
}

CFileList::CFileList(QWidget* parent) : CListView(parent)
{
    setObjectName(QStringLiteral("filelist"));
    // Filename, Type, Size, Date, Url
    const int widths[] = {150, 90, 70, 120, 250};
    // The captions are strings 7161 to 7165, in column order; Size, column 2, is right-aligned.
    for (int i = 0; i < 5; ++i)
        InsertColumn(i, LoadResString(7161 + i), i == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[i]);
    // Comes after the columns are inserted, since it hides those that exist at the time of the
    // call.
    SetReportView(false);
}

void CFileList::SetReportView(bool report)
{
    m_report = report;
    header()->setVisible(report);
    // Starts at 1 so that the file name stays visible in both views.
    for (int i = 1; i < ColumnCount(); ++i)
        setColumnHidden(i, !report);
}

void CFileList::SelectAllRows()
{
    setFocus();
    selectAll();
}
