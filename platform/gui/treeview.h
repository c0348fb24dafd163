// CTreeView: a tree of items, each holding a 32-bit datum and a pair of images (one drawn while
// the item is not selected, one while it is). Texts are asked of the view's owner (GetItemText)
// whenever an item is drawn or compared, so a changed record needs a redraw, not an item update.
// An item handle stays valid until its item is deleted; the owner hears of every deleted item
// (OnDeleteItem), so that a map it keeps from data to items stays exact. Selection changes,
// expansion and the context menu go to virtual handlers. Texts from outside are drawn as plain
// text.
#pragma once

#include <QList>
#include <QPixmap>
#include <QTreeView>

#include <cstdint>

class CTreeModel;
struct CTreeNode;
using HTREEITEM = CTreeNode*;

class CTreeView : public QTreeView
{
public:
    explicit CTreeView(QWidget* parent = nullptr);
    ~CTreeView() override;

    // ---- Items ----
    // Inserts an item under parent (null: at the top level), last or, when sorted, in the order of
    // the texts ignoring case (after the items of equal text). Handles given to the view must be
    // live items of it.
    HTREEITEM InsertItem(uint32_t datum, int image, int selectedImage, HTREEITEM parent, bool sorted);
    // Deletes the item with everything below it; false for null.
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    int GetCount() const;

    HTREEITEM GetRootItem() const; // the first item of the top level
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const; // null for a top-level item
    bool ItemHasChildren(HTREEITEM item) const;
    uint32_t GetItemData(HTREEITEM item) const;
    bool SetItemImage(HTREEITEM item, int image, int selectedImage);
    bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;

    // ---- Selection, expansion, places ----
    HTREEITEM GetSelectedItem() const;
    // Selects the item (null: nothing), which tells OnSelChanged when the selection changes.
    bool SelectItem(HTREEITEM item);
    bool Expand(HTREEITEM item, bool expand);
    bool IsExpanded(HTREEITEM item) const;
    bool EnsureVisible(HTREEITEM item);
    // The item at a point of the viewport; null when none.
    HTREEITEM HitTest(const QPoint& viewportPoint) const;
    QRect GetItemRect(HTREEITEM item) const;

    // The images the items' image numbers index.
    void SetImages(const QList<QPixmap>& images);
    const QList<QPixmap>& Images() const { return m_images; }
    // Draws every item again from the owner's texts.
    void Redraw();

    // ---- What the owner supplies ----
    virtual QString GetItemText(uint32_t datum) const;
    virtual void OnSelChanged(HTREEITEM newItem);
    virtual void OnItemExpanded(HTREEITEM item, bool expanded);
    virtual void OnContextMenu(const QPoint& globalPosition);
    // Called for each item that goes, deepest first, while its handle is still valid.
    virtual void OnDeleteItem(HTREEITEM item, uint32_t datum);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    friend class CTreeModel;
    CTreeModel* m_model;
    QList<QPixmap> m_images;
};
