// Project files of every version tag, built byte by byte from the layouts: loading, conversion of
// the old record format, upgrades, rejection, saving and the reload without user interface.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/base/url.h"
#include "platform/archive.h"
#include "platform/fileops.h"
#include "project/projectversion.h"
#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"
#include "tests/project/samplefiles.h"
#include "tests/support/testenv.h"

using namespace docfake;

namespace
{

const char INVALID_TEXT[] = "The project file you have specified is corrupted or invalid and cannot be loaded.";

std::string ReadBack(const std::string& path)
{
    return quarntest::ReadFile(path);
}

using Doc = FakeDoc;

// An open project with one starting address, to see that a rejected file replaces it.
void GiveContent(CQuarnDoc& doc)
{
    CUrl url("http://before.example/", theDefaultUrl, false);
    bool isNew = false;
    ASSERT_GE(doc.m_db.Add(url, 1, ADDR_NONE, &isNew), 0);
    doc.m_settings.SetNumber(PS_CONNECTIONS, 7);
    doc.SetPathName("/nowhere/before.kvd");
    // A run limit from the command line, which a new project must not inherit.
    doc.m_timeLimitOn = 1;
    doc.m_timeLimitMinutes = 30;
}

void ExpectNewEmptyProject(CQuarnDoc& doc)
{
    EXPECT_EQ(0, doc.m_db.GetRecordCount());
    EXPECT_EQ(0, doc.m_db.StartAddrs().GetCount());
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_STREQ("Untitled", doc.GetTitle());
    EXPECT_EQ(10u, doc.m_settings.GetNumber(PS_CONNECTIONS));
    CProjectSettings defaults;
    EXPECT_EQ(0, std::memcmp(defaults.Raw(), doc.m_settings.Raw(), CProjectSettings::SIZE));
    EXPECT_EQ(0, doc.m_startPending);
    EXPECT_EQ(0, doc.m_timeLimitOn);
    EXPECT_EQ(0u, doc.m_timeLimitMinutes);
    EXPECT_EQ(0, doc.m_exitWhenDone);
    EXPECT_FALSE(doc.IsModified());
}

} // namespace

TEST(ProjectFile, CurrentFormatLoadsEveryPart)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, CurrentFile()));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    CQuarnDoc& doc = d.doc;
    EXPECT_EQ(path, d.host.lastProject);
    EXPECT_EQ(path, d.host.lastRunProject);
    EXPECT_EQ(path, std::string(doc.GetPathName()));
    EXPECT_STREQ("site.kvd", doc.GetTitle());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(d.host.infos.empty());
    EXPECT_TRUE(d.host.runMessages.empty());

    EXPECT_EQ(Keywords300(), std::string(doc.m_settings.GetKeywords()));
    EXPECT_EQ(4u, doc.m_settings.GetNumber(PS_CONNECTIONS));
    EXPECT_EQ(123456u, doc.m_settings.GetNumber(PS_LAST_START));
    ASSERT_EQ(5, doc.m_db.GetRecordCount());
    EXPECT_STREQ("http://www.site.com/docs/a.html", doc.m_db.GetRecord(1)->GetUrlText().GetData());
    EXPECT_EQ(500, doc.m_db.GetRecord(1)->GetSize());
    ASSERT_EQ(1, doc.m_db.StartAddrs().GetCount());
    EXPECT_STREQ("secret", doc.m_db.StartAddrs()[0].GetPassword());
    ASSERT_EQ(1, doc.m_db.NameSet().GetCount());
    EXPECT_EQ(0x11111111u, doc.m_db.NameSet()[0]);
    ASSERT_EQ(1, doc.m_db.ReferrerToAddress().GetCount());
    EXPECT_EQ(2u, doc.m_db.AddressToReferrer()[0].key);
    ASSERT_EQ(1, doc.m_db.PatternSets().GetCount());
    EXPECT_STREQ("alias.site.com", doc.m_db.PatternSets()[0].m_firstText);
    // The newest format needs no rebuild of the name set.
    for (auto& p : d.host.progress)
        EXPECT_NE("Converting to new project format...", p->caption);

    // Run automation from the settings.
    EXPECT_EQ(1, doc.m_startPending);
    EXPECT_EQ(1, doc.m_timeLimitOn);
    EXPECT_EQ(45u, doc.m_timeLimitMinutes);
    EXPECT_EQ(0, doc.m_exitWhenDone);
    EXPECT_EQ(-1, doc.m_lastStartAddr);
    EXPECT_EQ(1, d.host.statusPaneResets);

    // The progress window of the loading.
    ASSERT_FALSE(d.host.progress.empty());
    auto& load = d.host.progress.back();
    EXPECT_EQ("Loading project database...", load->caption);
    EXPECT_TRUE(load->bar);
    EXPECT_FALSE(load->percent);
    EXPECT_EQ(2000, load->delay);
    EXPECT_EQ(5, load->upper);
    EXPECT_EQ(128, load->step);
    EXPECT_TRUE(load->closed);
}

TEST(ProjectFile, TreeAfterLoading)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, CurrentFile()));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    // The root at the top, the disabled page below it, the failed page reached across the
    // boundary too; neither the internal 404 nor the hidden page.
    ASSERT_EQ(3u, d.tree.items.size());
    EXPECT_EQ(0, d.tree.items[0].index);
    EXPECT_EQ(-1, d.tree.items[0].parent);
    EXPECT_EQ(1, d.tree.items[1].index);
    EXPECT_EQ(0, d.tree.items[1].parent);
    EXPECT_TRUE(d.tree.items[1].disabled);
    EXPECT_EQ(3, d.tree.items[2].index);
    EXPECT_EQ(0, d.tree.items[2].parent);
    EXPECT_FALSE(d.tree.items[0].sorted);
    EXPECT_EQ(0, d.tree.selected); // the first item is selected
    EXPECT_TRUE(d.doc.m_db.GetRecord(3)->HasFlag(AF_IN_TREE));
    EXPECT_FALSE(d.doc.m_db.GetRecord(2)->HasFlag(AF_IN_TREE));
}

TEST(ProjectFile, FlagsThatDoNotSurviveLoadingAreCleared)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, CurrentFile(0xFFFFFFFF)));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    // Hidden, so the tree does not add bit 2 afterwards.
    EXPECT_EQ(0xFF5A0103u, d.doc.m_db.GetRecord(4)->GetFlags());
}

TEST(ProjectFile, CurrentFormatSavedAndLoadedBackByteIdentical)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    std::string original = CurrentFile();
    ASSERT_TRUE(quarntest::WriteFile(path, original));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    std::string saved = dir.File("saved.kvd");
    ASSERT_TRUE(d.doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ("Project saved...", d.host.statusTexts.back());

    // What was written is the file read, except the tree bit (2) of the records in the tree.
    std::string expected = original;
    size_t records = original.size() - PairsAndPatterns().size() - NameSetPart().size() - 5 * 46;
    for (int i : {0, 1, 3}) {
        size_t flags = records + static_cast<size_t>(i) * 46 + 42;
        Put(expected, flags, U32(Get(expected, flags, 4) | 0x4));
    }
    std::string written = ReadBack(saved);
    EXPECT_EQ(expected.size(), written.size());
    EXPECT_TRUE(expected == written);

    // And that file loads back to the same bytes again.
    Doc again;
    ASSERT_TRUE(again.doc.OnOpenDocument(saved.c_str()));
    std::string twice = dir.File("twice.kvd");
    ASSERT_TRUE(again.doc.OnSaveDocument(twice.c_str()));
    EXPECT_TRUE(ReadBack(twice) == written);
}

TEST(ProjectFile, SavedAtomicallyOwnerOnly)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, "old content"));
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    // A reader that has the old file open keeps seeing it whole: the new file is put in place by
    // a rename, never written over the old one.
    int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Doc d;
    d.doc.SetPathName(path.c_str());
    d.doc.SetModifiedFlag();
    ASSERT_TRUE(d.doc.SaveProject());
    char seen[32] = {};
    ssize_t got = ::pread(reader, seen, sizeof(seen), 0);
    ::close(reader);
    EXPECT_EQ("old content", std::string(seen, got > 0 ? static_cast<size_t>(got) : 0));
    EXPECT_FALSE(d.doc.IsModified());
    struct stat st {
    };
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::string bytes = ReadBack(path);
    ASSERT_GE(bytes.size(), 4u + 3429u);
    EXPECT_EQ(PROJECT_FILE_VERSION, Get(bytes, 0, 4));
    // No temporary file is left beside it.
    std::vector<fileops::FolderEntry> entries;
    ASSERT_TRUE(fileops::ListFolder(dir.Path().c_str(), entries));
    EXPECT_EQ(1u, entries.size());
}

TEST(ProjectFile, SaveIntoMissingFolderFailsAndReports)
{
    quarntest::TempDir dir;
    Doc d;
    d.doc.SetModifiedFlag();
    EXPECT_FALSE(d.doc.OnSaveDocument(dir.File("no/such/folder/x.kvd").c_str()));
    EXPECT_EQ(1u, d.host.exceptions.size());
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_TRUE(d.host.statusTexts.empty());
}

TEST(ProjectFile, UntitledSaveAsksForName)
{
    quarntest::TempDir dir;
    Doc d;
    EXPECT_FALSE(d.doc.SaveProject()); // the dialog is cancelled
    ASSERT_EQ(1u, d.host.dialogTitles.size());
    d.host.fileName = dir.File("named.kvd");
    ASSERT_TRUE(d.doc.SaveProject());
    EXPECT_EQ(d.host.fileName, std::string(d.doc.GetPathName()));
    EXPECT_STREQ("named.kvd", d.doc.GetTitle());
    EXPECT_FALSE(ReadBack(d.host.fileName).empty());
}

TEST(ProjectFile, NameSetVersionLoadsWithoutPairsOrPatterns)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    // Tag 0x0D0EE1ED: the database ends after the name set; anything after it is not read.
    ASSERT_TRUE(quarntest::WriteFile(path, U32(PROJECT_VERSION_NAMESET) + SampleSettings() + SampleDbCore() +
                                               NameSetPart() + PairsAndPatterns()));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(5, d.doc.m_db.GetRecordCount());
    ASSERT_EQ(1, d.doc.m_db.NameSet().GetCount());
    EXPECT_EQ(0, d.doc.m_db.ReferrerToAddress().GetCount());
    EXPECT_EQ(0, d.doc.m_db.PatternSets().GetCount());
    // No upgrade touches a file of the current layout.
    EXPECT_EQ(600u, d.doc.m_settings.GetNumber(PS_AUTOSAVE_INTERVAL));
    EXPECT_EQ(0u, d.doc.m_settings.GetNumber(PS_PROBE_STEP));
    EXPECT_FALSE(d.doc.IsModified());
}

// A current file whose name set is out of order (a damaged or foreign writer's): the set is rebuilt
// from the records, and the pair maps and pattern sets after it are still read, so that saving the
// project keeps them.
TEST(ProjectFile, NameSetOutOfOrderRebuiltAndTheRestKeptOnSave)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    const std::string unsorted = U32(2) + U32(0x22222222) + U32(0x11111111);
    ASSERT_TRUE(quarntest::WriteFile(path, U32(PROJECT_FILE_VERSION) + SampleSettings() + SampleDbCore() + unsorted +
                                               PairsAndPatterns()));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_STREQ("site.kvd", d.doc.GetTitle()) << "loaded, not rejected";
    ASSERT_EQ(1, d.doc.m_db.NameSet().GetCount());
    EXPECT_EQ(0x2688c8d5u, d.doc.m_db.NameSet()[0]) << "a-2.html, the one record with a local-file number";
    ASSERT_EQ(1, d.doc.m_db.ReferrerToAddress().GetCount());
    ASSERT_EQ(1, d.doc.m_db.AddressToReferrer().GetCount());
    ASSERT_EQ(1, d.doc.m_db.PatternSets().GetCount());
    EXPECT_STREQ("alias.site.com", d.doc.m_db.PatternSets()[0].m_firstText);

    std::string saved = dir.File("saved.kvd");
    ASSERT_TRUE(d.doc.OnSaveDocument(saved.c_str()));
    const std::string written = ReadBack(saved);
    const std::string tail = U32(1) + U32(0x2688c8d5) + PairsAndPatterns();
    ASSERT_GT(written.size(), tail.size());
    EXPECT_TRUE(written.compare(written.size() - tail.size(), tail.size(), tail) == 0)
        << "the rebuilt set, then the pair maps and pattern sets as read";
}

TEST(ProjectFile, OldestCurrentLayoutRebuildsNameSet)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, NoNameSetFile()));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(5, d.doc.m_db.GetRecordCount());
    // Rebuilt, not read: it holds the name of the one record with a local-file number (number 3 of
    // /docs/a.html under the file's settings: flat, extensions not fixed).
    ASSERT_EQ(1, d.doc.m_db.NameSet().GetCount());
    EXPECT_EQ(0x2688c8d5u, d.doc.m_db.NameSet()[0]) << "a-2.html";
    bool shown = false;
    for (auto& p : d.host.progress)
        if (p->caption == "Converting to new project format...") {
            shown = true;
            EXPECT_EQ(3000, p->delay);
            EXPECT_TRUE(p->bar);
            EXPECT_TRUE(p->closed);
        }
    EXPECT_TRUE(shown);
    // 0xBABECAFE is not before itself: its settings keep what the file says.
    EXPECT_EQ(0u, d.doc.m_settings.GetNumber(PS_PROBE_STEP));
    EXPECT_EQ(Keywords300(), std::string(d.doc.m_settings.GetKeywords()));

    // Saved again, it is a file of the current tag.
    std::string saved = dir.File("new.kvd");
    ASSERT_TRUE(d.doc.OnSaveDocument(saved.c_str()));
    EXPECT_EQ(PROJECT_FILE_VERSION, Get(ReadBack(saved), 0, 4));
    Doc back;
    ASSERT_TRUE(back.doc.OnOpenDocument(saved.c_str()));
    EXPECT_EQ(5, back.doc.m_db.GetRecordCount());
}

struct OldCase {
    uint32_t tag;
    bool autosave120, appletsAndBoundary;
};

class OldFormat : public ::testing::TestWithParam<OldCase>
{
};

TEST_P(OldFormat, ConvertedAndUpgraded)
{
    const OldCase& c = GetParam();
    quarntest::TempDir dir;
    std::string path = dir.File("old.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, OldFile(c.tag)));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    CQuarnDoc& doc = d.doc;
    EXPECT_TRUE(doc.IsModified()); // converted: differs from the file until saved
    EXPECT_TRUE(d.host.infos.empty());

    // Records 2 (scheme 0) and 3 (its referrer was skipped) are dropped.
    ASSERT_EQ(3, doc.m_db.GetRecordCount());
    const CAddrRec* root = doc.m_db.GetRecord(0);
    EXPECT_STREQ("http://www.old.com/index.html", root->GetUrlText().GetData());
    EXPECT_EQ(ADDR_NONE, root->GetReferrerIndex());
    EXPECT_EQ(1, root->GetLinkKind());
    EXPECT_EQ(200, root->GetStatus());
    EXPECT_EQ(1, root->GetTypeNumber());
    EXPECT_EQ(1234, root->GetSize());
    EXPECT_EQ(1000u, root->GetRetrievalTime());
    EXPECT_EQ(77u, root->GetReserved());
    EXPECT_EQ(5, root->GetTransferTime());
    EXPECT_EQ(0u, root->GetServerTime());
    EXPECT_EQ(0u, root->GetFlags() & ~AF_IN_TREE);
    EXPECT_EQ(2, root->GetChildren());

    const CAddrRec* pic = doc.m_db.GetRecord(1);
    EXPECT_STREQ("http://www.old.com/pic.png", pic->GetUrlText().GetData());
    EXPECT_EQ(0, pic->GetReferrerIndex());
    EXPECT_EQ(2, pic->GetLinkKind());
    EXPECT_EQ(404, pic->GetStatus());
    EXPECT_STREQ("image/png", pic->GetTypeName()); // interned after the five seeds
    EXPECT_EQ(5, pic->GetTypeNumber());
    EXPECT_TRUE(pic->HasFlag(AF_DISABLED));
    EXPECT_TRUE(pic->HasFlag(AF_NO_KEYWORDS));

    const CAddrRec* moved = doc.m_db.GetRecord(2);
    EXPECT_STREQ("http://www.old.com/moved.html", moved->GetUrlText().GetData());
    EXPECT_EQ(1, moved->GetLinkKind()); // kind 7 without a redirect to it becomes 1

    // The starting address that has a root follows it; the other is dropped.
    ASSERT_EQ(1, doc.m_db.StartAddrs().GetCount());
    const CStartAddr& start = doc.m_db.StartAddrs()[0];
    EXPECT_EQ(0u, start.GetAddressIndex());
    EXPECT_STREQ("Old", start.GetTitle());
    EXPECT_STREQ("pw", start.GetPassword());
    EXPECT_EQ(c.appletsAndBoundary ? 1 : 2, start.GetBoundary());
    EXPECT_EQ(c.appletsAndBoundary ? 3 : 7, start.GetDepth());

    const CProjectSettings& s = doc.m_settings;
    EXPECT_EQ(c.autosave120 ? 120u : 999u, s.GetNumber(PS_AUTOSAVE_INTERVAL));
    EXPECT_EQ(c.appletsAndBoundary ? 1u : 0u, s.GetNumber(PS_APPLETS));
    // Every old format gets the exclusion conversion and the nine fields.
    EXPECT_STREQ("http://a.com\r\nhttp://b.com\r\n", s.GetText(PS_EXCLUDED_ADDRESSES));
    EXPECT_EQ(1u, s.GetNumber(PS_OBEY_ROBOTS));
    EXPECT_EQ(1u, s.GetNumber(PS_SERVER_WAIT));
    EXPECT_EQ(1u, s.GetNumber(PS_EXPLORE_IMAGE_MAPS));
    EXPECT_EQ(20u, s.GetNumber(PS_PROBE_STEP));
    EXPECT_EQ(360u, s.GetNumber(PS_INACTIVITY_SECONDS));
    EXPECT_STREQ("5.0", s.GetText(PS_IE_VERSION));
    EXPECT_STREQ("4.5", s.GetText(PS_NETSCAPE_VERSION));
    EXPECT_EQ(0u, s.GetNumber(PS_MATCH_PROJECT));
    EXPECT_EQ(1u, s.GetNumber(PS_UPDATE_HTML));
    // The old format carries no spilled text: the mark finds an empty one.
    EXPECT_STREQ("", s.GetKeywords());

    bool conversionShown = false;
    for (auto& p : d.host.progress)
        if (p->caption == "Converting older project file...") {
            conversionShown = true;
            EXPECT_EQ(500, p->delay);
            EXPECT_EQ(5, p->upper);
            EXPECT_EQ(32, p->step);
        }
    EXPECT_TRUE(conversionShown);
}

INSTANTIATE_TEST_SUITE_P(Tags, OldFormat,
                         ::testing::Values(OldCase{PROJECT_VERSION_OLD_1, true, true},
                                           OldCase{PROJECT_VERSION_OLD_2, false, true},
                                           OldCase{PROJECT_VERSION_OLD_3, false, false}));

// In an old file a record that links to others is a page, whatever type its own record gave.
TEST(ProjectFile, OldFileReferrersBecomePages)
{
    std::string b = U32(PROJECT_VERSION_OLD_3) + SettingsBytes().bytes;
    b += Pool({"www.old.com"}) + Pool({"/"}) + Pool({"a.png", "b.html"}) + Pool({"text/html", "image/png"});
    b += U32(0);
    b += U32(2);
    b += OldRecordBytes({1, 0, 0, 0, 80, 0, 0, 0xFFFFFFFF, 1, 200, 1, 10, 0, 0, 0, 1});
    b += OldRecordBytes({1, 0, 0, 1, 80, 0, 0, 0, 1, 200, 1, 20, 0, 0, 0, 1});
    quarntest::TempDir dir;
    std::string path = dir.File("old.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, b));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(2, d.doc.m_db.GetRecordCount());
    EXPECT_EQ(1, d.doc.m_db.GetRecord(0)->GetTypeNumber());
    EXPECT_STREQ("image/png", d.doc.m_db.GetRecord(1)->GetTypeName());
}

// An old file is repaired and shown record by record: a referrer that only a later record makes a
// page has been passed over by then, and so has what lies below it across the boundary. Once
// saved, the file shows them all.
TEST(ProjectFile, OldFileTreeBuiltRecordByRecord)
{
    quarntest::TempDir dir;
    std::string path = dir.File("old.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, OldFileWithLatePages()));
    using Items = std::vector<std::pair<int, int>>; // index, parent
    auto itemsOf = [](const FakeTree& tree) {
        Items items;
        for (const FakeTree::Item& it : tree.items)
            items.emplace_back(it.index, it.parent);
        return items;
    };

    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(6, d.doc.m_db.GetRecordCount());
    EXPECT_EQ((Items{{0, -1}, {2, 0}}), itemsOf(d.tree));
    // Record 5 went to the tree under its gateway, which had no item; it is marked all the same.
    const bool inTree[] = {true, false, true, false, false, true};
    const int types[] = {1, 1, 1, 5, 1, 1}; // every referrer a page by now; png after the seeds
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inTree[i], d.doc.m_db.GetRecord(i)->HasFlag(AF_IN_TREE));
        EXPECT_EQ(types[i], d.doc.m_db.GetRecord(i)->GetTypeNumber());
    }

    std::string saved = dir.File("saved.kvd");
    ASSERT_TRUE(d.doc.OnSaveDocument(saved.c_str()));
    Doc again;
    ASSERT_TRUE(again.doc.OnOpenDocument(saved.c_str()));
    EXPECT_EQ((Items{{0, -1}, {1, 0}, {2, 0}, {4, 0}, {5, 4}}), itemsOf(again.tree));
}

TEST(ProjectFile, DamagedOldFileRejectedWithInformation)
{
    for (const std::string& bytes :
         {OldFile(PROJECT_VERSION_OLD_1, 9), OldFile(PROJECT_VERSION_OLD_2).substr(0, 3000),
          OldFile(PROJECT_VERSION_OLD_3).substr(0, OldFile(PROJECT_VERSION_OLD_3).size() - 1)}) {
        quarntest::TempDir dir;
        std::string path = dir.File("old.kvd");
        ASSERT_TRUE(quarntest::WriteFile(path, bytes));
        Doc d;
        GiveContent(d.doc);
        EXPECT_TRUE(d.doc.OnOpenDocument(path.c_str()));
        ASSERT_EQ(1u, d.host.infos.size());
        EXPECT_EQ(INVALID_TEXT, d.host.infos[0]);
        ExpectNewEmptyProject(d.doc);
        EXPECT_TRUE(ReadBack(path) == bytes);
    }
}

TEST(ProjectFile, OldestTagRejected)
{
    quarntest::TempDir dir;
    std::string path = dir.File("ancient.kvd");
    std::string bytes = U32(PROJECT_VERSION_REJECTED) + SampleSettings() + SampleDbCore();
    ASSERT_TRUE(quarntest::WriteFile(path, bytes));
    Doc d;
    GiveContent(d.doc);
    EXPECT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(1u, d.host.infos.size());
    EXPECT_EQ(INVALID_TEXT, d.host.infos[0]);
    EXPECT_TRUE(d.tree.items.empty());
    ExpectNewEmptyProject(d.doc);
    EXPECT_EQ(0, d.host.exitRequests);
    EXPECT_TRUE(ReadBack(path) == bytes);
}

// A truncated, unknown or inconsistent file: a run message, a new untitled project, and a later
// save does not write over the file.
TEST(ProjectFile, UnreadableFilesLeaveUntitledProjectAndFileUntouched)
{
    std::string good = CurrentFile();
    std::string badReferrer = good;
    size_t records = good.size() - PairsAndPatterns().size() - NameSetPart().size() - 5 * 46;
    Put(badReferrer, records + 2 * 46 + 10, U16(40)); // referrer past the table
    std::string cycle = good;
    Put(cycle, records + 0 * 46 + 10, U16(1)); // 0 -> 1 -> 0
    std::string newer = good;
    Put(newer, 0, U32(0xBABA2000));
    std::string shortSpill = U32(PROJECT_FILE_VERSION) + SampleSettings().substr(0, 3429 + 3 + 100);

    std::vector<std::string> cases = {
        good.substr(0, 2),
        good.substr(0, 4),
        good.substr(0, 100),
        good.substr(0, 4 + 3429),
        shortSpill,
        good.substr(0, good.size() - 1),
        good.substr(0, records + 46 * 3),
        badReferrer,
        cycle,
        newer,
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        quarntest::TempDir dir;
        std::string path = dir.File("site.kvd");
        ASSERT_TRUE(quarntest::WriteFile(path, cases[i]));
        Doc d;
        GiveContent(d.doc);
        EXPECT_TRUE(d.doc.OnOpenDocument(path.c_str()));
        ASSERT_EQ(1u, d.host.runMessages.size());
        EXPECT_EQ(INVALID_TEXT, d.host.runMessages[0].text);
        EXPECT_FALSE(d.host.runMessages[0].counts);
        EXPECT_FALSE(d.host.runMessages[0].force);
        EXPECT_EQ(0, d.host.runMessages[0].error);
        EXPECT_TRUE(d.host.infos.empty());
        ExpectNewEmptyProject(d.doc);
        EXPECT_EQ(0, d.host.exitRequests);

        // A later save asks for a name (refused here) instead of writing over the file.
        d.doc.SetModifiedFlag();
        EXPECT_FALSE(d.doc.SaveProject());
        EXPECT_TRUE(ReadBack(path) == cases[i]);
    }
}

TEST(ProjectFile, RejectionClosesAnUnattendedProgram)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, CurrentFile().substr(0, 50)));
    Doc d;
    d.host.exitWhenDone = true;
    EXPECT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(1, d.host.exitRequests);
    EXPECT_EQ(1u, d.host.runMessages.size());

    ASSERT_TRUE(quarntest::WriteFile(path, U32(PROJECT_VERSION_REJECTED)));
    Doc e;
    e.host.exitWhenDone = true;
    EXPECT_TRUE(e.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(1, e.host.exitRequests);
}

TEST(ProjectFile, MissingFileReportsAndKeepsProject)
{
    quarntest::TempDir dir;
    Doc d;
    GiveContent(d.doc);
    EXPECT_FALSE(d.doc.OnOpenDocument(dir.File("absent.kvd").c_str()));
    EXPECT_EQ(1u, d.host.exceptions.size());
    EXPECT_EQ(1, d.doc.m_db.GetRecordCount());
}

TEST(ProjectFile, OpenRefusedWhileRunning)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, CurrentFile()));
    Doc d;
    GiveContent(d.doc);
    d.doc.MoveRun(RunEvent::Start);
    EXPECT_FALSE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_FALSE(d.doc.OnNewDocument());
    d.doc.DeleteContents();
    EXPECT_EQ(1, d.doc.m_db.GetRecordCount());
    EXPECT_EQ(7u, d.doc.m_settings.GetNumber(PS_CONNECTIONS));
    EXPECT_STREQ("/nowhere/before.kvd", d.doc.GetPathName());
    d.doc.MoveRun(RunEvent::End), d.doc.MoveRun(RunEvent::Finish);
}

// A current file of n root records, for the progress window's polls (every 128 records).
std::string ManyRecordsFile(int n)
{
    std::vector<std::string> files = {"", "index.htm"};
    for (int i = 0; i < n; ++i)
        files.push_back("f" + std::to_string(i));
    std::string b = U32(PROJECT_FILE_VERSION) + SettingsBytes().bytes;
    b += Pool({"many.example"}) + Pool({"/"}) + Pool(files) +
         Pool({"unknown", "text/html", "text/plain", "image/jpeg", "image/gif"});
    b += U32(0) + U32(0) + U32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i)
        b += RecordBytes(1, 0, 0, static_cast<uint32_t>(i + 2), 80, 1, 0xFFFF).bytes;
    return b + U32(0) + U32(0) + U32(0) + U32(0);
}

TEST(ProjectFile, LoadingPollsCancelEvery128Records)
{
    quarntest::TempDir dir;
    std::string path = dir.File("many.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, ManyRecordsFile(300)));
    Doc d;
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(300u, d.tree.items.size());
    auto& load = d.host.progress.back();
    EXPECT_EQ(2, load->polls); // with 256 and with 128 records left
    EXPECT_EQ(2, load->steps);
}

TEST(ProjectFile, CancelWhileLoadingGivesNewProject)
{
    quarntest::TempDir dir;
    std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteFile(path, ManyRecordsFile(300)));
    Doc d;
    d.host.cancelAtPoll = 1;
    EXPECT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    ExpectNewEmptyProject(d.doc);
    EXPECT_TRUE(d.host.runMessages.empty());
    EXPECT_TRUE(d.tree.items.empty());

    quarntest::TempDir dir2;
    std::string old = dir2.File("old.kvd");
    ASSERT_TRUE(quarntest::WriteFile(old, OldFile(PROJECT_VERSION_OLD_1)));
    Doc e;
    e.host.cancelAtPoll = 1;
    EXPECT_TRUE(e.doc.OnOpenDocument(old.c_str()));
    ExpectNewEmptyProject(e.doc);
    EXPECT_TRUE(e.host.infos.empty());
}

struct CommandLineCase {
    int mode;
    bool autoStart;
    int startPending, modeAfter, updateVariant;
};

TEST(ProjectFile, CommandLineRunRequests)
{
    const CommandLineCase cases[] = {
        {0, false, 0, 0, 0}, {0, true, 1, 0, 0},  {1, false, 1, 0, 0},
        {2, false, 1, 0, 1}, {3, false, 1, 3, 0}, {4, true, 0, 0, 0},
    };
    quarntest::TempDir dir;
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.mode);
        std::string bytes = CurrentFile();
        Put(bytes, 4 + 20, U8(c.autoStart ? 1 : 0));
        std::string path = dir.File("cl.kvd");
        ASSERT_TRUE(quarntest::WriteFile(path, bytes));
        Doc d;
        d.host.runMode = c.mode;
        ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(c.startPending, d.doc.m_startPending);
        EXPECT_EQ(c.modeAfter, d.host.runMode);
        EXPECT_EQ(c.updateVariant, d.doc.m_updateVariant);
    }
    // A time limit and the exit flag from the command line win over the project's.
    Doc d;
    d.host.timeLimit = 9;
    d.host.exitWhenDone = true;
    std::string path = dir.File("cl.kvd");
    ASSERT_TRUE(d.doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(1, d.doc.m_timeLimitOn);
    EXPECT_EQ(9u, d.doc.m_timeLimitMinutes);
    EXPECT_EQ(0u, d.host.timeLimit);
    EXPECT_EQ(1, d.doc.m_exitWhenDone);
}

TEST(ProjectFile, ReloadSwapsOnlyOnSuccessAndShowsNothing)
{
    quarntest::TempDir dir;
    std::string good = dir.File("good.kvd");
    std::string bad = dir.File("bad.kvd");
    std::string empty = dir.File("empty.kvd");
    ASSERT_TRUE(quarntest::WriteFile(good, CurrentFile()));
    ASSERT_TRUE(quarntest::WriteFile(bad, CurrentFile().substr(0, 4000)));
    ASSERT_TRUE(quarntest::WriteFile(empty, ""));

    Doc d;
    GiveContent(d.doc);
    d.doc.m_exitWhenDone = 1;
    d.host.runMode = 1;
    for (const std::string& p : {bad, empty, dir.File("absent.kvd")}) {
        EXPECT_FALSE(d.doc.ReloadProject(p.c_str()));
        EXPECT_EQ(1, d.doc.m_db.GetRecordCount()); // the open project stays
        EXPECT_EQ(7u, d.doc.m_settings.GetNumber(PS_CONNECTIONS));
    }
    ASSERT_TRUE(d.doc.ReloadProject(good.c_str()));
    EXPECT_EQ(5, d.doc.m_db.GetRecordCount());
    EXPECT_FALSE(d.doc.IsModified());
    EXPECT_EQ(good, std::string(d.doc.GetPathName()));
    // No run automation, even though the project starts on opening and /r was given.
    EXPECT_EQ(0, d.doc.m_startPending);
    EXPECT_EQ(1, d.host.runMode);
    // The reload after removing dead files keeps the run's time limit and exit-when-done, even
    // though the document is emptied first, and the file's own (45 minutes) is not applied.
    EXPECT_EQ(1, d.doc.m_timeLimitOn);
    EXPECT_EQ(30u, d.doc.m_timeLimitMinutes);
    EXPECT_EQ(1, d.doc.m_exitWhenDone);
    d.doc.DeleteContents();
    ASSERT_TRUE(d.doc.ReloadProject(good.c_str()));
    EXPECT_EQ(30u, d.doc.m_timeLimitMinutes);
    EXPECT_EQ(1, d.doc.m_exitWhenDone);
    EXPECT_EQ(3u, d.tree.items.size());
    EXPECT_TRUE(d.host.infos.empty());
    EXPECT_TRUE(d.host.runMessages.empty());
    EXPECT_TRUE(d.host.progress.empty());
    EXPECT_TRUE(d.host.exceptions.empty());
    EXPECT_EQ(0, d.host.statusPaneResets);
}

TEST(ProjectFile, SerializeOverMemoryArchive)
{
    Doc d;
    CUrl url("http://mem.example/a", theDefaultUrl, false);
    bool isNew = false;
    ASSERT_EQ(0, d.doc.m_db.Add(url, 1, ADDR_NONE, &isNew));
    d.doc.m_settings.SetKeywords(Keywords300().c_str());
    d.doc.SetModifiedFlag();
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ASSERT_TRUE(d.doc.Serialize(ar));
        ar.Close();
    }
    EXPECT_FALSE(d.doc.IsModified());
    mem.SeekToBegin();
    Doc e;
    {
        CArchive ar(&mem, CArchive::load);
        ASSERT_TRUE(e.doc.Serialize(ar));
    }
    ASSERT_EQ(1, e.doc.m_db.GetRecordCount());
    EXPECT_STREQ("http://mem.example/a", e.doc.m_db.GetRecord(0)->GetUrlText().GetData());
    EXPECT_EQ(Keywords300(), std::string(e.doc.m_settings.GetKeywords()));
}
