/*
 * Keeps a tree of heap-allocated nodes and shows it through Qt's model/view classes, with the node
 * pointer serving as both the public item handle and the internal pointer of a model index. Calls
 * on the view turn a handle into an index or change the model, which brackets each structural
 * change with Qt's begin and end notifications. Texts are not stored: painting and sorted
 * insertion ask the view's virtual handler for them by datum. Qt's selection and expansion signals
 * are turned back into handles and passed to the owner's handlers. Deleted nodes are first taken
 * out of the tree, then reported to the owner, then freed.
 */
#include "platform/gui/treeview.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

// Nodes are linked by raw pointers and owned by the model. A node must stay at its address while
// it lives, because callers and model indexes hold that address.
struct CTreeNode {
    uint32_t datum = 0;
    int image = 0;
    int selectedImage = 0;
    CTreeNode* parent = nullptr;
    int row = 0; // position among the parent's children, kept exact on every change
    std::vector<CTreeNode*> children;
};

// The root is a member rather than a heap node, and its address marks the top level. It has no
// parent and is never turned into a valid index.
class CTreeModel : public QAbstractItemModel
{
public:
    explicit CTreeModel(CTreeView* view) : QAbstractItemModel(view), m_view(view) {}
    // Frees what is left without calling OnDeleteItem. The model is a QObject child of the view,
    // so it goes in a base class destructor, when the overriding handlers are already gone.
    ~CTreeModel() override { FreeChildren(&root); }

    CTreeNode root; // the invisible parent of the top level
    // Items on all levels, not counting the root.
    int count = 0;

    CTreeNode* NodeOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<CTreeNode*>(index.internalPointer()) : nullptr;
    }
    // The row comes from the node itself, so this takes no search but is right only while the row
    // numbers are exact. Null and the root both give the invalid index, Qt's name for the top
    // level.
    QModelIndex IndexOf(const CTreeNode* node) const
    {
        return !node || node == &root ? QModelIndex() : createIndex(node->row, 0, const_cast<CTreeNode*>(node));
    }
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        const CTreeNode* p = parent.isValid() ? NodeOf(parent) : &root;
        if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
            return QModelIndex();
        return createIndex(row, 0, p->children[static_cast<size_t>(row)]);
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        const CTreeNode* node = NodeOf(child);
        return node ? IndexOf(node->parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // By Qt's convention only column 0 has children.
        if (parent.isValid() && parent.column() != 0)
            return 0;
        const CTreeNode* p = parent.isValid() ? NodeOf(parent) : &root;
        return static_cast<int>(p->children.size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override { return rowCount(parent) > 0; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const CTreeNode* node = NodeOf(index);
        if (!node)
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_view->GetItemText(node->datum);
        case Qt::DecorationRole: {
            // The current index decides here, not the set of selected rows. That is why the view
            // must repaint the item that was left when the current one changes.
            const bool selected = m_view->currentIndex() == index;
            const int image = selected ? node->selectedImage : node->image;
            const QList<QPixmap>& images = m_view->Images();
            // A number outside the list means no image: with three images, 0 to 2 are drawn, while
            // -1 or 3 gives none.
            return image >= 0 && image < images.size() ? QVariant(images[image]) : QVariant();
        }
        default:
            return QVariant();
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Takes ownership of the node and returns it as the handle. A sorted insert relies on the
    // siblings already being in the order of their present texts; earlier unsorted inserts or
    // changed texts make the position found arbitrary.
    CTreeNode* Insert(CTreeNode* parent, std::unique_ptr<CTreeNode> node, bool sorted)
    {
        std::vector<CTreeNode*>& siblings = parent->children;
        size_t at = siblings.size();
        if (sorted) {
            const QString text = m_view->GetItemText(node->datum);
            size_t lo = 0, hi = siblings.size();
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                // Going right on equality puts a new item after its equals. With "a", "B", "c" and
                // new text "b": mid 1 compares equal, so lo becomes 2; mid 2 is greater, so hi
                // becomes 2, and the item goes in at 2.
                if (QString::compare(m_view->GetItemText(siblings[mid]->datum), text, Qt::CaseInsensitive) <= 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            at = lo;
        }
        const int row = static_cast<int>(at);
        // Qt must hear of the insertion before the vector changes, and of its end only once the
        // rows are renumbered, since views may ask for indexes straight away.
        beginInsertRows(IndexOf(parent), row, row);
        CTreeNode* raw = node.release();
        raw->parent = parent;
        siblings.insert(siblings.begin() + static_cast<long>(at), raw);
        Renumber(parent, at);
        ++count;
        endInsertRows();
        return raw;
    }

    // The node leaves the tree first and is freed last. Qt may move the current item while the
    // removal is being announced, so OnSelChanged can run before OnDeleteItem does.
    void Remove(CTreeNode* node)
    {
        CTreeNode* parent = node->parent;
        const int row = node->row;
        beginRemoveRows(IndexOf(parent), row, row);
        parent->children.erase(parent->children.begin() + row);
        Renumber(parent, static_cast<size_t>(row));
        // Counted while the subtree is still whole. An item with two children, one of which has a
        // child of its own, takes 1 + 3 = 4 off the count.
        count -= 1 + CountBelow(node);
        endRemoveRows();
        Release(node);
    }

    // Empties the tree inside one model reset, then releases the detached nodes, so the handlers
    // already see an empty tree. A reset clears the current item without a signal, so OnSelChanged
    // is not called.
    void RemoveAll()
    {
        beginResetModel();
        std::vector<CTreeNode*> top;
        top.swap(root.children);
        count = 0;
        endResetModel();
        for (CTreeNode* node : top)
            Release(node);
    }

    // Counts the descendants but not the node itself, using a stack of its own instead of
    // recursion.
    static int CountBelow(const CTreeNode* node)
    {
        int n = 0;
        std::vector<const CTreeNode*> stack(node->children.begin(), node->children.end());
        while (!stack.empty()) {
            const CTreeNode* top = stack.back();
            stack.pop_back();
            ++n;
            stack.insert(stack.end(), top->children.begin(), top->children.end());
        }
        return n;
    }

private:
    // Rows before the changed position keep their numbers, so only those from there on are
    // rewritten.
    static void Renumber(CTreeNode* parent, size_t from)
    {
        for (size_t i = from; i < parent->children.size(); ++i)
            parent->children[i]->row = static_cast<int>(i);
    }
    // Tells the owner of every item of the subtree, deepest first, then frees it. Iterative, so a
    // tree thousands of levels deep cannot exhaust the stack.
    void Release(CTreeNode* top)
    {
        // The flag says whether a node's children have been pushed. For A with children B and C, A
        // is marked and stays, C and B go on top, and the order of release is C, B, A.
        std::vector<std::pair<CTreeNode*, bool>> stack{{top, false}};
        while (!stack.empty()) {
            // A copy, not a reference: pushing the children may move the stack's storage.
            auto [node, expanded] = stack.back();
            if (!expanded) {
                stack.back().second = true;
                for (CTreeNode* child : node->children)
                    stack.emplace_back(child, false);
                continue;
            }
            stack.pop_back();
            // The node and its ancestors still exist here, but its children are already freed, so
            // a handler must not walk down from the item.
            m_view->OnDeleteItem(node, node->datum);
            delete node;
        }
    }
    static void FreeChildren(CTreeNode* parent)
    {
        std::vector<CTreeNode*> stack(parent->children.begin(), parent->children.end());
        parent->children.clear();
        while (!stack.empty()) {
            CTreeNode* node = stack.back();
            stack.pop_back();
            // The children are copied to the stack before the node holding their list is deleted.
            stack.insert(stack.end(), node->children.begin(), node->children.end());
            delete node;
        }
    }

    CTreeView* m_view;
};

CTreeView::CTreeView(QWidget* parent) : QTreeView(parent), m_model(new CTreeModel(this))
{
    // The model comes first: the selection model connected below and header section 0 exist only
    // once it is set. Setting another model later would bring a new selection model without this
    // connection.
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    // Lets Qt take one row's height for all rows instead of measuring each item.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setIndentation(19);
    setTextElideMode(Qt::ElideNone);
    // The column grows with the longest text shown (as far as the header's sampling of rows goes),
    // so long addresses scroll sideways instead of being cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Only the rows on screen are measured: every text is worked out by the owner when asked.
    header()->setResizeContentsPrecision(0);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Brings the item that was left back to its unselected image.
                if (previous.isValid())
                    update(previous);
                // The handle is null when nothing is current any more.
                OnSelChanged(m_model->NodeOf(current));
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnItemExpanded(m_model->NodeOf(index), true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnItemExpanded(m_model->NodeOf(index), false); });
}

CTreeView::~CTreeView()
{
    // The owner's handlers must not run while the view is half destroyed.
    disconnect(selectionModel(), nullptr, this, nullptr);
}

HTREEITEM CTreeView::InsertItem(uint32_t datum, int image, int selectedImage, HTREEITEM parent, bool sorted)
{
    // The root stands in for a null parent, so the model needs no special case for the top level.
    CTreeNode* p = parent ? parent : &m_model->root;
    auto node = std::make_unique<CTreeNode>();
    node->datum = datum;
    node->image = image;
    node->selectedImage = selectedImage;
    return m_model->Insert(p, std::move(node), sorted);
}

bool CTreeView::DeleteItem(HTREEITEM item)
{
    if (!item)
        return false;
    m_model->Remove(item);
    return true;
}

void CTreeView::DeleteAllItems()
{
    m_model->RemoveAll();
}

int CTreeView::GetCount() const
{
    return m_model->count;
}

HTREEITEM CTreeView::GetRootItem() const
{
    return m_model->root.children.empty() ? nullptr : m_model->root.children.front();
}

HTREEITEM CTreeView::GetChildItem(HTREEITEM item) const
{
    // Null means the top level here too, so this then gives the same item as GetRootItem.
    const CTreeNode* node = item ? item : &m_model->root;
    return node->children.empty() ? nullptr : node->children.front();
}

HTREEITEM CTreeView::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item || !item->parent)
        return nullptr;
    // Relies on the exact row: for the last of three siblings, row 2, next is 3, which is not
    // below 3, so the answer is null.
    const size_t next = static_cast<size_t>(item->row) + 1;
    return next < item->parent->children.size() ? item->parent->children[next] : nullptr;
}

HTREEITEM CTreeView::GetParentItem(HTREEITEM item) const
{
    // The root is never handed out as a handle; callers see null in its place.
    return !item || item->parent == &m_model->root ? nullptr : item->parent;
}

bool CTreeView::ItemHasChildren(HTREEITEM item) const
{
    return item && !item->children.empty();
}

uint32_t CTreeView::GetItemData(HTREEITEM item) const
{
    // The 0 for a null handle looks the same as an item whose datum is 0.
    return item ? item->datum : 0;
}

bool CTreeView::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (!item)
        return false;
    item->image = image;
    item->selectedImage = selectedImage;
    const QModelIndex index = m_model->IndexOf(item);
    // Naming only the decoration role tells the view that the text has not changed.
    emit m_model->dataChanged(index, index, {Qt::DecorationRole});
    return true;
}

bool CTreeView::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item)
        return false;
    image = item->image;
    selectedImage = item->selectedImage;
    return true;
}

HTREEITEM CTreeView::GetSelectedItem() const
{
    return m_model->NodeOf(currentIndex());
}

bool CTreeView::SelectItem(HTREEITEM item)
{
    if (!item) {
        // Clearing the current index is what leads to OnSelChanged with null; clearing the
        // selection then removes the highlight, which the first call leaves.
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return true;
    }
    const QModelIndex index = m_model->IndexOf(item);
    // OnSelChanged runs inside this call when the current item changes, so the item must still
    // exist when the handler returns. Scrolling then expands collapsed ancestors, which can lead
    // to OnItemExpanded.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    return true;
}

bool CTreeView::Expand(HTREEITEM item, bool expand)
{
    if (!item)
        return false;
    setExpanded(m_model->IndexOf(item), expand);
    return true;
}

bool CTreeView::IsExpanded(HTREEITEM item) const
{
    return item && isExpanded(m_model->IndexOf(item));
}

bool CTreeView::EnsureVisible(HTREEITEM item)
{
    if (!item)
        return false;
    scrollTo(m_model->IndexOf(item));
    return true;
}

HTREEITEM CTreeView::HitTest(const QPoint& viewportPoint) const
{
    return m_model->NodeOf(indexAt(viewportPoint));
}

QRect CTreeView::GetItemRect(HTREEITEM item) const
{
    return item ? visualRect(m_model->IndexOf(item)) : QRect();
}

void CTreeView::SetImages(const QList<QPixmap>& images)
{
    m_images = images;
    // The first image sets the icon size for all; an empty list leaves the earlier size in place.
    if (!images.isEmpty())
        setIconSize(images.first().size());
    Redraw();
}

void CTreeView::Redraw()
{
    // A QTreeView paints on its viewport, so that is the widget to update. This only schedules the
    // repaint, which then asks for the texts again.
    viewport()->update();
}

QString CTreeView::GetItemText(uint32_t) const
{
    return QString();
}

void CTreeView::OnSelChanged(HTREEITEM)
{
}

void CTreeView::OnItemExpanded(HTREEITEM, bool)
{
}

void CTreeView::OnContextMenu(const QPoint&)
{
}

void CTreeView::OnDeleteItem(HTREEITEM, uint32_t)
{
}

void CTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
    // Accepting the event keeps it from going on to the parent widget.
    event->accept();
}

// Dotted lines joining each item to its parent and siblings, and a boxed plus or minus on items
// that have children.
void CTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    const CTreeNode* node = m_model->NodeOf(index);
    if (!node)
        return;
    const int indent = indentation();
    const int midY = rect.top() + rect.height() / 2;
    QPen dotted(palette().color(QPalette::Mid));
    dotted.setStyle(Qt::DotLine);
    // The view goes on using this painter, so its pen is put back at the end.
    painter->save();
    painter->setPen(dotted);
    // The item's own column: up to its parent, on to its next sibling, across to its image.
    int right = rect.right() + 1;
    // The middle of the rightmost column. With an indent of 19 and rect.right() at 37, right is 38
    // and midX is 38 - 9 - 1 = 28; for the parent's column right becomes 19 and midX 9.
    int midX = right - indent / 2 - 1;
    const bool hasNext = static_cast<size_t>(node->row) + 1 < node->parent->children.size();
    // The very first item has nothing above it, so its line starts at its middle rather than at
    // the top edge.
    const bool topOfAll = node->parent == &m_model->root && node->row == 0;
    painter->drawLine(midX, topOfAll ? midY : rect.top(), midX, hasNext ? rect.bottom() : midY);
    painter->drawLine(midX, midY, right - 2, midY);
    // The columns of its ancestors: a line where an ancestor has siblings still to come.
    for (const CTreeNode* up = node->parent; up && up != &m_model->root; up = up->parent) {
        right -= indent;
        midX = right - indent / 2 - 1;
        // The line passes through the whole row, joining the ancestor to its next sibling further
        // down.
        if (static_cast<size_t>(up->row) + 1 < up->parent->children.size())
            painter->drawLine(midX, rect.top(), midX, rect.bottom());
    }
    if (!node->children.empty()) {
        const int half = 4;
        // The same x as the item's own vertical line, worked out again because the loop has moved
        // midX to the ancestors' columns.
        const int boxX = rect.right() + 1 - indent / 2 - 1;
        const QRect box(boxX - half, midY - half, 2 * half, 2 * half);
        painter->setPen(palette().color(QPalette::Dark));
        // Drawn after the lines, so the fill hides the dots behind the box.
        painter->fillRect(box, palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(palette().color(QPalette::Text));
        painter->drawLine(boxX - 2, midY, boxX + 2, midY);
        // The second stroke turns the minus into a plus while the item is collapsed.
        if (!isExpanded(index))
            painter->drawLine(boxX, midY - 2, boxX, midY + 2);
    }
    painter->restore();
}
