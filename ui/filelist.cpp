/*
 * Shows the files of the selected address and keeps the rows in step with the document while a run
 * changes them. FillFolder empties the list, walks the records in batches and hands each batch to
 * AddFolderRows; messages handled between batches may add or remove rows, or start another fill.
 * m_listed answers quickly whether an address has a row, so each path that inserts or deletes rows
 * must update it. m_pageRows marks where pages end during a fill, and m_fillGeneration lets an
 * overtaken fill notice and stop. Menus and drags work on the selection that the document collects
 * from here.
 */
#include "ui/filelist.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <memory>
#include <unordered_map>

#include "platform/gui/frame.h"
#include "platform/gui/guitext.h"
#include "platform/gui/resource.h"
#include "platform/profile.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/addressmenu.h"
#include "ui/filerows.h"
#include "ui/pagetree.h"
#include "ui/resources.h"

namespace
{

CFileList* g_fileList = nullptr;

const char kSettings[] = "Settings";
const int kDefaultWidths[FILE_COLUMNS] = {100, 70, 50, 70, 200};
// Records walked per batch, and also the progress step, so the two advance together.
const int kFillStep = 128;

enum : UINT { IDS_POPULATING = 7221 };

std::string ColumnEntry(int column)
{
    return "Col" + std::to_string(column);
}

// Does nothing when the top-level window is not a CFrameWnd, as when the list stands alone.
void RouteCommand(QWidget* from, uint32_t id)
{
    if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(from->window()))
        frame->ExecuteCommand(id);
}

} // namespace

CFileList::CFileList(QWidget* parent) : CListView(parent)
{
    g_fileList = this;
    setObjectName(QStringLiteral("filelist"));
    for (int i = 0; i < FILE_COLUMNS; ++i) {
        // Only the low 16 bits of a stored width are used, which keeps it between 0 and 65535.
        const int width = static_cast<int>(
            GetProfileInt(kSettings, ColumnEntry(i), static_cast<uint32_t>(DefaultColumnWidth(i))) & 0xFFFF);
        InsertColumn(i, LoadResString(7161 + i), i == 2 || i == 3 ? LVCFMT_RIGHT : LVCFMT_LEFT, width);
    }
    SetSmallImages(LoadImageList(IDB_FILE_IMAGES, 16));
    setDragEnabled(false); // the drag is our own: the files as a list of addresses
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                // A selected row reports one index per column; taking column 0 alone counts each
                // row once. If several rows arrive together, the last one visited stays.
                // Deselecting changes nothing.
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0)
                        m_lastSelected = static_cast<int>(GetRowData(index.row()));
            });
    SetReportView(false);
}

CFileList::~CFileList()
{
    // Disconnected first, so that removing the rows below cannot run the handler during
    // destruction.
    disconnect(selectionModel(), nullptr, this, nullptr);
    // The widths are kept as the report view shows them.
    DeleteAllRows();
    // The list view hides every column but the first, so all are shown again before their widths
    // are read.
    SetReportView(true);
    SaveColumnWidths();
    // Cleared only if the document still points here; otherwise it would lose a list that has
    // since taken this one's place. The same holds for g_fileList.
    if (g_pQuarnDoc && g_pQuarnDoc->GetFileList() == this)
        g_pQuarnDoc->SetFileList(nullptr);
    if (g_fileList == this)
        g_fileList = nullptr;
}

CFileList* CFileList::Get()
{
    return g_fileList;
}

int CFileList::DefaultColumnWidth(int column) const
{
    if (column < 0 || column >= FILE_COLUMNS)
        return 0;
    // The widths fit a font whose digits are 5 pixels wide; a wider font widens them alike.
    const double digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const double scale = digit > 5.0 ? digit / 5.0 : 1.0;
    // With digits 7 pixels wide the scale is 1.4, so 100 becomes 140 and 70 becomes 98; adding 0.5
    // rounds to the nearest pixel.
    return static_cast<int>(kDefaultWidths[column] * scale + 0.5);
}

void CFileList::SaveColumnWidths() const
{
    for (int i = 0; i < FILE_COLUMNS; ++i)
        WriteProfileInt(kSettings, ColumnEntry(i), static_cast<uint32_t>(ColumnWidth(i)));
}

void CFileList::SetReportView(bool report)
{
    m_report = report;
    header()->setVisible(report);
    for (int i = 1; i < ColumnCount(); ++i)
        setColumnHidden(i, !report);
}

void CFileList::SelectAllRows()
{
    setFocus();
    SelectAll();
}

void CFileList::SelectAll()
{
    selectAll();
}

// ---- Rows ----

bool CFileList::IsListed(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_listed.size() && m_listed[static_cast<size_t>(index)];
}

void CFileList::MarkListed(int index, bool listed)
{
    if (index < 0)
        return;
    // Grows on demand, because a run can add records with higher indexes than any listed so far.
    if (static_cast<size_t>(index) >= m_listed.size())
        m_listed.resize(static_cast<size_t>(index) + 1, false);
    m_listed[static_cast<size_t>(index)] = listed;
}

void CFileList::InsertRow(int index, int image, int position)
{
    if (index < 0)
        return;
    InsertRowAt(position, static_cast<uint32_t>(index), image);
    MarkListed(index, true);
}

void CFileList::DeleteAllRows()
{
    CListView::DeleteAllRows();
    m_listed.clear();
    m_pageRows = 0;
    // Tells a fill still in its loop that its rows are gone; it compares this number after each
    // progress check.
    ++m_fillGeneration;
}

void CFileList::AddOrRedrawAddress(int index, int image)
{
    if (!IsListed(index))
        InsertRow(index, image);
    else
        Redraw();
}

bool CFileList::SetAddressImage(int index, int image)
{
    // The flag spares a search through the rows for addresses that have none, which matters when a
    // run reports many.
    const int row = IsListed(index) ? FindRow(static_cast<uint32_t>(index)) : -1;
    return row >= 0 && SetRowImage(row, image);
}

void CFileList::RemoveAddress(int index)
{
    const int row = IsListed(index) ? FindRow(static_cast<uint32_t>(index)) : -1;
    if (row < 0)
        return;
    DeleteRow(row);
    // InsertRow does not refuse a second row for the same address, so the flag is cleared only if
    // no other row is left.
    MarkListed(index, FindRow(static_cast<uint32_t>(index)) >= 0);
    // Taking a row out of the page block moves its end up. With 5 page rows, removing row 2 leaves
    // 4, and the next pages still go in directly before the files.
    if (row < m_pageRows)
        --m_pageRows;
}

bool CFileList::HasFocus()
{
    return hasFocus() || window()->focusWidget() == this;
}

void CFileList::GetSelectedRows(std::vector<Row>& rows)
{
    rows.clear();
    for (int row : CListView::GetSelectedRows())
        rows.push_back({static_cast<int>(GetRowData(row)), GetRowImage(row)});
}

QString CFileList::GetCellText(uint32_t datum, int column) const
{
    return FileRowText(static_cast<int>(datum), column);
}

void CFileList::AddFolderRows(const std::vector<CFolderRow>& rows)
{
    std::vector<uint32_t> pages, files;
    std::vector<int> pageImages, fileImages;
    for (const CFolderRow& r : rows) {
        // A record the run put in meanwhile keeps its one row.
        if (IsListed(static_cast<int>(r.index)))
            continue;
        // Marked here because the bulk insert below bypasses InsertRow. It also drops an index
        // that turns up twice in one batch.
        MarkListed(static_cast<int>(r.index), true);
        (r.page ? pages : files).push_back(r.index);
        (r.page ? pageImages : fileImages).push_back(r.image);
    }
    if (!pages.empty()) {
        // With 3 pages already listed, a batch of 2 pages and 4 files puts the pages at rows 3 and
        // 4, raises the block to 5 and appends the files.
        InsertRowsAt(m_pageRows, pages, pageImages);
        m_pageRows += static_cast<int>(pages.size());
    }
    if (!files.empty())
        InsertRowsAt(-1, files, fileImages);
}

void CFileList::FillFolder(int index, bool open, bool onlyNew)
{
    DeleteAllRows();
    // Taken after DeleteAllRows, which raises the number itself; taken earlier, the fill would see
    // itself as overtaken.
    const unsigned generation = m_fillGeneration;
    if (!g_pQuarnDoc)
        return;
    CQuarnDoc& doc = *g_pQuarnDoc;
    CFolderWalk walk(doc.m_db, index, open, onlyNew, !doc.m_settings.GetKeywords().IsEmpty());
    if (!walk.IsValid())
        return;
    ReserveRows(open ? doc.m_db.GetRecord(index)->GetChildren() : 1000);
    std::unique_ptr<CDocProgress> progress;
    if (CDocHost* host = doc.GetHost())
        progress = host->CreateProgress(QuarnString(IDS_POPULATING), true, false, 2000);
    if (progress) {
        progress->SetRange(0, doc.m_db.GetRecordCount() - index);
        progress->SetStep(kFillStep);
    }
    std::vector<CFolderRow> rows;
    for (;;) {
        rows.clear();
        const bool more = walk.Step(kFillStep, rows);
        // Added before the end test, since the last step can still return rows.
        AddFolderRows(rows);
        if (!more)
            break;
        if (progress) {
            // Cancel is looked at (and pending messages handled) every 128 records.
            const bool cancelled = progress->CheckCancel();
            // Tested before the cancel result, and left without touching m_pageRows, which may by
            // now belong to a newer fill. A plain cancel instead keeps the rows listed so far.
            if (m_fillGeneration != generation)
                return; // the list was filled or emptied again meanwhile
            if (cancelled)
                break;
            progress->StepIt();
        }
    }
    // The block counts only during a fill; at 0, later removals leave it alone.
    m_pageRows = 0;
}

// ---- Sorting, clicks and keys ----

void CFileList::OnColumnClick(int column)
{
    if (column < 0 || column >= FILE_COLUMNS || GetRowCount() == 0)
        return;
    // Each row's key once, not at every comparison.
    std::unordered_map<uint32_t, CFileRowKey> keys;
    for (int row = 0; row < GetRowCount(); ++row) {
        const uint32_t datum = GetRowData(row);
        if (!keys.count(datum))
            keys.emplace(datum, FileRowKey(static_cast<int>(datum), column));
    }
    const bool descending = FileSortDescending(column);
    SortRows([&](uint32_t a, uint32_t b) {
        const CFileRowKey& ka = keys[a];
        const CFileRowKey& kb = keys[b];
        // Descending order swaps the arguments instead of negating the result, since negation
        // would place equal keys before each other and break the strict ordering a sort needs.
        return descending ? CompareFileRowKeys(kb, ka, column) : CompareFileRowKeys(ka, kb, column);
    });
    // Turned round after the sort, so the next click on this column sorts the other way.
    ToggleFileSortDescending(column);
    if (m_lastSelected >= 0)
        EnsureRowVisible(FindRow(static_cast<uint32_t>(m_lastSelected)));
}

void CFileList::OnDoubleClick(int row)
{
    if (row >= 0)
        RouteCommand(this, ID_OPEN_FILE);
}

void CFileList::OnContextMenu(const QPoint& globalPosition)
{
    if (!g_pQuarnDoc || !g_pQuarnDoc->CollectSelection(false))
        return;
    // The choice reads m_selectionPagesOnly, so the selection has to be collected first, as the
    // test above does.
    ShowAddressContextMenu(g_pQuarnDoc->m_selectionPagesOnly ? IDM_PAGE_MENU : IDM_FILE_MENU, globalPosition);
}

void CFileList::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button's press has opened the menu already; this one is the menu key's.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    CListView::contextMenuEvent(event);
}

void CFileList::focusInEvent(QFocusEvent* event)
{
    CListView::focusInEvent(event);
    // The first row takes the focus when none has it, without being selected.
    if (!currentIndex().isValid() && GetRowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
}

void CFileList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && g_pQuarnDoc)
        RouteCommand(this, ID_DELETE_ADDRESS);
    CListView::keyPressEvent(event);
}

// The direction is ignored: with two panes, Tab and Shift+Tab both lead to the tree.
bool CFileList::focusNextPrevChild(bool)
{
    // Tab goes to the address tree, the other pane.
    if (CPageTree* tree = CPageTree::Get()) {
        tree->setFocus(Qt::TabFocusReason);
        return true;
    }
    return CListView::focusNextPrevChild(true);
}

// ---- The mouse: the menu and dragging out ----

void CFileList::mousePressEvent(QMouseEvent* event)
{
    m_dragStart = event->position().toPoint();
    m_dragButtons = event->buttons() & (Qt::LeftButton | Qt::RightButton);
    if (event->button() != Qt::RightButton) {
        CListView::mousePressEvent(event);
        return;
    }
    // A right click on a row that is not selected selects it alone; on a selected one it keeps
    // the selection. Then the menu opens for what is selected.
    const QModelIndex at = indexAt(m_dragStart);
    // A click below the rows matches neither branch, so the selection stays and the menu opens for
    // it.
    if (at.isValid() && !selectionModel()->isSelected(at))
        SelectRow(at.row());
    else if (at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    setFocus(Qt::MouseFocusReason);
    event->accept();
    OnContextMenu(viewport()->mapToGlobal(m_dragStart));
    // Forgotten once the menu call returns, so that a later move cannot start a drag from this
    // press.
    m_dragButtons = Qt::NoButton;
}

void CFileList::mouseMoveEvent(QMouseEvent* event)
{
    // The button of the press must still be down and the pointer far enough away. With a drag
    // distance of 10, moving 6 across and 4 down is enough.
    if (m_dragButtons && (event->buttons() & m_dragButtons) &&
        (event->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, which runs its own event loop, so one press starts at most one
        // drag.
        m_dragButtons = Qt::NoButton;
        StartDrag();
        return;
    }
    CListView::mouseMoveEvent(event);
}

QStringList CFileList::DragPaths()
{
    QStringList paths;
    if (!g_pQuarnDoc || !g_pQuarnDoc->CollectSelection(false))
        return paths;
    CQuarnDoc& doc = *g_pQuarnDoc;
    CActiveAddrDb active(doc.m_db);
    for (int i = 0; i < doc.m_selection.GetCount(); ++i) {
        CAddrRec* rec = doc.m_db.GetRecord(static_cast<int>(doc.m_selection[i]));
        if (!rec)
            continue;
        const CBuf path = rec->GetLocalPath();
        if (path.IsEmpty())
            continue;
        const QString file = QString::fromLocal8Bit(path.GetData(), path.GetLength());
        // Leaves out directories and files that have gone from the disk since they were retrieved.
        if (QFileInfo(file).isFile())
            paths.append(file);
    }
    return paths;
}

QMimeData* CFileList::MakeDragData()
{
    const QStringList paths = DragPaths();
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    // The caller owns the result; StartDrag passes it on to the QDrag, which then owns it.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void CFileList::StartDrag()
{
    QMimeData* data = MakeDragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Only copy and link are offered, never move, so a target is not invited to take the project's
    // files away.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}
