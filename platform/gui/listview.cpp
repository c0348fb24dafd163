/*
 * Implements a flat report list as a QTreeView over a small model whose rows are two parallel
 * vectors, a datum and an image index. The view's methods check or clamp positions and then call
 * the model, which changes its vectors inside Qt's change notifications so that the view stays in
 * step. To draw a cell, the delegate offers it to PaintCell first; if that declines, the standard
 * drawing asks the model, which calls back into GetCellText and GetCellImage. The model's changing
 * methods check no ranges themselves, so a new caller has to do it first.
 */
#include "platform/gui/listview.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

// A flat table: no index has a parent or children. The vectors rows and images must keep the same
// length, because one position reads both; every method that inserts, removes or reorders rows
// therefore touches the two together.
class CListModel : public QAbstractItemModel
{
public:
    explicit CListModel(CListView* view) : QAbstractItemModel(view), m_view(view) {}

    struct Column {
        QString title;
        int format = LVCFMT_LEFT;
    };
    std::vector<uint32_t> rows;
    std::vector<int> images; // per row; -1: the owner's GetCellImage decides
    std::vector<Column> columns;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // createIndex checks nothing, so the range test happens here. SelectRow and
        // EnsureRowVisible rely on it: a bad position gives them an invalid index, which they turn
        // into no action.
        if (parent.isValid() || row < 0 || column < 0 || row >= RowCount() || column >= ColumnCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex&) const override { return QModelIndex(); }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : RowCount(); }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= RowCount())
            return QVariant();
        const uint32_t datum = rows[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return m_view->GetCellText(datum, index.column());
        case Qt::DecorationRole: {
            if (index.column() != 0)
                return QVariant();
            const int own = images[static_cast<size_t>(index.row())];
            // An image of 0 or more set on the row wins; a negative one asks the owner by datum.
            // The result is still checked against the image list, so index 5 with three images
            // draws no icon instead of reading past the end.
            const int image = own >= 0 ? own : m_view->GetCellImage(datum);
            const QList<QPixmap>& images = m_view->SmallImages();
            return image >= 0 && image < images.size() ? QVariant(images[image]) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return static_cast<int>(AlignmentOf(index.column()));
        default:
            return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
            return QVariant();
        if (role == Qt::DisplayRole)
            return columns[static_cast<size_t>(section)].title;
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(AlignmentOf(section));
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

    int RowCount() const { return static_cast<int>(rows.size()); }
    int ColumnCount() const { return static_cast<int>(columns.size()); }
    Qt::Alignment AlignmentOf(int column) const
    {
        // An unknown column and any format other than LVCFMT_RIGHT align left, for the title as
        // well as the cells.
        const bool right =
            column >= 0 && column < ColumnCount() && columns[static_cast<size_t>(column)].format == LVCFMT_RIGHT;
        return (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    void InsertColumnAt(int at, const Column& column)
    {
        beginInsertColumns(QModelIndex(), at, at);
        columns.insert(columns.begin() + at, column);
        endInsertColumns();
    }
    void RemoveColumnAt(int at)
    {
        beginRemoveColumns(QModelIndex(), at, at);
        columns.erase(columns.begin() + at);
        endRemoveColumns();
    }
    void InsertRowsAt(int at, const uint32_t* data, const int* rowImages, size_t n)
    {
        // Qt expects the last new row, not the one after it: 3 rows at position 5 are announced as
        // 5 to 7. With n = 0 the range would be reversed, so callers must pass at least one row.
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(n) - 1);
        rows.insert(rows.begin() + at, data, data + n);
        images.insert(images.begin() + at, rowImages, rowImages + n);
        endInsertRows();
    }
    void RemoveRowAt(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        rows.erase(rows.begin() + at);
        images.erase(images.begin() + at);
        endRemoveRows();
    }
    void RemoveAllRows()
    {
        // A model reset makes the view drop its selection and current row, so nothing refers to
        // the removed rows afterwards.
        beginResetModel();
        rows.clear();
        images.clear();
        endResetModel();
    }
    void SetImage(int at, int image)
    {
        images[static_cast<size_t>(at)] = image;
        emit dataChanged(index(at, 0), index(at, 0), {Qt::DecorationRole});
    }
    void SetDatum(int at, uint32_t datum)
    {
        rows[static_cast<size_t>(at)] = datum;
        // Every cell of the row is derived from the datum, so the whole row is reported as
        // changed, from column 0 to the last one.
        emit dataChanged(index(at, 0), index(at, std::max(0, ColumnCount() - 1)));
    }
    void Sort(const std::function<int(uint32_t, uint32_t)>& compare)
    {
        // This signal must come before the rows move, since views use it to store the positions
        // they need to keep; layoutChanged at the end makes them pick up the new ones.
        emit layoutAboutToBeChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
        // Positions are sorted, not the rows, so that images can move along and each old position
        // can be mapped to its new one. Data 30, 10, 20 in ascending order give order = 1, 2, 0
        // and newPosition = 2, 0, 1: the row that was first is now third.
        std::vector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        // The comparison has to be consistent, and must not return a negative value for two equal
        // data, or std::stable_sort has undefined behaviour.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return compare(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]) < 0;
        });
        std::vector<uint32_t> sorted(rows.size());
        std::vector<int> sortedImages(rows.size());
        std::vector<int> newPosition(rows.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sorted[i] = rows[static_cast<size_t>(order[i])];
            sortedImages[i] = images[static_cast<size_t>(order[i])];
            newPosition[static_cast<size_t>(order[i])] = static_cast<int>(i);
        }
        rows.swap(sorted);
        images.swap(sortedImages);
        // Persistent indexes, which carry selection and focus, still hold the old row numbers here
        // although the vectors are already swapped. That works because index() checks only the row
        // count, which sorting does not change.
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        for (const QModelIndex& old : before)
            after.append(index(newPosition[static_cast<size_t>(old.row())], old.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged(QList<QPersistentModelIndex>(), QAbstractItemModel::VerticalSortHint);
    }

private:
    CListView* m_view;
};

namespace
{

// Sits between the view and the standard drawing: it gives PaintCell the first chance at each cell
// and takes the row height from the view.
class CListDelegate : public QStyledItemDelegate
{
public:
    explicit CListDelegate(CListView* view) : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CListView::CellPaint cell{painter,
                                  option.rect,
                                  index.row(),
                                  index.column(),
                                  m_view->GetRowData(index.row()),
                                  (option.state & QStyle::State_Selected) != 0,
                                  (option.state & QStyle::State_HasFocus) != 0,
                                  &option};
        if (!m_view->PaintCell(cell))
            QStyledItemDelegate::paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Only the height is replaced; the width stays the one Qt computes from the cell's
        // content.
        size.setHeight(m_view->RowHeight());
        return size;
    }

private:
    CListView* m_view;
};

} // namespace

// The model and the delegate are children of the view, so Qt deletes them with it; setModel and
// setItemDelegate alone would not take ownership.
CListView::CListView(QWidget* parent) : QTreeView(parent), m_model(new CListModel(this))
{
    setModel(m_model);
    setItemDelegate(new CListDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row and use its height for all. This holds because the delegate's
    // height comes from RowHeight, which knows nothing of the row; heights that differ by row
    // would need this turned off.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // A QTreeView stretches its last column by default. That would override the width set for it,
    // and SaveColumnWidths would store the stretched value.
    header()->setStretchLastSection(false);
    // Without clickable sections the header emits no sectionClicked, and OnColumnClick would not
    // be called.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setMinimumSectionSize(0); // a column is as wide as it was set, however narrow
    // The lambda calls the virtual method, so a subclass's OnColumnClick is reached although the
    // connection is made in the base constructor.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
}

CListView::~CListView() = default;

int CListView::InsertColumn(int index, const QString& title, int format, int width)
{
    // A negative index or one past the end appends: with 3 columns, both -1 and 7 become 3. The
    // caller should use the returned index.
    const int at = index < 0 || index > ColumnCount() ? ColumnCount() : index;
    m_model->InsertColumnAt(at, CListModel::Column{title, format});
    // The width can be set only now, because the header gets its section when the model announces
    // the new column.
    SetColumnWidth(at, width);
    return at;
}

bool CListView::DeleteColumn(int index)
{
    if (index < 0 || index >= ColumnCount())
        return false;
    m_model->RemoveColumnAt(index);
    return true;
}

int CListView::ColumnCount() const
{
    return m_model->ColumnCount();
}

QString CListView::ColumnTitle(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_model->columns[static_cast<size_t>(column)].title : QString();
}

int CListView::ColumnFormat(int column) const
{
    return column >= 0 && column < ColumnCount() ? m_model->columns[static_cast<size_t>(column)].format : LVCFMT_LEFT;
}

int CListView::ColumnWidth(int column) const
{
    // Widths live in the header, not in the model's Column, so a change made by dragging shows up
    // here too.
    return column >= 0 && column < ColumnCount() ? header()->sectionSize(column) : 0;
}

void CListView::SetColumnWidth(int column, int width)
{
    if (column >= 0 && column < ColumnCount())
        header()->resizeSection(column, std::max(0, width));
}

void CListView::SaveColumnWidths(HKEY root, const std::string& key, const ColumnValueName& nameOf) const
{
    for (int column = 0; column < ColumnCount(); ++column)
        RegStoreWrite(root, key, nameOf(column), REG_DWORD, RegDwordBytes(static_cast<uint32_t>(ColumnWidth(column))));
}

void CListView::LoadColumnWidths(HKEY root, const std::string& key, const ColumnValueName& nameOf)
{
    for (int column = 0; column < ColumnCount(); ++column) {
        RegValue value;
        if (!RegStoreRead(root, key, nameOf(column), value) || value.data.size() > 4)
            continue;
        const uint32_t width = RegBytesDword(value.data);
        // Accepts 1 to 32767. A column saved with width 0 is therefore not hidden on loading but
        // keeps the width it has at that moment.
        if (width > 0 && width <= 0x7FFF)
            SetColumnWidth(column, static_cast<int>(width));
    }
}

int CListView::InsertRowAt(int position, uint32_t datum, int image)
{
    const int at = position < 0 || position > GetRowCount() ? GetRowCount() : position;
    m_model->InsertRowsAt(at, &datum, &image, 1);
    return at;
}

int CListView::InsertRowsAt(int position, const std::vector<uint32_t>& data, const std::vector<int>& images)
{
    const int at = position < 0 || position > GetRowCount() ? GetRowCount() : position;
    // The model copies as many images as data, so lists of different length are refused with -1.
    // Empty data insert nothing and return the position they would have had.
    if (data.empty() || images.size() != data.size())
        return data.empty() ? at : -1;
    m_model->InsertRowsAt(at, data.data(), images.data(), data.size());
    return at;
}

bool CListView::SetRowImage(int position, int image)
{
    if (position < 0 || position >= GetRowCount())
        return false;
    m_model->SetImage(position, image);
    return true;
}

int CListView::GetRowImage(int position) const
{
    // The result -1 stands both for a row without an image of its own and for a position that does
    // not exist.
    return position >= 0 && position < GetRowCount() ? m_model->images[static_cast<size_t>(position)] : -1;
}

bool CListView::DeleteRow(int position)
{
    if (position < 0 || position >= GetRowCount())
        return false;
    m_model->RemoveRowAt(position);
    return true;
}

int CListView::DeleteAllRows()
{
    const int count = GetRowCount();
    // An empty list skips the reset, so the view gets no needless notification.
    if (count)
        m_model->RemoveAllRows();
    return count;
}

int CListView::GetRowCount() const
{
    return m_model->RowCount();
}

uint32_t CListView::GetRowData(int position) const
{
    // A bad position gives 0, which cannot be told from a stored datum of 0; check the position
    // first where 0 is a valid datum.
    return position >= 0 && position < GetRowCount() ? m_model->rows[static_cast<size_t>(position)] : 0;
}

bool CListView::SetRowData(int position, uint32_t datum)
{
    if (position < 0 || position >= GetRowCount())
        return false;
    m_model->SetDatum(position, datum);
    return true;
}

int CListView::FindRow(uint32_t datum) const
{
    const auto& rows = m_model->rows;
    // A linear search from the top, so its cost grows with the number of rows; positions change
    // with sorting and deleting, so a result should not be kept across them.
    auto it = std::find(rows.begin(), rows.end(), datum);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void CListView::ReserveRows(int count)
{
    if (count > 0) {
        m_model->rows.reserve(static_cast<size_t>(count));
        m_model->images.reserve(static_cast<size_t>(count));
    }
}

int CListView::GetFirstSelectedRow() const
{
    const QList<int> rows = GetSelectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> CListView::GetSelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model lists rows by its selection ranges, not by position. GetFirstSelectedRow
    // depends on this sort to return the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CListView::SelectRow(int position, bool alone)
{
    const QModelIndex index = m_model->index(position, 0);
    if (!index.isValid())
        return;
    // With alone, Clear drops the earlier selection; without it the row joins the selection.
    // Either way the row also becomes the current one, which GetFocusRow reports.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (alone)
        flags |= QItemSelectionModel::Clear;
    selectionModel()->setCurrentIndex(index, flags);
}

int CListView::GetFocusRow() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

bool CListView::EnsureRowVisible(int position)
{
    const QModelIndex index = m_model->index(position, 0);
    if (!index.isValid())
        return false;
    scrollTo(index, QAbstractItemView::EnsureVisible);
    return true;
}

void CListView::SortRows(const std::function<int(uint32_t, uint32_t)>& compare)
{
    // Fewer than two rows or an empty function leave the model untouched, with no layout signals
    // sent.
    if (compare && GetRowCount() > 1)
        m_model->Sort(compare);
}

void CListView::SetSmallImages(const QList<QPixmap>& images)
{
    m_images = images;
    // The first image sets the icon size for the whole list, and RowHeight takes its height as
    // well. An empty list leaves the icon size as it was.
    if (!images.isEmpty())
        setIconSize(images.first().size());
    Redraw();
}

void CListView::Redraw()
{
    // Repainting is enough to show changed texts, because the model stores none and asks for them
    // on each request.
    viewport()->update();
}

void CListView::SetCellTextSource(std::function<QString(uint32_t, int)> source)
{
    m_textSource = std::move(source);
    Redraw();
}

void CListView::SetDoubleClickHandler(std::function<void(int)> handler)
{
    m_doubleClick = std::move(handler);
}

QString CListView::GetCellText(uint32_t datum, int column) const
{
    return m_textSource ? m_textSource(datum, column) : QString();
}

int CListView::GetCellImage(uint32_t) const
{
    return -1;
}

bool CListView::PaintCell(const CellPaint&)
{
    return false;
}

int CListView::RowHeight() const
{
    const int imageHeight = m_images.isEmpty() ? 0 : m_images.first().height();
    // The larger of text and image decides: a font height of 16 gives 20, which also holds a
    // 16-pixel image (17), while a 24-pixel image raises the row to 25.
    return std::max(fontMetrics().height() + 4, imageHeight + 1);
}

void CListView::OnColumnClick(int)
{
}

void CListView::OnDoubleClick(int row)
{
    if (m_doubleClick)
        m_doubleClick(row);
}

void CListView::OnContextMenu(const QPoint&)
{
}

void CListView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
    // The event counts as handled even when OnContextMenu does nothing, so it does not travel on
    // to the parent widget.
    event->accept();
}

void CListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double click beside the rows, such as below the last one, is reported as -1, so handlers
    // must be ready for it.
    OnDoubleClick(index.isValid() ? index.row() : -1);
}
