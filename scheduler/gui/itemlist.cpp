/*
 * Shows the schedule's items as rows of a list control that follows the item array. Each row
 * carries the index of its item, and texts, images and comparisons are looked up through that
 * index, so sorting reorders rows without touching the array. AutoItemList hands the questions
 * CItemList asks to its source; SetSource subscribes it to the array, and OnArrayChanged then
 * keeps the row indexes in step with insertions and removals. Column widths are read when a source
 * is bound and written back when it is unbound. CMainList adds the images, the context menu and
 * the double click.
 */
#include "scheduler/gui/itemlist.h"

#include <QFrame>
#include <QMenu>
#include <QStyleOptionFocusRect>

#include "platform/gui/frame.h"
#include "platform/gui/guitext.h"
#include "scheduler/gui/resources.h"
#include "scheduler/maindoc.h"
#include "scheduler/observerlist.h"
#include "scheduler/regvalue.h"
#include "scheduler/runcontext.h"
#include "scheduler/strformat.h"

namespace
{

// The CMainList constructed last, or null; not owned through this pointer.
CMainList* g_mainList = nullptr;

QString Shown(const CStrRef& bytes)
{
    return BytesToDisplay(bytes.Data(), bytes.Length());
}

// "Settings\<list>\<column title>".
CDynString WidthValuePath(const CStrRef& listName, const CStrRef& title)
{
    CDynString path("Settings\\");
    path.Append(listName);
    path.Append("\\");
    path.Append(title);
    return path;
}

} // namespace

// ---- CItemList ----

CItemList::CItemList(QWidget* parent) : CListView(parent)
{
    // Report view, selection always shown; the focus mark is drawn by the rows themselves.
    setAllColumnsShowFocus(false);
    setFrameShape(QFrame::StyledPanel);
}

CDynString CItemList::GetListName() const
{
    // The answers from here to GetItemImage are plain defaults, which AutoItemList replaces with
    // those of its source.
    return CDynString("List");
}

int CItemList::GetColumnCount() const
{
    return 3;
}

CDynString CItemList::GetColumnName(int column) const
{
    return FormatString("Column %s", FormatInt(column));
}

int CItemList::GetColumnFormat(int) const
{
    return LVCFMT_LEFT;
}

int CItemList::GetColumnWidth(int) const
{
    return 100;
}

CDynString CItemList::GetItemText(uint32_t item, int column) const
{
    return FormatString2("Item %s Column %s", FormatInt(static_cast<int32_t>(item)), FormatInt(column));
}

int CItemList::CompareItems(uint32_t a, uint32_t b, int) const
{
    // Orders by index. For a = 3 and b = 5 the unsigned difference wraps, and the cast turns it
    // into -2.
    return static_cast<int>(a - b);
}

bool CItemList::PrepareItemDC(uint32_t, QPainter&) const
{
    return true;
}

int CItemList::GetItemImage(uint32_t) const
{
    return 0;
}

int CItemList::GetSelectedData() const
{
    // Sorting changes row positions, so callers get the item index the row carries, or -1 without
    // a selection.
    const int row = GetFirstSelectedRow();
    return row < 0 ? -1 : static_cast<int>(GetRowData(row));
}

bool CItemList::EnsureItemVisible(uint32_t item)
{
    const int row = FindRow(item);
    return row >= 0 && EnsureRowVisible(row);
}

void CItemList::SortByColumn(int column)
{
    m_sortColumn = column;
    // The direction flips on every call, also when the column differs from the previous one.
    m_descending = m_descending ? 0 : 1;
    const bool descending = m_descending != 0;
    SortRows([this, column, descending](uint32_t a, uint32_t b) {
        // Descending order swaps the arguments instead of negating the result, so equal items
        // still compare as equal.
        return descending ? CompareItems(b, a, column) : CompareItems(a, b, column);
    });
    // The selected item may have moved out of view with its row.
    const int selected = GetSelectedData();
    if (selected >= 0)
        EnsureItemVisible(static_cast<uint32_t>(selected));
}

void CItemList::OnColumnClick(int column)
{
    // SortByColumn would flip the direction even with nothing to sort, so a click on an empty list
    // is ignored.
    if (GetRowCount() > 0)
        SortByColumn(column);
}

QString CItemList::GetCellText(uint32_t datum, int column) const
{
    return Shown(GetItemText(datum, column));
}

int CItemList::RowHeight() const
{
    // The tallest need wins: a font height of 13 asks for 16 pixels, a 16-pixel image for 17, so
    // the row gets 17.
    const int imageHeight = SmallImages().isEmpty() ? 0 : SmallImages().first().height() + 1;
    return std::max(fontMetrics().height() + 3, imageHeight);
}

CDynString CItemList::FitText(const QFontMetrics& metrics, const CStrRef& text, int width) const
{
    // DrawCell has already taken 4 pixels off, so a cell 100 wide passes 96 and leaves 92 for the
    // text.
    const int usable = width - 4;
    if (metrics.horizontalAdvance(Shown(text)) <= usable)
        return CDynString(text);
    // Negative means not measured yet; the first measurement is kept for later calls, whatever
    // metrics they bring.
    if (m_ellipsisWidth < 0)
        m_ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("..."));
    if (m_ellipsisWidth > usable)
        return CDynString();
    size_t length = text.Length();
    while (length > 0) {
        // Steps back by whole characters, so a multi-byte character is never cut in two. If
        // nothing fits beside the dots, length reaches 0 and the dots stand alone.
        length = LastCharacterStart(text.Data(), length);
        if (metrics.horizontalAdvance(BytesToDisplay(text.Data(), length)) + m_ellipsisWidth <= usable)
            break;
    }
    CDynString fitted(text.Data(), static_cast<uint32_t>(length));
    fitted.Append("...");
    return fitted;
}

void CItemList::DrawCell(QPainter& painter, const CStrRef& text, const QRect& cell, int offset, int format,
                         bool focus) const
{
    const CDynString fitted = FitText(painter.fontMetrics(), text, cell.width() - 4);
    painter.fillRect(cell, painter.background());
    painter.save();
    painter.setClipRect(cell);
    const int top = cell.top() + 1;
    // Both branches keep 4 pixels plus offset from the edge: with offset 2, left-aligned text
    // starts 6 pixels in and right-aligned text ends 6 pixels before the right edge.
    if (format == LVCFMT_RIGHT) {
        const QRect area(cell.left(), top, cell.width() - 4 - offset, cell.height() - 1);
        painter.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, Shown(fitted));
    } else {
        const QRect area(cell.left() + 4 + offset, top, cell.width() - 4 - offset, cell.height() - 1);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Shown(fitted));
    }
    // Lifts the clip and restores the painter before the focus mark is drawn.
    painter.restore();
    if (focus) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = cell;
        option.backgroundColor = painter.background().color();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

bool CItemList::PaintCell(const CellPaint& cell)
{
    QPainter& painter = *cell.painter;
    const QPalette& colours = palette();
    painter.save();
    painter.fillRect(cell.rect, colours.color(QPalette::Base));
    // Only the first cell of a selected row shows the highlight.
    const bool highlight = cell.selected && cell.column == 0;
    painter.setPen(colours.color(highlight ? QPalette::HighlightedText : QPalette::Text));
    painter.setBackground(colours.brush(highlight ? QPalette::Highlight : QPalette::Base));
    // Called after the default colours are set, so an override can change the pen or the
    // background; DrawCell fills the cell with that background.
    PrepareItemDC(cell.datum, painter);
    QRect textCell = cell.rect;
    if (cell.column == 0 && !SmallImages().isEmpty()) {
        const int imageWidth = SmallImages().first().width();
        const int image = GetItemImage(cell.datum);
        if (image >= 0 && image < SmallImages().size()) {
            // A copy: painting on it detaches it from the stored image, which stays untinted for
            // other rows.
            QPixmap pixmap = SmallImages()[image];
            if (cell.selected) { // blended with the highlight, as selected images are
                QPainter blend(&pixmap);
                // SourceAtop tints only where the image has pixels, so its transparent parts stay
                // transparent.
                blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
                QColor tint = colours.color(QPalette::Highlight);
                tint.setAlpha(128);
                blend.fillRect(pixmap.rect(), tint);
            }
            painter.drawPixmap(cell.rect.left() + 1, cell.rect.top(), pixmap);
        }
        // Done even when the item has no valid image, so the texts of the first column line up.
        textCell.setLeft(cell.rect.left() + imageWidth);
    }
    const bool focus = cell.column == 0 && cell.row == GetFocusRow() && hasFocus();
    DrawCell(painter, GetItemText(cell.datum, cell.column), textCell, cell.column == 0 ? 0 : 2,
             GetColumnFormat(cell.column), focus);
    painter.restore();
    return true;
}

// ---- CScheduleItemSource ----

ScheduleTextContext CScheduleItemSource::Context() const
{
    // Built afresh for each text or comparison, so the answer reflects the scheduler's state and
    // the time at that moment.
    ScheduleTextContext context;
    context.items = m_items;
    context.activated = IsSchedulerActivated();
    context.suspended = IsSchedulerSuspended();
    context.now = CTimeValue::GetCurrentTime();
    return context;
}

CDynString CScheduleItemSource::GetItemText(uint32_t item, int column) const
{
    // A row can briefly carry an index past the end, because the array shrinks before it notifies
    // the list.
    if (item >= m_items->GetCount())
        return CDynString();
    return (*m_items)[item].GetColumnText(column, Context());
}

int CScheduleItemSource::CompareItems(uint32_t a, uint32_t b, int column) const
{
    // 0 counts as equal, so an index out of range has no effect on the order.
    if (a >= m_items->GetCount() || b >= m_items->GetCount())
        return 0;
    return (*m_items)[a].Compare((*m_items)[b], column, Context());
}

int CScheduleItemSource::GetItemImage(uint32_t item) const
{
    // Picks from the item images, where the enabled one comes first and the disabled one second.
    return item < m_items->GetCount() && (*m_items)[item].m_disabled ? 1 : 0;
}

bool CScheduleItemSource::Subscribe(void* userData, ObserverCallback callback)
{
    return CObserverList::Subscribe(m_items->Observers(), userData, callback);
}

bool CScheduleItemSource::Unsubscribe(void* userData, ObserverCallback)
{
    // The subscription is found by userData alone; the callback plays no part.
    return CObserverList::Unsubscribe(m_items->Observers(), userData);
}

// ---- AutoItemList ----

AutoItemList::AutoItemList(QWidget* parent) : CItemList(parent)
{
}

AutoItemList::~AutoItemList()
{
    // Must run while this object is still whole: it saves the widths and unsubscribes, so the
    // array cannot call a destroyed list.
    Unbind();
    DeleteObserverList(m_observers);
    m_observers = nullptr;
}

CDynString AutoItemList::GetListName() const
{
    return m_source ? m_source->GetName() : CDynString("List");
}

int AutoItemList::GetColumnCount() const
{
    return m_source ? m_source->GetColumnCount() : 0;
}

CDynString AutoItemList::GetColumnName(int column) const
{
    return m_source ? m_source->GetColumnName(column) : CDynString();
}

int AutoItemList::GetColumnFormat(int column) const
{
    return m_source ? m_source->GetColumnFormat(column) : LVCFMT_LEFT;
}

int AutoItemList::GetColumnWidth(int column) const
{
    return m_source ? m_source->GetColumnWidth(column) : 0;
}

CDynString AutoItemList::GetItemText(uint32_t item, int column) const
{
    return m_source ? m_source->GetItemText(item, column) : CDynString();
}

int AutoItemList::CompareItems(uint32_t a, uint32_t b, int column) const
{
    return m_source ? m_source->CompareItems(a, b, column) : 0;
}

bool AutoItemList::PrepareItemDC(uint32_t item, QPainter& painter) const
{
    return m_source ? m_source->PrepareItemDC(item, painter) : false;
}

int AutoItemList::GetItemImage(uint32_t item) const
{
    return m_source ? m_source->GetItemImage(item) : 0;
}

bool AutoItemList::SetSource(CScheduleItemArray* items, bool refill)
{
    // The old source goes first, so its widths are saved under its own name and its columns do not
    // mix with the new ones.
    Unbind();
    m_source = new CScheduleItemSource(items);
    const CDynString listName = GetListName();
    for (int i = 0; i < GetColumnCount(); ++i) {
        const CDynString title = GetColumnName(i);
        CRegValue value(WidthValuePath(listName, title));
        // The source's own width is the default when reading the stored value. Only the low 16
        // bits count: 0x00010064 gives 100.
        const uint32_t width = value.ReadDword(static_cast<uint32_t>(GetColumnWidth(i)));
        InsertColumn(i, Shown(title), GetColumnFormat(i), static_cast<int>(width & 0xFFFF));
    }
    if (refill)
        Refill();
    // Subscribed with this as the key that Unbind later uses to unsubscribe.
    m_source->Subscribe(this, &AutoItemList::OnArrayChanged);
    return true;
}

void AutoItemList::Unbind()
{
    DeleteAllRows();
    // Needs both the source, for the names, and the columns, for the widths, so it comes before
    // either is removed.
    SaveColumnWidths();
    while (ColumnCount() > 0)
        DeleteColumn(ColumnCount() - 1);
    if (m_source) {
        m_source->Unsubscribe(this, &AutoItemList::OnArrayChanged);
        delete m_source;
        m_source = nullptr;
    }
    // Lets Refill work again for the next source.
    m_filled = false;
    m_rowFilter = CCallback();
}

void AutoItemList::Refill()
{
    // Fills once per binding; later changes arrive through OnArrayChanged.
    if (!m_source || m_filled)
        return;
    m_filled = true;
    DeleteAllRows();
    const uint32_t count = m_source->GetCount();
    ReserveRows(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i)
        InsertRow(i);
}

void AutoItemList::SaveColumnWidths()
{
    const CDynString listName = GetListName();
    // Only the columns the control has: after Unbind there are none left to save.
    for (int i = 0; i < GetColumnCount() && i < ColumnCount(); ++i) {
        // The same path that SetSource reads, so a width returns when a list of that name is bound
        // again.
        CRegValue value(WidthValuePath(listName, GetColumnName(i)));
        value.WriteDword(static_cast<uint32_t>(ColumnWidth(i)));
    }
}

void AutoItemList::RedrawRows()
{
    ++m_redraws;
    Redraw();
}

void AutoItemList::OnArrayChanged(void* list, uint32_t first, int32_t count, bool atEnd, uint32_t)
{
    auto* self = static_cast<AutoItemList*>(list);
    if (!self)
        return;
    if (count > 0) {
        // New rows go at the end whatever the insert position. With 3 items and one inserted at 1,
        // a row for index 3 is added; indexes 0 to 3 are then each shown once, and the redraw
        // gives the old rows their shifted contents. This relies on the rows covering every index
        // beforehand.
        const uint32_t n = static_cast<uint32_t>(self->GetRowCount());
        for (int32_t k = 0; k < count; ++k)
            self->InsertRow(n + static_cast<uint32_t>(k));
        if (!atEnd)
            self->RedrawRows();
        return;
    }
    if (count == 0)
        return;
    // For a removal the array sets atEnd only when it has been emptied.
    if (atEnd) {
        self->DeleteAllRows();
        return;
    }
    // Widened before negating, since the lowest 32-bit value has no positive counterpart.
    const uint32_t removed = static_cast<uint32_t>(-static_cast<int64_t>(count));
    const uint64_t end = static_cast<uint64_t>(first) + removed;
    // Runs from the last row to the first, so deleting one does not shift those still to be
    // visited. It compares indexes, not row positions, and so works in any sort order: with first
    // 2 and 2 removed, indexes 2 and 3 lose their rows and index 5 becomes 3.
    for (int row = self->GetRowCount() - 1; row >= 0; --row) {
        const uint32_t item = self->GetRowData(row);
        if (item >= first && item < end)
            self->DeleteRow(row);
        else if (item >= end)
            self->SetRowData(row, item - removed);
    }
    self->RedrawRows();
}

// ---- CMainList ----

CMainList::CMainList(QWidget* parent) : AutoItemList(parent)
{
    setObjectName(QStringLiteral("schedulelist"));
    SetSmallImages(LoadImageList(IDB_ITEM_IMAGES, 16));
    g_mainList = this;
}

CMainList::~CMainList()
{
    // A list constructed later may have taken the pointer over, and it must then stay.
    if (g_mainList == this)
        g_mainList = nullptr;
}

CMainList* CMainList::Get()
{
    return g_mainList;
}

void CMainList::OnContextMenu(const QPoint& globalPosition)
{
    auto* frame = dynamic_cast<CFrameWnd*>(window());
    // The menu is loaded and tracked by the frame, so a list in any other kind of window shows
    // none.
    if (!frame)
        return;
    QMenu* menu = frame->LoadPopupMenu(IDR_LIST_MENU, 0);
    frame->TrackPopupMenu(menu, globalPosition);
    // The loaded menu is this function's to delete, once tracking has returned.
    delete menu;
}

void CMainList::OnDoubleClick(int)
{
    CMainDoc* doc = CMainDoc::Get();
    // The clicked row is ignored; the document is asked whether editing applies and then acts on
    // its own.
    if (doc && doc->OnUpdateNeedSelection())
        doc->OnEditProject();
}
