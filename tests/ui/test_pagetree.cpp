// The address tree over a database built here: item texts (a page on its gateway's server, one on
// another server, a starting address with and without its title, no record at all), items only
// under a parent that has one, deletion of whole branches, images that follow expansion of the
// selected item only, the selection filling the file list, and a picture of a small site.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/gui/guitest.h"
#include "tests/ui/viewfixture.h"

using viewtest::Views;

namespace
{

int ImageOf(const CPageTree& tree, int index)
{
    int image = -1, selected = -1;
    tree.GetItemImage(tree.FindAddressItem(index), image, selected);
    EXPECT_EQ(image, selected);
    return image;
}

// A starting page, two pages below it (one disabled), an image, a page on another server and a
// page below that one.
struct Site : Views {
    int root, page, disabled, image, external, belowExternal;
    Site()
    {
        root = Add("http://www.site.example/", ADDR_NONE);
        AddStart(root, "The Site");
        page = Add("http://www.site.example/docs/guide.html", root);
        disabled = Add("http://www.site.example/old/<b>old</b>.html", root);
        image = Add("http://www.site.example/logo.gif", root, 200, 4, 2);
        external = Add("http://elsewhere.example/intro.html", page);
        belowExternal = Add("http://elsewhere.example/more/deep.html?x=1", external);
        Rec(disabled).SetFlag(AF_DISABLED, true);
    }
};

} // namespace

TEST(PageTree, ItemTextsFromTheRecords)
{
    Site s;
    s.ShowAll();
    EXPECT_EQ(QStringLiteral("The Site"), CPageTree::ItemText(s.root));
    EXPECT_EQ(QStringLiteral("/docs/guide.html"), CPageTree::ItemText(s.page)); // on its gateway's server
    EXPECT_EQ(QStringLiteral("http://elsewhere.example/intro.html"), CPageTree::ItemText(s.external));
    // Below the external page, which is its gateway: the same server again.
    EXPECT_EQ(QStringLiteral("/more/deep.html?x=1"), CPageTree::ItemText(s.belowExternal));
    EXPECT_EQ(QString(), CPageTree::ItemText(9999));
    EXPECT_EQ(QString(), CPageTree::ItemText(-1));
    // Texts from servers stay plain text.
    EXPECT_EQ(QStringLiteral("/old/<b>old</b>.html"), CPageTree::ItemText(s.disabled));

    // A starting address without a title shows its address.
    Views v;
    const int bare = v.Add("http://bare.example/start/", ADDR_NONE);
    v.AddStart(bare);
    EXPECT_EQ(QStringLiteral("http://bare.example/start/"), CPageTree::ItemText(bare));
}

TEST(PageTree, ItemsGoOnlyUnderAParentThatHasOneAndGoWithTheirBranch)
{
    Site s;
    ASSERT_TRUE(s.tree.InsertAddressItem(s.root, 0xFFFF, 0, false));
    EXPECT_FALSE(s.tree.InsertAddressItem(s.belowExternal, s.external, 0, false)); // no item yet
    EXPECT_EQ(1, s.tree.GetCount());
    EXPECT_EQ(nullptr, s.tree.FindAddressItem(s.belowExternal));
    ASSERT_TRUE(s.tree.InsertAddressItem(s.external, s.root, 0, true));
    ASSERT_TRUE(s.tree.InsertAddressItem(s.belowExternal, s.external, 0, true));
    ASSERT_TRUE(s.tree.InsertAddressItem(s.page, s.root, 2, true));
    EXPECT_EQ((std::vector<int>{s.page, s.external}), s.Children(s.root)); // "/docs/..." before "http:..."
    EXPECT_EQ(2, ImageOf(s.tree, s.page));
    EXPECT_TRUE(s.tree.HasItems());

    s.tree.DeleteAddress(s.external);
    EXPECT_EQ(nullptr, s.tree.FindAddressItem(s.external));
    EXPECT_EQ(nullptr, s.tree.FindAddressItem(s.belowExternal)); // went with its parent
    EXPECT_EQ((std::vector<int>{s.page}), s.Children(s.root));
    s.tree.DeleteAddress(s.external); // none: nothing happens
    EXPECT_EQ(2, s.tree.GetCount());

    // Through the document: the gateway decides the parent, the disabled mark the image.
    s.tree.DeleteAllItems();
    EXPECT_FALSE(s.tree.HasItems());
    EXPECT_EQ(nullptr, s.tree.FindAddressItem(s.root));
    for (int i = 0; i < s.doc.m_db.GetRecordCount(); ++i)
        s.Rec(i).SetFlag(AF_IN_TREE, false);
    s.ShowAll();
    EXPECT_EQ((std::vector<int>{s.root}), s.Children(-1));
    EXPECT_EQ((std::vector<int>{s.page, s.disabled, s.external}), s.Children(s.root));
    EXPECT_EQ((std::vector<int>{s.belowExternal}), s.Children(s.external));
    EXPECT_EQ(2, ImageOf(s.tree, s.disabled));
    EXPECT_EQ(0, ImageOf(s.tree, s.page));
    EXPECT_EQ(nullptr, s.tree.FindAddressItem(s.image)); // an image is no page
}

TEST(PageTree, SelectionFillsTheFileListAndExpansionOfTheSelectedItemSetsItsImage)
{
    Site s;
    s.ShowAll();
    s.tree.resize(300, 200);
    s.tree.show();
    EXPECT_EQ(-1, s.tree.GetSelectedAddress());
    EXPECT_FALSE(s.tree.IsSelectedOpen());

    // The root has children and is closed: the list shows everything below it, pages as pages.
    s.tree.SelectFirst();
    EXPECT_EQ(s.root, s.tree.GetSelectedAddress());
    EXPECT_FALSE(s.tree.IsSelectedOpen());
    EXPECT_EQ((std::vector<int>{s.root, s.page, s.disabled, s.external, s.belowExternal, s.image}), s.Rows());
    EXPECT_EQ(1, s.list.GetRowImage(0));  // the node itself as a file
    EXPECT_EQ(10, s.list.GetRowImage(1)); // a page below it as a page
    EXPECT_EQ(11, s.list.GetRowImage(2)); // a disabled page

    // Expanding the selected root: open image, and the list shows what is listed under it.
    s.tree.Expand(s.tree.FindAddressItem(s.root), true);
    EXPECT_EQ(1, ImageOf(s.tree, s.root));
    EXPECT_TRUE(s.tree.IsSelectedOpen());
    EXPECT_EQ((std::vector<int>{s.root, s.image}), s.Rows());
    s.tree.Expand(s.tree.FindAddressItem(s.root), false);
    EXPECT_EQ(0, ImageOf(s.tree, s.root));

    // Expanding an item that is not selected leaves its image and the list alone.
    s.tree.Expand(s.tree.FindAddressItem(s.root), true);
    const std::vector<int> rows = s.Rows();
    s.tree.Expand(s.tree.FindAddressItem(s.external), true);
    EXPECT_EQ(0, ImageOf(s.tree, s.external));
    EXPECT_EQ(rows, s.Rows());
    // SetAddressImage follows the expansion: base + 1 while expanded.
    EXPECT_TRUE(s.tree.SetAddressImage(s.external, 2));
    EXPECT_EQ(3, ImageOf(s.tree, s.external));
    EXPECT_FALSE(s.tree.SetAddressImage(s.image, 0));

    // A leaf is open: what it lists.
    s.tree.SelectItem(s.tree.FindAddressItem(s.belowExternal));
    EXPECT_TRUE(s.tree.IsSelectedOpen());
    EXPECT_EQ((std::vector<int>{s.belowExternal}), s.Rows());
    EXPECT_EQ(1, s.list.GetRowImage(0));

    const QImage shot = quarntest::SaveShot(&s.tree, "pagetree_site");
    EXPECT_TRUE(quarntest::HasContent(shot));
}
