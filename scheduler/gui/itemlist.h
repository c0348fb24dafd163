// The schedule list: CItemList, a list that takes its columns, texts, order and images from
// virtual operations and draws its rows itself; AutoItemList, bound to an observable array
// through a data source, keeping its rows in step with the array's notifications and its
// column widths in the registry; CMainList, the schedule list itself; CScheduleItemSource,
// the data source over the schedule's items. Rows hold only an item index.
#pragma once

#include <QPainter>

#include <cstdint>

#include "platform/gui/listview.h"
#include "scheduler/callback.h"
#include "scheduler/dynstring.h"
#include "scheduler/observer.h"
#include "scheduler/scheduleitem.h"

class CItemList : public CListView
{
public:
    explicit CItemList(QWidget* parent = nullptr);

    // ---- What a list shows: defaults of a plain item list ----
    virtual CDynString GetListName() const;
    virtual int GetColumnCount() const;
    virtual CDynString GetColumnName(int column) const;
    virtual int GetColumnFormat(int column) const;
    virtual int GetColumnWidth(int column) const;
    virtual CDynString GetItemText(uint32_t item, int column) const;
    virtual int CompareItems(uint32_t a, uint32_t b, int column) const;
    virtual bool PrepareItemDC(uint32_t item, QPainter& painter) const;
    virtual int GetItemImage(uint32_t item) const;

    // ---- Rows ----
    // position -1: after the last row.
    int InsertRow(uint32_t item, int position = -1) { return InsertRowAt(position, item); }
    // The item index of the first selected row; -1 when no row is selected.
    int GetSelectedData() const;
    // Scrolls the row of the item into view; false when no row shows it.
    bool EnsureItemVisible(uint32_t item);

    // Flips the direction whatever the column, then sorts the rows by CompareItems (the two
    // items swapped while descending), then brings the selected item into view.
    void SortByColumn(int column);
    bool IsDescending() const { return m_descending != 0; }
    int GetSortColumn() const { return m_sortColumn; }

    // The text cut until it fits the width less 4 pixels, a character at a time (never inside
    // one), ending in "..."; empty when not even "..." fits.
    CDynString FitText(const QFontMetrics& metrics, const CStrRef& text, int width) const;
    // One cell: the fitted text at the left (plus 4 and the offset) or the right (less 4 and the
    // offset), the cell filled behind it, the focus mark around it.
    void DrawCell(QPainter& painter, const CStrRef& text, const QRect& cell, int offset, int format, bool focus) const;

    // CListView's side.
    QString GetCellText(uint32_t datum, int column) const override;
    int GetCellImage(uint32_t datum) const override { return GetItemImage(datum); }
    bool PaintCell(const CellPaint& cell) override;
    void OnColumnClick(int column) override;
    int RowHeight() const override;

private:
    uint8_t m_descending = 0;
    int m_sortColumn = 0;
    mutable int m_ellipsisWidth = -1;
};

// The data source of an AutoItemList: twelve operations in this order.
class CListDataSource
{
public:
    virtual ~CListDataSource() = default;
    virtual CDynString GetName() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual CDynString GetColumnName(int column) const = 0;
    virtual int GetColumnFormat(int column) const = 0;
    virtual int GetColumnWidth(int column) const = 0;
    virtual CDynString GetItemText(uint32_t item, int column) const = 0;
    virtual int CompareItems(uint32_t a, uint32_t b, int column) const = 0;
    virtual bool PrepareItemDC(uint32_t item, QPainter& painter) const = 0;
    virtual int GetItemImage(uint32_t item) const = 0;
    virtual bool Subscribe(void* userData, ObserverCallback callback) = 0;
    virtual bool Unsubscribe(void* userData, ObserverCallback callback) = 0;
    virtual uint32_t GetCount() const = 0;
};

class CScheduleItemSource : public CListDataSource
{
public:
    explicit CScheduleItemSource(CScheduleItemArray* items) : m_items(items) {}
    CDynString GetName() const override { return CDynString("scheduleitem"); }
    int GetColumnCount() const override { return SCHEDULE_COLUMN_COUNT; }
    CDynString GetColumnName(int column) const override { return GetScheduleColumnName(column); }
    int GetColumnFormat(int column) const override { return GetScheduleColumnFormat(column); }
    int GetColumnWidth(int column) const override { return GetScheduleColumnWidth(column); }
    CDynString GetItemText(uint32_t item, int column) const override;
    int CompareItems(uint32_t a, uint32_t b, int column) const override;
    bool PrepareItemDC(uint32_t, QPainter&) const override { return true; }
    int GetItemImage(uint32_t item) const override;
    bool Subscribe(void* userData, ObserverCallback callback) override;
    bool Unsubscribe(void* userData, ObserverCallback callback) override;
    uint32_t GetCount() const override { return m_items->GetCount(); }

    // The texts' context now: the items, the scheduler's state, the current time.
    ScheduleTextContext Context() const;

private:
    CScheduleItemArray* m_items;
};

class AutoItemList : public CItemList
{
public:
    explicit AutoItemList(QWidget* parent = nullptr);
    ~AutoItemList() override;

    // Binds the list to the array: columns with their stored widths, one row per item when
    // refill is set, and the subscription. Returns true.
    bool SetSource(CScheduleItemArray* items, bool refill);
    // Rows, widths (saved), columns and the subscription go; the list is unbound.
    void Unbind();
    // One row per item, in item order, once after binding.
    void Refill();
    // Every column's width as a DWORD under "Settings\<list name>\<column title>".
    void SaveColumnWidths();
    bool IsBound() const { return m_source != nullptr; }
    CListDataSource* Source() const { return m_source; }
    // Redraw requests made while following the array (for the record of what it did).
    int RedrawCount() const { return m_redraws; }

    CDynString GetListName() const override;
    int GetColumnCount() const override;
    CDynString GetColumnName(int column) const override;
    int GetColumnFormat(int column) const override;
    int GetColumnWidth(int column) const override;
    CDynString GetItemText(uint32_t item, int column) const override;
    int CompareItems(uint32_t a, uint32_t b, int column) const override;
    bool PrepareItemDC(uint32_t item, QPainter& painter) const override;
    int GetItemImage(uint32_t item) const override;

    // The array's notification; user data is the list.
    static void OnArrayChanged(void* list, uint32_t first, int32_t count, bool atEnd, uint32_t reserved);

protected:
    void RedrawRows();

private:
    CObserverList* m_observers = nullptr;
    CListDataSource* m_source = nullptr;
    bool m_filled = false;
    CCallback m_rowFilter;
    int m_redraws = 0;
};

// The schedule list of the main window: its images, context menu and double click. One exists
// while the main window does (Get).
class CMainList : public AutoItemList
{
public:
    explicit CMainList(QWidget* parent = nullptr);
    ~CMainList() override;
    static CMainList* Get();

    void OnContextMenu(const QPoint& globalPosition) override;
    void OnDoubleClick(int row) override;
};
