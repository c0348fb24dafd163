// CPageTree: the left pane of the main window. The project's starting addresses are its top
// items and, under each, the pages found from it as far as the document has put them in; each
// item holds an address index, and its text is worked out from the record whenever it is drawn.
// The document decides which records appear and where (CQuarnDoc::ShowInTree); the tree keeps the
// items, keeps their images in step with expansion, and fills the file list with what the
// selected item lists. Exactly one exists at a time, reachable through CPageTree::Get().
#pragma once

#include <QString>

#include <unordered_map>

#include "platform/gui/treeview.h"
#include "project/docviews.h"

class CPageTree : public CTreeView, public CDocTree
{
public:
    explicit CPageTree(QWidget* parent = nullptr);
    ~CPageTree() override;
    static CPageTree* Get();

    // Address index of the selected item; -1 when nothing is selected.
    int GetSelectedAddress() override;
    // An item is selected and it is expanded or has no children.
    bool IsSelectedOpen() override;
    // The item whose datum is that address index; null when there is none.
    HTREEITEM FindAddressItem(int index) const;
    // Image and selected image: base + 1 while the item is expanded, else base. False when the
    // index has no item.
    bool SetAddressImage(int index, int base) override;
    // Inserts an item for the record under the item of parentIndex (-1 or 0xFFFF: at the top),
    // with the image, in the order of the texts when sorted, else last. False, and nothing
    // inserted, when the parent has no item.
    bool InsertAddressItem(int index, int parentIndex, int image, bool sorted);

    // ---- CDocTree ----
    void DeleteAllItems() override;
    void InsertAddress(int index, int parentIndex, bool disabled, bool sorted) override;
    // Deletes the item with everything below it; nothing when there is none.
    void DeleteAddress(int index) override;
    bool HasItems() override;
    void SelectFirst() override;
    void Redraw() override { CTreeView::Redraw(); }

    // The text of an address index's item: for a page below its gateway's server its directory
    // and file name, else its full address; for a root its starting address's title, else its
    // full address; empty for an index that is no record.
    static QString ItemText(int index);

    // ---- CTreeView ----
    QString GetItemText(uint32_t datum) const override;
    void OnSelChanged(HTREEITEM item) override;
    void OnItemExpanded(HTREEITEM item, bool expanded) override;
    void OnContextMenu(const QPoint& globalPosition) override;
    void OnDeleteItem(HTREEITEM item, uint32_t datum) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The file list shows what the item lists.
    void FillFileList(HTREEITEM item);

    std::unordered_map<uint32_t, HTREEITEM> m_items; // address index to item
};
