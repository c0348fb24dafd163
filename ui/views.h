// The two panes of the main window's splitter: the address tree on the left and the file list on
// the right. These are the panes' frames only; what they show comes with the views themselves.
#pragma once

#include <QTreeView>

#include "platform/gui/listview.h"

class CPageTree : public QTreeView
{
public:
    explicit CPageTree(QWidget* parent = nullptr);
};

class CFileList : public CListView
{
public:
    explicit CFileList(QWidget* parent = nullptr);
    // The report view shows the columns (Filename, Type, Size, Date, Url); the list view only
    // the names.
    void SetReportView(bool report);
    bool IsReportView() const { return m_report; }
    void SelectAllRows();

private:
    bool m_report = false;
};
