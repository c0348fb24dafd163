// Starting addresses: adding (new, promoted from a link, given again), the address completion of
// the carrier, New Starting Address and Starting Address Properties through the host's dialog,
// Copy Url and Paste with the clipboard block, and enabling and disabling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "project/startaddrdata.h"
#include "project/startstrings.h"
#include "tests/project/startfakes.h"

using namespace starttest;

namespace
{

std::string Str(const CString& s)
{
    return s.GetString();
}

CStartAddrData Carrier(const char* address, int boundary = 0, int depth = 3, int extDepth = 0)
{
    CStartAddrData d;
    d.m_address = address;
    d.m_boundary = boundary;
    d.m_depth = depth;
    d.m_extDepth = extDepth;
    return d;
}

// A root page with a page below it that links to a page of another directory, which has a page and
// an image of its own below it.
struct LinkedSite : StartDoc {
    int root, page, link, deeper, image;
    LinkedSite()
    {
        root = AddRoot("http://site.test/", 1, "Site");
        page = Add("http://site.test/a.html", root);
        link = Add("http://site.test/docs/", page);
        deeper = Add("http://site.test/docs/b.html", link);
        image = Add("http://site.test/docs/i.gif", link, 200, 4, 2);
        ShowAll();
    }
};

} // namespace

// What the carrier makes of a typed address: "http://" in front unless it names a scheme or a
// drive, and an account and password after "//" taken out.
TEST(StartAddrData, SetAddressCompletesAndCleans)
{
    struct Row {
        const char* typed;
        const char* completed;
        const char* account;
        const char* password;
    } rows[] = {
        {"www.example.com", "http://www.example.com", "", ""},
        {"http://www.example.com/a/", "http://www.example.com/a/", "", ""},
        {"HTTPS://Host/x", "HTTPS://Host/x", "", ""},
        {"ftp://ftp.example.org/pub/", "ftp://ftp.example.org/pub/", "", ""},
        {"c:\\dir\\file.htm", "c:\\dir\\file.htm", "", ""},
        {"D:/x/y.html", "D:/x/y.html", "", ""},
        {"http://bob:s3cret@host.test/p/", "http://host.test/p/", "bob", "s3cret"},
        {"ftp://anon:me@ftp.test/", "ftp://ftp.test/", "anon", "me"},
        {"bob:pw@host.test/", "http://host.test/", "bob", "pw"},
        {"http://bob@host.test/", "http://bob@host.test/", "", ""},   // no password: left alone
        {"http://host.test/a:b@c", "http://host.test/a:b@c", "", ""}, // '/' before the '@'
        {"mailto:joe@example.com", "mailto:joe@example.com", "", ""}, // a mailto text is no host
        {"news:comp.lang.c", "news:comp.lang.c", "", ""},
        {"gopher://g.test/", "gopher://g.test/", "", ""},
        {"", "http://", "", ""},
    };
    for (const Row& row : rows) {
        CStartAddrData d;
        CString text = row.typed;
        d.SetAddress(text);
        EXPECT_EQ(row.typed, Str(d.m_address)) << row.typed; // the member took the text as it came
        EXPECT_EQ(row.completed, Str(text)) << row.typed;
        EXPECT_EQ(row.account, Str(d.m_account)) << row.typed;
        EXPECT_EQ(row.password, Str(d.m_password)) << row.typed;
    }
    // Given its own address member, the member ends completed.
    CStartAddrData d;
    d.m_address = "u:p@h.test/x";
    d.SetAddress(d.m_address);
    EXPECT_EQ("http://h.test/x", Str(d.m_address));
    EXPECT_EQ("u", Str(d.m_account));
    // The constructor's defaults.
    CStartAddrData fresh;
    EXPECT_EQ(0, fresh.m_boundary);
    EXPECT_EQ(3, fresh.m_depth);
    EXPECT_EQ(0, fresh.m_extDepth);
    EXPECT_TRUE(fresh.m_address.IsEmpty() && fresh.m_title.IsEmpty() && fresh.m_alias1.IsEmpty());
}

TEST(StartAddrs, ANewAddressGetsARecordAStartingAddressAndATreeItem)
{
    StartDoc p;
    CStartAddrData d = Carrier("bob:pw@www.example.com/dir/", 2, 7, 2);
    d.m_title = "Example";
    EXPECT_EQ(0, p.doc.AddStartingAddress(d));
    EXPECT_EQ("http://www.example.com/dir/", Str(d.m_address));
    const int index = p.Find("http://www.example.com/dir/");
    ASSERT_GE(index, 0);
    ASSERT_EQ(1, p.Starts().GetCount());
    const CStartAddr& s = p.Starts()[0];
    EXPECT_EQ(static_cast<DWORD>(index), s.GetAddressIndex());
    EXPECT_EQ(2, s.GetBoundary());
    EXPECT_EQ(7, s.GetDepth());
    EXPECT_EQ(2, s.GetExternalDepth());
    EXPECT_STREQ("bob", s.GetAccount());
    EXPECT_STREQ("pw", s.GetPassword());
    EXPECT_STREQ("Example", s.GetTitle());
    EXPECT_EQ(0u, s.GetLastRun());
    EXPECT_EQ(0u, s.Get(SA_RESERVED));
    EXPECT_EQ(ADDR_NONE, p.Rec(index).GetReferrerIndex());
    EXPECT_EQ(1, p.Rec(index).GetLinkKind());
    ASSERT_EQ(1u, p.tree.items.size());
    EXPECT_EQ(index, p.tree.items[0].index);
    EXPECT_EQ(-1, p.tree.items[0].parent);
    EXPECT_TRUE(p.host.infos.empty());
    EXPECT_EQ(0, p.doc.m_lastStartAddr);
    EXPECT_TRUE(p.doc.IsModified());

    CStartAddrData second = Carrier("ftp://ftp.example.org/");
    EXPECT_EQ(1, p.doc.AddStartingAddress(second));
    EXPECT_EQ(2, p.Starts().GetCount());
}

TEST(StartAddrs, AnAddressThatCannotBeStoredIsReported)
{
    for (const char* text : {"mailto:joe@example.com", "news:comp.lang.c"}) {
        StartDoc p;
        CStartAddrData d = Carrier(text);
        EXPECT_EQ(-1, p.doc.AddStartingAddress(d)) << text;
        ASSERT_EQ(1u, p.host.infos.size()) << text;
        EXPECT_EQ(QuarnString(IDS_ADDRESS_INVALID), p.host.infos[0]);
        EXPECT_EQ(0, p.doc.m_db.GetRecordCount());
        EXPECT_EQ(0, p.Starts().GetCount());
        EXPECT_EQ(-1, p.doc.m_lastStartAddr);
    }
}

TEST(StartAddrs, NothingIsAddedWhileRunning)
{
    StartDoc p;
    p.doc.MoveRun(RunEvent::Start);
    CStartAddrData d = Carrier("http://site.test/");
    EXPECT_EQ(-1, p.doc.AddStartingAddress(d));
    EXPECT_EQ(0, p.doc.m_db.GetRecordCount());
    p.doc.OnNewStartingAddress();
    EXPECT_TRUE(p.host.dialogs.empty());
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
}

// A link of the project added as a starting address becomes a root at the top of the tree, its
// pages move below it, and the user is told.
TEST(StartAddrs, ALinkIsPromotedAndItsPagesMoveUnderIt)
{
    LinkedSite p;
    // Every page sits under its gateway, here the root.
    ASSERT_EQ(p.root, p.tree.Parent(p.link));
    ASSERT_EQ(p.root, p.tree.Parent(p.deeper));
    p.Rec(p.link).SetFlag(AF_DISABLED | AF_DELETED, true);
    CStartAddrData d = Carrier("http://site.test/docs/", 3, 2, 1);
    EXPECT_EQ(1, p.doc.AddStartingAddress(d));
    EXPECT_EQ(2, p.Starts().GetCount());
    EXPECT_EQ(static_cast<DWORD>(p.link), p.Starts()[1].GetAddressIndex());
    EXPECT_EQ(3, p.Starts()[1].GetBoundary());
    CAddrRec& link = p.Rec(p.link);
    EXPECT_TRUE(link.IsRoot());
    EXPECT_FALSE(link.HasFlag(AF_DISABLED | AF_DELETED | AF_HIDDEN));
    EXPECT_EQ(-1, p.tree.Parent(p.link));
    EXPECT_EQ(p.link, p.tree.Parent(p.deeper));
    EXPECT_EQ(p.root, p.tree.Parent(p.page));
    EXPECT_EQ(-2, p.tree.Parent(p.image)); // files have no tree item
    ASSERT_EQ(1u, p.host.infos.size());
    EXPECT_EQ(QuarnString(IDS_ADDRESS_PROMOTED), p.host.infos[0]);
    EXPECT_EQ(1, p.doc.m_lastStartAddr);
    // Its records now take their starting address from the new root.
    CActiveAddrDb active(p.doc.m_db);
    EXPECT_EQ(&p.Starts()[1], p.Rec(p.deeper).GetStartAddr());
}

// A root given again replaces its starting address whole (its last run too), and a deleted one
// comes back; no second starting address is ever made for one record.
TEST(StartAddrs, ARootGivenAgainReplacesItsStartingAddress)
{
    LinkedSite p;
    p.Starts()[0].SetLastRun(12345);
    CStartAddrData d = Carrier("http://site.test/", 2, 9, 3);
    d.m_title = "Again";
    EXPECT_EQ(0, p.doc.AddStartingAddress(d));
    ASSERT_EQ(1, p.Starts().GetCount());
    EXPECT_EQ(2, p.Starts()[0].GetBoundary());
    EXPECT_EQ(9, p.Starts()[0].GetDepth());
    EXPECT_STREQ("Again", p.Starts()[0].GetTitle());
    EXPECT_STREQ("", p.Starts()[0].GetAccount());
    EXPECT_EQ(0u, p.Starts()[0].GetLastRun());
    EXPECT_EQ(1, p.tree.redraws);
    EXPECT_TRUE(p.host.infos.empty());

    // Deleted (the mark, hidden and out of the tree) with its starting address still there.
    p.Rec(p.root).SetFlag(AF_DELETED | AF_DISABLED | AF_HIDDEN, true);
    p.doc.RemoveFromTree(p.Rec(p.root));
    CStartAddrData again = Carrier("http://site.test/");
    EXPECT_EQ(0, p.doc.AddStartingAddress(again));
    EXPECT_EQ(1, p.Starts().GetCount());
    EXPECT_FALSE(p.Rec(p.root).HasFlag(AF_DELETED | AF_DISABLED | AF_HIDDEN));
    EXPECT_EQ(-1, p.tree.Parent(p.root));

    // Deleted with its starting address gone: a new one is appended.
    p.Rec(p.root).SetFlag(AF_DELETED, true);
    p.Starts().RemoveAt(0);
    CStartAddrData third = Carrier("http://site.test/");
    EXPECT_EQ(0, p.doc.AddStartingAddress(third));
    ASSERT_EQ(1, p.Starts().GetCount());
    EXPECT_EQ(static_cast<DWORD>(p.root), p.Starts()[0].GetAddressIndex());
}

// A root that no starting address names is given one of its own; the first starting address
// stays as it was.
TEST(StartAddrs, ARootWithoutStartingAddressGetsItsOwn)
{
    StartDoc p;
    const int first = p.AddRoot("http://one.test/");
    const int orphan = p.Add("http://two.test/", ADDR_NONE);
    CStartAddrData d = Carrier("http://two.test/", 1);
    EXPECT_EQ(1, p.doc.AddStartingAddress(d));
    ASSERT_EQ(2, p.Starts().GetCount());
    EXPECT_EQ(static_cast<DWORD>(first), p.Starts()[0].GetAddressIndex());
    EXPECT_EQ(static_cast<DWORD>(orphan), p.Starts()[1].GetAddressIndex());
    EXPECT_TRUE(p.Rec(orphan).IsRoot());
}

TEST(StartAddrs, NewStartingAddressPresetsTheLastValuesAndKeepsWhatWasChosen)
{
    StartDoc p;
    p.host.user = [](CStartAddrData& d) {
        d.m_address = "www.one.test";
        d.m_boundary = 3;
        d.m_depth = 12;
        d.m_extDepth = 4;
        d.m_account = "acc";
        d.m_password = "pw";
        d.m_title = "One";
        return true;
    };
    p.doc.OnNewStartingAddress();
    ASSERT_EQ(1u, p.host.dialogs.size());
    EXPECT_TRUE(p.host.dialogs[0].editable);
    EXPECT_EQ(0, p.host.dialogs[0].data.m_boundary);
    EXPECT_EQ(3, p.host.dialogs[0].data.m_depth);
    EXPECT_EQ(0, p.host.dialogs[0].data.m_extDepth);
    EXPECT_TRUE(p.host.dialogs[0].data.m_address.IsEmpty());
    ASSERT_EQ(1, p.Starts().GetCount());
    EXPECT_STREQ("One", p.Starts()[0].GetTitle());
    EXPECT_GE(p.Find("http://www.one.test/"), 0);

    // The next one starts from those values (the title and address are not kept).
    p.host.user = nullptr; // Cancel
    p.doc.OnNewStartingAddress();
    ASSERT_EQ(2u, p.host.dialogs.size());
    const CStartAddrData& second = p.host.dialogs[1].data;
    EXPECT_EQ(3, second.m_boundary);
    EXPECT_EQ(12, second.m_depth);
    EXPECT_EQ(4, second.m_extDepth);
    EXPECT_EQ("acc", Str(second.m_account));
    EXPECT_EQ("pw", Str(second.m_password));
    EXPECT_TRUE(second.m_title.IsEmpty());
    EXPECT_EQ(1, p.Starts().GetCount());
}

// Properties of the selected page's starting address: preset from it (aliases too), replaced on
// OK with its last run kept.
TEST(StartAddrs, PropertiesEditTheGoverningStartingAddress)
{
    LinkedSite p;
    p.Starts()[0].SetLastRun(777);
    {
        CActiveAddrDb active(p.doc.m_db);
        CPatternSet* aliases = p.Starts()[0].GetPatternSet();
        aliases->m_firstText = "www.site.test";
        aliases->m_secondText = "mirror.site.test";
    }
    p.tree.selected = p.deeper;
    p.host.user = [](CStartAddrData& d) {
        d.m_title = "Renamed";
        d.m_depth = 2;
        d.m_boundary = 0;
        return true;
    };
    p.doc.OnEditStartingAddress();
    ASSERT_EQ(1u, p.host.dialogs.size());
    const CStartAddrData& shown = p.host.dialogs[0].data;
    EXPECT_FALSE(p.host.dialogs[0].editable);
    EXPECT_EQ("http://site.test/", Str(shown.m_address));
    EXPECT_EQ("Site", Str(shown.m_title));
    EXPECT_EQ(1, shown.m_boundary);
    EXPECT_EQ("user", Str(shown.m_account));
    EXPECT_EQ(4, shown.m_depth);
    EXPECT_EQ(1, shown.m_extDepth);
    EXPECT_EQ("www.site.test", Str(shown.m_alias1));
    EXPECT_EQ("mirror.site.test", Str(shown.m_alias2));

    ASSERT_EQ(1, p.Starts().GetCount());
    EXPECT_STREQ("Renamed", p.Starts()[0].GetTitle());
    EXPECT_EQ(2, p.Starts()[0].GetDepth());
    EXPECT_EQ(0, p.Starts()[0].GetBoundary());
    EXPECT_EQ(777u, p.Starts()[0].GetLastRun());
    EXPECT_EQ(static_cast<DWORD>(p.root), p.Starts()[0].GetAddressIndex());
    EXPECT_EQ(1, p.tree.redraws);
    // The aliases came back unchanged, so nothing was asked and nothing cleared.
    EXPECT_TRUE(p.host.yesNoQuestions.empty());
    EXPECT_EQ(1, p.doc.m_db.PatternSets().GetCount());
    EXPECT_EQ("mirror.site.test", Str(p.doc.m_db.PatternSets()[0].m_secondText));
    EXPECT_EQ(5, p.doc.m_db.GetRecordCount());
    EXPECT_TRUE(p.doc.IsModified());

    // Cancel changes nothing; nothing selected shows nothing.
    p.host.user = nullptr;
    p.doc.OnEditStartingAddress();
    EXPECT_STREQ("Renamed", p.Starts()[0].GetTitle());
    p.tree.selected = -1;
    p.doc.OnEditStartingAddress();
    EXPECT_EQ(2u, p.host.dialogs.size());
}

// A changed second alias asks whether to clear; Yes clears without the clear's own question.
TEST(StartAddrs, AChangedAliasOffersToClearTheDatabase)
{
    LinkedSite p;
    p.tree.selected = p.page;
    p.host.user = [](CStartAddrData& d) {
        d.m_alias2 = "other.site.test";
        return true;
    };
    p.host.answerYes = false;
    p.doc.OnEditStartingAddress();
    ASSERT_EQ(1u, p.host.yesNoQuestions.size());
    EXPECT_EQ(QuarnString(IDS_ASK_CLEAR_FOR_ALIASES), p.host.yesNoQuestions[0]);
    EXPECT_EQ(5, p.doc.m_db.GetRecordCount());

    p.host.user = [](CStartAddrData& d) {
        d.m_alias2 = "third.site.test";
        return true;
    };
    p.host.answerYes = true;
    p.tree.selected = p.page;
    p.doc.OnEditStartingAddress();
    EXPECT_EQ(2u, p.host.yesNoQuestions.size());
    EXPECT_TRUE(p.host.plainQuestions.empty()); // the clear asked nothing
    EXPECT_EQ(1, p.doc.m_db.GetRecordCount());
    ASSERT_EQ(1, p.doc.m_db.PatternSets().GetCount());
    EXPECT_EQ("third.site.test", Str(p.doc.m_db.PatternSets()[0].m_secondText));
    EXPECT_EQ(0, p.doc.m_silentClear);

    // While running the question is not asked: the clear could not happen, and the silent byte
    // must not wait for the next clear the user asks for.
    p.doc.MoveRun(RunEvent::Start);
    p.tree.selected = 0;
    p.host.user = [](CStartAddrData& d) {
        d.m_alias2 = "fourth.site.test";
        return true;
    };
    p.doc.OnEditStartingAddress();
    EXPECT_EQ(2u, p.host.yesNoQuestions.size());
    EXPECT_EQ(0, p.doc.m_silentClear);
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
}

// Copy Url: the addresses as lines, the block of the lowest index's starting address with its
// password zeroed; Paste in this process takes it back, from elsewhere it carries none.
TEST(StartAddrs, CopyAndPasteCarryTheStartingAddress)
{
    LinkedSite p;
    p.Starts()[0].SetPassword("hidden-pw");
    p.list.focus = true;
    p.list.selectedRows = {{p.image, 4}, {p.page, 10}};
    p.doc.OnCopyUrl();
    EXPECT_EQ("http://site.test/a.html\r\nhttp://site.test/docs/i.gif", p.clipboard.Text());
    const std::string block = p.clipboard.Block();
    ASSERT_EQ(394u, block.size());
    EXPECT_EQ(std::string(4, '\0'), block.substr(390));
    EXPECT_EQ(std::string(64, '\0'), block.substr(70, 64)); // no password leaves the process
    EXPECT_EQ(docfake::StartBytes(1, static_cast<uint32_t>(p.root), "user", "", "Site", 4, 1), block.substr(0, 390));

    // Pasted here: the first line, with the block's values and the password back.
    LinkedSite q;
    q.clipboard.text = CBuf("http://paste.test/x/\r\nhttp://other.test/");
    q.clipboard.block = p.clipboard.block;
    q.clipboard.hasText = true;
    q.doc.OnPasteStartingAddress();
    const int pasted = q.Find("http://paste.test/x/");
    ASSERT_GE(pasted, 0);
    EXPECT_LT(q.Find("http://other.test/"), 0);
    ASSERT_EQ(2, q.Starts().GetCount());
    const CStartAddr& s = q.Starts()[1];
    EXPECT_EQ(static_cast<DWORD>(pasted), s.GetAddressIndex());
    EXPECT_STREQ("user", s.GetAccount());
    EXPECT_STREQ("hidden-pw", s.GetPassword());
    EXPECT_STREQ("", s.GetTitle());
    EXPECT_EQ(1, s.GetBoundary());
    EXPECT_EQ(4, s.GetDepth());
    EXPECT_EQ(1, s.GetExternalDepth());

    // A block another program made (any byte differs) brings no password.
    std::string foreign = block;
    foreign[134] = 'X';
    q.clipboard.text = CBuf("http://foreign.test/\tmore");
    q.clipboard.block = CBuf(foreign.data(), static_cast<int>(foreign.size()));
    q.doc.OnPasteStartingAddress();
    ASSERT_EQ(3, q.Starts().GetCount());
    EXPECT_GE(q.Find("http://foreign.test/"), 0);
    EXPECT_STREQ("", q.Starts()[2].GetPassword());
    EXPECT_STREQ("user", q.Starts()[2].GetAccount());
}

// Paste takes only a block of the full size, with its texts cut at their last byte and the
// boundary mode at most 7; without a block it uses the last values and no account or password.
TEST(StartAddrs, PasteChecksTheBlock)
{
    StartDoc p;
    p.doc.m_lastBoundary = 2;
    p.doc.m_lastDepth = 6;
    p.doc.m_lastExtDepth = 1;
    p.doc.m_lastAccount = "last-account";
    std::string block =
        docfake::StartBytes(200, 5, std::string(64, 'a').substr(0, 63), "", "", 9, 9) + std::string(4, '\0');
    block.replace(6, 64, std::string(64, 'a')); // no NUL in the account at all
    block.replace(134, 128, std::string(128, 't'));

    struct Row {
        const char* address;
        std::string block;
        int boundary, depth, extDepth;
        const char* account;
    } rows[] = {
        {"http://a.test/", block, 7, 9, 9, nullptr},
        {"http://b.test/", block.substr(0, 390), 2, 6, 1, ""},
        {"http://c.test/", block + "x", 2, 6, 1, ""},
        {"http://d.test/", std::string(), 2, 6, 1, ""},
    };
    for (const Row& row : rows) {
        p.clipboard.text = CBuf(row.address);
        p.clipboard.block = CBuf(row.block.data(), static_cast<int>(row.block.size()));
        p.clipboard.hasText = true;
        p.doc.OnPasteStartingAddress();
        const int index = p.Find(row.address);
        ASSERT_GE(index, 0) << row.address;
        const CStartAddr& s = p.Starts()[p.doc.FindStartAddr(static_cast<DWORD>(index))];
        EXPECT_EQ(row.boundary, s.GetBoundary()) << row.address;
        EXPECT_EQ(row.depth, s.GetDepth()) << row.address;
        EXPECT_EQ(row.extDepth, s.GetExternalDepth()) << row.address;
        EXPECT_STREQ("", s.GetPassword()) << row.address;
        if (row.account)
            EXPECT_STREQ(row.account, s.GetAccount()) << row.address;
        else
            EXPECT_EQ(std::string(63, 'a'), s.GetAccount()) << row.address;
        EXPECT_TRUE(s.IsTerminated());
        EXPECT_STREQ("", s.GetTitle());
    }

    // No text, or a run: nothing.
    const int before = p.Starts().GetCount();
    p.clipboard.hasText = false;
    EXPECT_FALSE(p.doc.CanPasteStartingAddress());
    p.doc.OnPasteStartingAddress();
    p.clipboard.hasText = true;
    p.clipboard.text = CBuf("http://e.test/");
    p.doc.MoveRun(RunEvent::Start);
    EXPECT_FALSE(p.doc.CanPasteStartingAddress());
    p.doc.OnPasteStartingAddress();
    p.doc.MoveRun(RunEvent::End);
    p.doc.MoveRun(RunEvent::Finish);
    EXPECT_TRUE(p.doc.CanPasteStartingAddress());
    EXPECT_EQ(before, p.Starts().GetCount());
}

TEST(StartAddrs, CopyWithoutSelectionOrClipboardDoesNothing)
{
    LinkedSite p;
    p.tree.selected = -1;
    p.doc.OnCopyUrl();
    EXPECT_EQ(0, p.clipboard.puts);
    p.tree.selected = p.deeper;
    p.doc.SetClipboard(nullptr);
    p.doc.OnCopyUrl();
    EXPECT_EQ(0, p.clipboard.puts);
    // A tree selection copies its one address; a root without a starting address puts no block.
    p.doc.SetClipboard(&p.clipboard);
    p.doc.OnCopyUrl();
    EXPECT_EQ("http://site.test/docs/b.html", p.clipboard.Text());
    EXPECT_EQ(394, p.clipboard.block.GetLength());
    const int orphan = p.Add("http://orphan.test/", ADDR_NONE);
    p.tree.selected = orphan;
    p.doc.OnCopyUrl();
    EXPECT_EQ("http://orphan.test/", p.clipboard.Text());
    EXPECT_EQ(0, p.clipboard.block.GetLength());
    EXPECT_TRUE(p.Rec(orphan).IsRoot()); // looking for its starting address changed nothing
}

TEST(StartAddrs, EnableAndDisable)
{
    LinkedSite p;
    const int second = p.AddRoot("http://second.test/");
    p.ShowAll();
    p.list.focus = true;
    p.list.selectedRows = {{p.page, 10}, {p.image, 4}};
    p.doc.OnDisableAddress();
    EXPECT_TRUE(p.Rec(p.page).HasFlag(AF_DISABLED));
    EXPECT_TRUE(p.Rec(p.image).HasFlag(AF_DISABLED));
    EXPECT_FALSE(p.Rec(p.link).HasFlag(AF_DISABLED)); // listed records are not taken along
    EXPECT_EQ((std::vector<std::pair<int, int>>{{p.page, 11}, {p.image, 11}}), p.list.images);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{p.page, 2}}), p.tree.images); // the image has no item
    p.doc.OnEnableAddress();
    EXPECT_FALSE(p.Rec(p.page).HasFlag(AF_DISABLED));
    EXPECT_FALSE(p.Rec(p.image).HasFlag(AF_DISABLED));

    p.doc.OnDisableAllStartingAddresses();
    EXPECT_TRUE(p.Rec(p.root).HasFlag(AF_DISABLED));
    EXPECT_TRUE(p.Rec(second).HasFlag(AF_DISABLED));
    EXPECT_FALSE(p.Rec(p.page).HasFlag(AF_DISABLED));
    p.doc.OnEnableAllStartingAddresses();
    EXPECT_FALSE(p.Rec(p.root).HasFlag(AF_DISABLED));
    EXPECT_FALSE(p.Rec(second).HasFlag(AF_DISABLED));
}
