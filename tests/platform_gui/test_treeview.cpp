// The tree view: items by datum with texts from the owner, sorted and last insertion, deletion
// of whole branches with the owner told of every item, selection and expansion handlers, images
// that follow the selection, and the lines and buttons it draws.
#include <QApplication>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gui/treeview.h"
#include "tests/support/gui/guitest.h"

namespace
{

class Tree : public CTreeView
{
public:
    std::map<uint32_t, QString> texts;
    std::vector<uint32_t> deleted;
    std::vector<HTREEITEM> selections;
    std::vector<std::pair<uint32_t, bool>> expansions;

    QString GetItemText(uint32_t datum) const override
    {
        auto it = texts.find(datum);
        return it == texts.end() ? QString() : it->second;
    }
    void OnSelChanged(HTREEITEM item) override { selections.push_back(item); }
    void OnItemExpanded(HTREEITEM item, bool expanded) override
    {
        expansions.emplace_back(GetItemData(item), expanded);
    }
    void OnDeleteItem(HTREEITEM, uint32_t datum) override { deleted.push_back(datum); }

    HTREEITEM Add(uint32_t datum, const char* text, HTREEITEM parent = nullptr, bool sorted = false)
    {
        texts[datum] = QString::fromUtf8(text);
        return InsertItem(datum, 0, 0, parent, sorted);
    }
    std::vector<uint32_t> Children(HTREEITEM parent) const
    {
        std::vector<uint32_t> out;
        for (HTREEITEM c = GetChildItem(parent); c; c = GetNextSiblingItem(c))
            out.push_back(GetItemData(c));
        return out;
    }
};

QList<QPixmap> TwoImages()
{
    QPixmap closed(16, 16), open(16, 16);
    closed.fill(Qt::red);
    open.fill(Qt::green);
    return {closed, open};
}

} // namespace

TEST(TreeView, SortedInsertionFollowsTextsIgnoringCaseAndLastAppends)
{
    Tree tree;
    HTREEITEM root = tree.Add(1, "root");
    tree.Add(10, "delta", root, true);
    tree.Add(11, "Alpha", root, true);
    tree.Add(12, "charlie", root, true);
    tree.Add(13, "alpha", root, true); // after the equal text
    tree.Add(14, "zulu-last", root, false);
    tree.Add(15, "bravo", root, true);
    EXPECT_EQ((std::vector<uint32_t>{11, 13, 15, 12, 10, 14}), tree.Children(root));
    EXPECT_EQ(7, tree.GetCount());
    EXPECT_EQ(root, tree.GetRootItem());
    EXPECT_EQ(nullptr, tree.GetParentItem(root));
    EXPECT_EQ(root, tree.GetParentItem(tree.GetChildItem(root)));
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_FALSE(tree.ItemHasChildren(tree.GetChildItem(root)));
    // The model's rows agree with the handles after insertions in the middle.
    const QModelIndex rootIndex = tree.model()->index(0, 0);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(tree.texts[tree.Children(root)[static_cast<size_t>(row)]],
                  tree.model()->index(row, 0, rootIndex).data().toString());
}

TEST(TreeView, DeletingABranchTellsTheOwnerOfEveryItemDeepestFirst)
{
    Tree tree;
    HTREEITEM a = tree.Add(1, "a");
    HTREEITEM b = tree.Add(2, "b", a);
    HTREEITEM c = tree.Add(3, "c", b);
    tree.Add(4, "d", a);
    HTREEITEM e = tree.Add(5, "e");
    // A deep chain goes without recursion.
    HTREEITEM deep = c;
    for (uint32_t i = 100; i < 5100; ++i)
        deep = tree.InsertItem(i, 0, 0, deep, false);
    ASSERT_EQ(5005, tree.GetCount());
    ASSERT_TRUE(tree.DeleteItem(b));
    EXPECT_EQ(3, tree.GetCount());
    ASSERT_EQ(5002u, tree.deleted.size());
    EXPECT_EQ(5099u, tree.deleted.front()); // the deepest first
    EXPECT_EQ(2u, tree.deleted.back());     // the item itself last
    EXPECT_EQ((std::vector<uint32_t>{4}), tree.Children(a));
    EXPECT_FALSE(tree.DeleteItem(nullptr));

    tree.deleted.clear();
    tree.DeleteAllItems();
    EXPECT_EQ(0, tree.GetCount());
    EXPECT_EQ(nullptr, tree.GetRootItem());
    EXPECT_EQ(3u, tree.deleted.size());
    (void)e;
}

TEST(TreeView, SelectionAndExpansionReachTheHandlersAndImagesFollowTheSelection)
{
    Tree tree;
    tree.SetImages(TwoImages());
    HTREEITEM a = tree.Add(1, "a");
    HTREEITEM b = tree.Add(2, "b", a);
    tree.SetItemImage(a, 0, 1);
    tree.resize(200, 120);
    tree.show();

    ASSERT_TRUE(tree.SelectItem(a));
    ASSERT_EQ(1u, tree.selections.size());
    EXPECT_EQ(a, tree.selections.back());
    EXPECT_EQ(a, tree.GetSelectedItem());
    const QModelIndex ia = tree.model()->index(0, 0);
    // The selected image while selected, the other one otherwise.
    EXPECT_EQ(QColor(Qt::green),
              tree.model()->data(ia, Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(0, 0));
    tree.SelectItem(b); // not visible yet: the view shows it
    EXPECT_EQ(b, tree.GetSelectedItem());
    EXPECT_EQ(QColor(Qt::red), tree.model()->data(ia, Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(0, 0));

    tree.expansions.clear();
    tree.Expand(a, false);
    tree.Expand(a, true);
    EXPECT_TRUE(tree.IsExpanded(a));
    ASSERT_EQ(2u, tree.expansions.size());
    EXPECT_EQ(std::make_pair(1u, false), tree.expansions[0]);
    EXPECT_EQ(std::make_pair(1u, true), tree.expansions[1]);

    // Deleting the selected item moves the selection on, and the handler hears of it.
    tree.selections.clear();
    tree.DeleteItem(b);
    EXPECT_EQ(a, tree.GetSelectedItem());
    ASSERT_FALSE(tree.selections.empty());
    EXPECT_EQ(a, tree.selections.back());

    EXPECT_EQ(a, tree.HitTest(tree.GetItemRect(a).center()));
    EXPECT_EQ(nullptr, tree.HitTest(QPoint(5, 110)));
}

TEST(TreeView, DrawsLinesButtonsAndPlainTexts)
{
    Tree tree;
    tree.SetImages(TwoImages());
    HTREEITEM a = tree.Add(1, "<b>not bold</b>");
    HTREEITEM b = tree.Add(2, "second level", a);
    tree.Add(3, "third level", b);
    tree.Add(4, "sibling", a);
    tree.Add(5, "another root");
    tree.Expand(a, true);
    tree.resize(220, 140);
    tree.show();
    const QImage shot = quarntest::SaveShot(&tree, "treeview_lines");
    ASSERT_TRUE(quarntest::HasContent(shot));
    EXPECT_EQ(QStringLiteral("<b>not bold</b>"), tree.model()->index(0, 0).data().toString());
    // The button of the collapsed "second level": a box with a plus, left of its image.
    const QImage view = tree.viewport()->grab().toImage();
    const QRect rb = tree.GetItemRect(b);
    const int boxX = rb.left() - tree.indentation() / 2 - 1;
    const int midY = rb.top() + rb.height() / 2;
    const QColor base = tree.palette().color(QPalette::Base);
    EXPECT_NE(base, view.pixelColor(boxX, midY - 2)) << "the plus's upright";
    EXPECT_NE(base, view.pixelColor(boxX - 4, midY)) << "the box's side";
    EXPECT_EQ(base, view.pixelColor(boxX - 2, midY - 2)) << "inside the box";
}
