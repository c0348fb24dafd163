// The two views in the main window, driven as a user drives them: a click in the tree fills the
// file list, a right click selects the item under the pointer before menu 218 (tree, pages) or
// 217 (files) opens, Delete asks the main window for the Delete command, Tab moves between the
// panes, Enter and a double click open the file through the desktop; and pictures of the window
// after a real run against nginx.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/gui/app.h"
#include "platform/profile.h"
#include "project/quarndoc.h"
#include "project/startstrings.h"
#include "tests/support/servers.h"
#include "tests/support/sitegen.h"
#include "tests/ui/uitest.h"
#include "tests/ui/viewfixture.h"
#include "ui/filelist.h"
#include "ui/pagetree.h"

namespace
{

using quarntest::UiTest;

// What a pop-up menu showed when it opened; it is closed at once.
struct MenuSeen {
    std::vector<uint32_t> ids;
    std::vector<QString> texts;
    int opened = 0;
    void Arm()
    {
        QTimer::singleShot(0, [this] { Look(); });
    }
    void Look()
    {
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(10, [this] { Look(); });
            return;
        }
        ++opened;
        ids.clear();
        texts.clear();
        for (QAction* a : menu->actions()) {
            ids.push_back(a->isSeparator() ? 0 : a->data().toUInt());
            texts.push_back(a->text());
        }
        menu->close();
    }
};

class ViewGestures : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey("Corvantis", "Tarnwick Quarn");
        WriteProfileInt("Proxy", "Checked", 1);
    }

    // A saved project: a root page with a page, a GIF and a text file below it; the GIF stored.
    void MakeProject()
    {
        ASSERT_TRUE(Start());
        doc = g_pQuarnDoc;
        ASSERT_NE(nullptr, doc);
        doc->SetPathName((dir.Path() + "/gestures.kvd").c_str());
        mkdir((dir.Path() + "/gestures").c_str(), 0700);
        auto add = [&](const char* text, int referrer, WORD type, BYTE kind) {
            CUrl url(text, theDefaultUrl, false);
            bool isNew = false;
            const int i = doc->m_db.Add(url, kind, static_cast<WORD>(referrer), &isNew);
            CAddrRec* rec = doc->m_db.GetRecord(i);
            EXPECT_NE(nullptr, rec) << text;
            if (rec) {
                rec->SetStatus(200);
                rec->SetTypeNumber(type);
            }
            return i;
        };
        root = add("http://g.example/", ADDR_NONE, 1, 1);
        doc->m_db.StartAddrs().Add(CStartAddr(0, 0, "", "", "Gestures", 3, 0, 0));
        page = add("http://g.example/sub/page.html", root, 1, 1);
        gif = add("http://g.example/pic.gif", root, 4, 2);
        text = add("http://g.example/sub/notes.txt", page, 2, 1);
        other = add("http://h.example/", ADDR_NONE, 1, 1);
        doc->m_db.StartAddrs().Add(CStartAddr(0, 0, "", "", "Other", 3, 0, static_cast<DWORD>(other)));
        otherPage = add("http://h.example/more.html", other, 1, 1);
        for (int i = 0; i < doc->m_db.GetRecordCount(); ++i)
            doc->ShowInTree(*doc->m_db.GetRecord(i), true, false);
        CActiveAddrDb active(doc->m_db);
        gifPath = doc->m_db.GetRecord(gif)->GetLocalPath().GetText();
        ASSERT_TRUE(quarntest::WriteFile(gifPath, "GIF89a"));
        tree = CPageTree::Get();
        list = CFileList::Get();
        ASSERT_TRUE(tree && list);
        Frame()->SetDetailView(true);
        Frame()->resize(760, 420);
        Frame()->show();
        Frame()->activateWindow();
        ASSERT_TRUE(quarntest::WaitUntil([&] { return Frame()->isActiveWindow(); }));
        // The command states as idle time leaves them (keys without a handler stay off).
        Frame()->UpdateCommandUI();
    }
    QPoint ItemCenter(int index) { return tree->GetItemRect(tree->FindAddressItem(index)).center(); }
    QPoint RowCenter(int index)
    {
        return list->visualRect(list->model()->index(list->FindRow(static_cast<uint32_t>(index)), 0)).center();
    }
    std::vector<int> Rows()
    {
        std::vector<int> out;
        for (int i = 0; i < list->GetRowCount(); ++i)
            out.push_back(static_cast<int>(list->GetRowData(i)));
        return out;
    }

    quarntest::TempDir dir;
    CQuarnDoc* doc = nullptr;
    CPageTree* tree = nullptr;
    CFileList* list = nullptr;
    int root = -1, page = -1, gif = -1, text = -1, other = -1, otherPage = -1;
    std::string gifPath;
};

} // namespace

TEST_F(ViewGestures, ClicksFillTheListAndRightClicksSelectBeforeTheirMenu)
{
    MakeProject();
    EXPECT_EQ(doc->GetTree(), static_cast<CDocTree*>(tree));
    EXPECT_EQ(root, tree->GetSelectedAddress()); // the first item, selected as the project loads
    tree->Expand(tree->FindAddressItem(root), true);
    QCoreApplication::processEvents();

    // A click on the page: the list shows what the page lists.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemCenter(page));
    EXPECT_EQ(page, tree->GetSelectedAddress());
    EXPECT_EQ((std::vector<int>{page, text}), Rows());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemCenter(root));
    EXPECT_EQ((std::vector<int>{root, gif}), Rows());

    // A right click on the page selects it, then menu 218 opens for it.
    MenuSeen seen;
    seen.Arm();
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, ItemCenter(page));
    EXPECT_EQ(1, seen.opened);
    EXPECT_EQ(page, tree->GetSelectedAddress());
    ASSERT_GE(seen.ids.size(), 5u);
    EXPECT_EQ(QStringLiteral("Open with..."), seen.texts[0]); // no stored name: the fixed entries only
    EXPECT_EQ(QStringLiteral("Properties..."), seen.texts[1]);
    EXPECT_EQ(ID_STARTING_ADDRESS_PROPERTIES, seen.ids.back()); // the page menu
    EXPECT_EQ(1, doc->m_selection.GetCount());
    EXPECT_EQ(static_cast<uint32_t>(page), doc->m_selection[0]);

    // In the list: a right click on a file row selects it alone and opens menu 217.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemCenter(root));
    seen.Arm();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, RowCenter(gif));
    EXPECT_EQ(2, seen.opened);
    EXPECT_EQ(ID_DELETE_ADDRESS, seen.ids.back()); // the file menu ends with Delete
    ASSERT_EQ(1, list->GetSelectedRows().size());
    EXPECT_EQ(static_cast<uint32_t>(gif), list->GetRowData(list->GetFirstSelectedRow()));
    EXPECT_EQ(0, doc->m_selectionPagesOnly);
    EXPECT_EQ(static_cast<uint32_t>(gif), doc->m_selection[0]);
    // The root's row is an HTML page shown as a file here (the node itself): menu 217 too; a page
    // row of a closed node is a page: menu 218.
    tree->Expand(tree->FindAddressItem(root), false);
    QCoreApplication::processEvents();
    ASSERT_EQ((std::vector<int>{root, page, gif, text}), Rows());
    seen.Arm();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, RowCenter(page));
    EXPECT_EQ(3, seen.opened);
    EXPECT_EQ(ID_STARTING_ADDRESS_PROPERTIES, seen.ids.back());
    EXPECT_EQ(1, doc->m_selectionPagesOnly);

    // The other root's button, clicked while a page of the first is selected: the other root
    // opens; the selection, the list and the other root's image stay.
    tree->Expand(tree->FindAddressItem(root), true);
    QCoreApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ItemCenter(page));
    ASSERT_EQ(page, tree->GetSelectedAddress());
    const std::vector<int> pageRows = Rows();
    int before = -1, selectedBefore = -1;
    tree->GetItemImage(tree->FindAddressItem(other), before, selectedBefore);
    const QRect otherRect = tree->GetItemRect(tree->FindAddressItem(other));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(otherRect.left() - tree->indentation() / 2 - 1, otherRect.center().y()));
    EXPECT_TRUE(tree->IsExpanded(tree->FindAddressItem(other)));
    EXPECT_EQ(page, tree->GetSelectedAddress());
    EXPECT_EQ(pageRows, Rows());
    int after = -1, selectedAfter = -1;
    tree->GetItemImage(tree->FindAddressItem(other), after, selectedAfter);
    EXPECT_EQ(before, after);

    const QImage shot = quarntest::SaveShot(Frame(), "views_gestures");
    EXPECT_TRUE(quarntest::HasContent(shot));
}

TEST_F(ViewGestures, DeleteTabAndEnter)
{
    MakeProject();
    viewtest::FakeDesktop desktop;
    desktop.apps[".gif"] = viewtest::App("Pictures", "/usr/bin/pictures %f");

    // Tab moves between the panes.
    tree->setFocus();
    ASSERT_TRUE(quarntest::WaitUntil([&] { return tree->hasFocus(); }));
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(0, list->GetFocusRow()); // the first row takes the focus, unselected
    EXPECT_EQ(-1, list->GetFirstSelectedRow());
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_TRUE(tree->hasFocus());
    QTest::keyClick(tree, Qt::Key_Backtab);
    EXPECT_TRUE(list->hasFocus());

    // Delete in either pane runs the Delete command. In the list it asks nothing (the root's own
    // row is marked deleted and stays in the tree); in the tree it asks first about the page
    // (answered Cancel here, so it stays).
    boxAnswer = IDCANCEL;
    boxes.clear();
    ASSERT_GE(list->FindRow(static_cast<uint32_t>(root)), 0);
    list->SelectRow(list->FindRow(static_cast<uint32_t>(root)));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(doc->m_db.GetRecord(root)->HasFlag(AF_DELETED));
    EXPECT_NE(nullptr, tree->FindAddressItem(root));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Delete);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(QuarnString(IDS_ASK_DELETE_ADDRESSES), boxes[0].text);
    EXPECT_FALSE(doc->m_db.GetRecord(root)->HasFlag(AF_HIDDEN));
    boxAnswer = IDOK;

    // Enter on the stored file's row opens it with its type's application.
    tree->Expand(tree->FindAddressItem(root), true);
    QCoreApplication::processEvents();
    list->setFocus();
    list->SelectRow(list->FindRow(static_cast<uint32_t>(gif)));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(1u, desktop.calls.size());
    EXPECT_EQ("OpenFile " + gifPath, desktop.calls[0]);
    // A double click does the same.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowCenter(gif));
    ASSERT_EQ(2u, desktop.calls.size());
    EXPECT_EQ("OpenFile " + gifPath, desktop.calls[1]);
}

// A run of a generated site against nginx through the document of the main window; the tree and
// the list are filled by the run itself, then pictured.
TEST_F(ViewGestures, PicturesAfterARun)
{
    quarntest::TempDir site("quarn-viewsite");
    ASSERT_TRUE(sitegen::GenerateSite(site.Path(), 24, 2));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(site.Path())) << nginx.Log();
    ASSERT_TRUE(Start());
    doc = g_pQuarnDoc;
    doc->SetPathName((dir.Path() + "/site.kvd").c_str());
    doc->m_settings.SetNumber(PS_SERVER_WAIT, 0);
    doc->m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    CUrl url((nginx.BaseUrl() + "/index.html").c_str(), theDefaultUrl, false);
    bool isNew = false;
    const int start = doc->m_db.Add(url, 1, ADDR_NONE, &isNew);
    doc->m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "Generated site", 5, 0, static_cast<DWORD>(start)));
    doc->ShowInTree(*doc->m_db.GetRecord(start), true, false);
    tree = CPageTree::Get();
    list = CFileList::Get();
    SetIdleHook([this](LONG count) {
        const bool more = app->OnIdle(count);
        if (doc->IsRunning())
            doc->OnIdleTick();
        return more;
    });
    Frame()->SetDetailView(true);
    Frame()->resize(900, 560);
    Frame()->show();
    doc->OnProjectStart();
    ASSERT_TRUE(quarntest::RunLoopUntil([&] { return !doc->IsRunning(); }, 120000));
    SetIdleHook(IdleHook());

    // Every page went into the tree below the starting address, and the list shows the files.
    ASSERT_GE(tree->GetCount(), 20);
    tree->SelectFirst();
    tree->Expand(tree->GetRootItem(), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Generated site"), tree->GetItemText(tree->GetItemData(tree->GetRootItem())));
    EXPECT_GE(list->GetRowCount(), 1);
    quarntest::SaveShot(Frame(), "views_after_run_root");
    // A page of the site, closed: everything below it.
    HTREEITEM pageItem = tree->GetChildItem(tree->GetRootItem());
    ASSERT_NE(nullptr, pageItem);
    tree->SelectItem(pageItem);
    QCoreApplication::processEvents();
    EXPECT_GE(list->GetRowCount(), 2);
    list->OnColumnClick(2); // by size
    const QImage shot = quarntest::SaveShot(Frame(), "views_after_run_page");
    EXPECT_TRUE(quarntest::HasContent(shot));
}
