/*
 * Shows the open project's address records as a tree. Each item carries its record's index as its
 * datum, from which the text is worked out through the database. A map leads the other way, from
 * index to item, so that changes of image, insertions and deletions asked for by index find their
 * item without a search through the tree. The deletion handlers keep that map in step, since a
 * stale entry would hand out a dead item. Selecting an item, or opening and closing the selected
 * one, refills the file list with its folder.
 */
#include "ui/pagetree.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/gui/frame.h"
#include "platform/gui/guitext.h"
#include "platform/gui/resource.h"
#include "project/quarndoc.h"
#include "project/startaddr.h"
#include "ui/addressmenu.h"
#include "ui/filelist.h"
#include "ui/resources.h"

namespace
{

// The tree built last, or null when there is none; the destructor clears it only if it still names
// the tree being destroyed.
CPageTree* g_pageTree = nullptr;

// The record of an address index in the open project's database; null when it is none.
CAddrRec* RecordOf(int index)
{
    return g_pQuarnDoc && index >= 0 ? g_pQuarnDoc->m_db.GetRecord(index) : nullptr;
}

QString Display(const CBuf& text)
{
    return BytesToDisplay(text.GetData(), static_cast<size_t>(text.GetLength()));
}

} // namespace

CPageTree::CPageTree(QWidget* parent) : CTreeView(parent)
{
    g_pageTree = this;
    setObjectName(QStringLiteral("pagetree"));
    SetImages(LoadImageList(IDB_TREE_IMAGES, 16));
}

CPageTree::~CPageTree()
{
    // The document must not keep a pointer to a destroyed tree. If it has been given another one
    // meanwhile, that one stays.
    if (g_pQuarnDoc && g_pQuarnDoc->GetTree() == this)
        g_pQuarnDoc->SetTree(nullptr);
    if (g_pageTree == this)
        g_pageTree = nullptr;
}

CPageTree* CPageTree::Get()
{
    return g_pageTree;
}

// Chooses the shortest text that still identifies the record. A placeholder or a record with a
// referrer shows only path and file name when its gateway is on the same host, and its full
// address otherwise. Other records are start addresses, which show their title if they have one.
// An index without a record gives an empty text.
QString CPageTree::ItemText(int index)
{
    CAddrRec* rec = RecordOf(index);
    if (!rec)
        return QString();
    CActiveAddrDb active(g_pQuarnDoc->m_db);
    if (rec->IsPlaceholder() || rec->GetReferrerIndex() != ADDR_NONE) {
        const CAddrRec* gateway = rec->GetGateway();
        if (gateway && gateway->GetHostNumber() == rec->GetHostNumber())
            return BytesToDisplay((std::string(rec->GetPath()) + rec->GetFileName()).c_str());
        return Display(rec->GetUrlText());
    }
    const CStartAddr* start = rec->GetStartAddr();
    if (start && *start->GetTitle())
        return BytesToDisplay(start->GetTitle());
    return Display(rec->GetUrlText());
}

QString CPageTree::GetItemText(uint32_t datum) const
{
    return ItemText(static_cast<int>(datum));
}

int CPageTree::GetSelectedAddress()
{
    HTREEITEM item = GetSelectedItem();
    return item ? static_cast<int>(GetItemData(item)) : -1;
}

// An item without children counts as open, the same rule FillFileList uses for the list's
// contents.
bool CPageTree::IsSelectedOpen()
{
    HTREEITEM item = GetSelectedItem();
    return item && (!ItemHasChildren(item) || IsExpanded(item));
}

HTREEITEM CPageTree::FindAddressItem(int index) const
{
    if (index < 0)
        return nullptr;
    auto it = m_items.find(static_cast<uint32_t>(index));
    return it == m_items.end() ? nullptr : it->second;
}

// Images come in pairs, the closed one at the base and the open one right after it. With base 2 an
// expanded item gets 3. The result is false when the record has no item.
bool CPageTree::SetAddressImage(int index, int base)
{
    HTREEITEM item = FindAddressItem(index);
    if (!item)
        return false;
    const int image = IsExpanded(item) ? base + 1 : base;
    return SetItemImage(item, image, image);
}

// A negative parent or ADDR_NONE puts the item at the top level. A parent that is named but has no
// item makes the call fail, so parents have to be inserted before their children.
bool CPageTree::InsertAddressItem(int index, int parentIndex, int image, bool sorted)
{
    if (index < 0)
        return false;
    HTREEITEM parent = nullptr;
    if (parentIndex >= 0 && parentIndex != ADDR_NONE) {
        parent = FindAddressItem(parentIndex);
        if (!parent)
            return false;
    }
    HTREEITEM item = InsertItem(static_cast<uint32_t>(index), image, image, parent, sorted);
    if (!item)
        return false;
    // The first item of a record stands for it (the document puts each record in once).
    m_items.emplace(static_cast<uint32_t>(index), item);
    return true;
}

void CPageTree::InsertAddress(int index, int parentIndex, bool disabled, bool sorted)
{
    InsertAddressItem(index, parentIndex, disabled ? 2 : 0, sorted);
}

void CPageTree::DeleteAddress(int index)
{
    if (HTREEITEM item = FindAddressItem(index))
        DeleteItem(item);
}

void CPageTree::DeleteAllItems()
{
    CTreeView::DeleteAllItems();
    // Cleared outright, so the map is empty whether or not the base class reported each item to
    // OnDeleteItem.
    m_items.clear();
}

bool CPageTree::HasItems()
{
    return GetRootItem() != nullptr;
}

void CPageTree::SelectFirst()
{
    if (HTREEITEM first = GetRootItem())
        SelectItem(first);
}

// The entry goes only if it names this very item. A second item for the same record isn't in the
// map, and deleting it must not take away the entry of the first.
void CPageTree::OnDeleteItem(HTREEITEM item, uint32_t datum)
{
    auto it = m_items.find(datum);
    if (it != m_items.end() && it->second == item)
        m_items.erase(it);
}

void CPageTree::FillFileList(HTREEITEM item)
{
    CFileList* list = CFileList::Get();
    if (!item || !list || !g_pQuarnDoc)
        return;
    const bool open = !ItemHasChildren(item) || IsExpanded(item);
    list->FillFolder(static_cast<int>(GetItemData(item)), open, g_pQuarnDoc->m_showOnlyNew != 0);
}

void CPageTree::OnSelChanged(HTREEITEM item)
{
    FillFileList(item);
}

void CPageTree::OnItemExpanded(HTREEITEM item, bool expanded)
{
    const CAddrRec* rec = item ? RecordOf(static_cast<int>(GetItemData(item))) : nullptr;
    if (!rec || item != GetSelectedItem())
        return;
    // The same pairs as in InsertAddress: 0 and 1 for an enabled record, 2 and 3 for a disabled
    // one, so a disabled record that is expanded gets 2 * 1 + 1 = 3.
    const int image = 2 * (rec->HasFlag(AF_DISABLED) ? 1 : 0) + (expanded ? 1 : 0);
    SetItemImage(item, image, image);
    FillFileList(item);
}

// The document has to collect the selection first; if that fails, or the selected item has no
// record, no menu opens.
void CPageTree::OnContextMenu(const QPoint& globalPosition)
{
    if (!g_pQuarnDoc || !g_pQuarnDoc->CollectSelection(false))
        return;
    if (RecordOf(GetSelectedAddress()))
        ShowAddressContextMenu(IDM_PAGE_MENU, globalPosition);
}

void CPageTree::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        CTreeView::mousePressEvent(event);
        return;
    }
    // A right click selects the item under the pointer first, as a left click would, and then
    // opens the menu for it.
    const QPoint at = event->position().toPoint();
    // A click beside the items leaves the selection alone, and the menu then opens for the item
    // already selected.
    if (HTREEITEM item = HitTest(at))
        SelectItem(item);
    setFocus(Qt::MouseFocusReason);
    event->accept();
    OnContextMenu(viewport()->mapToGlobal(at));
}

void CPageTree::contextMenuEvent(QContextMenuEvent* event)
{
    // The right button's press has opened the menu already; this one is the menu key's.
    if (event->reason() == QContextMenuEvent::Mouse) {
        event->accept();
        return;
    }
    CTreeView::contextMenuEvent(event);
}

void CPageTree::keyPressEvent(QKeyEvent* event)
{
    // The deletion runs as a command of the main frame, and nothing is sent when the tree's window
    // is not such a frame. The key still goes on to the base class afterwards.
    if (event->key() == Qt::Key_Delete && g_pQuarnDoc) {
        if (CFrameWnd* frame = dynamic_cast<CFrameWnd*>(window()))
            frame->ExecuteCommand(ID_DELETE_ADDRESS);
    }
    CTreeView::keyPressEvent(event);
}

// The direction is ignored, so Tab and Shift+Tab both lead to the file list. Without a list the
// base class moves the focus forward.
bool CPageTree::focusNextPrevChild(bool)
{
    // Tab goes to the file list, the other pane.
    if (CFileList* list = CFileList::Get()) {
        list->setFocus(Qt::TabFocusReason);
        return true;
    }
    return CTreeView::focusNextPrevChild(true);
}
