// Configuration files: the settings record alone, saved and loaded through the two commands, with
// the project's own values kept and broken files refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fileops.h"

#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"
#include "tests/support/testenv.h"

using namespace docfake;

namespace
{

// Builds "word0;word1;..." until at least 300 characters are there and cuts the result to exactly
// 300. The loop ends after "word44;" at 305 characters, so the text ends in the middle of a word,
// at "wo". At this length the keywords no longer fit inside the settings record.
std::string LongKeywords()
{
    std::string k;
    for (int i = 0; k.size() < 300; ++i)
        k += "word" + std::to_string(i) + ";";
    return k.substr(0, 300);
}

// The host is declared before the document, so it is built first and destroyed last; the pointer
// given to SetHost stays valid for the document's whole life.
struct Doc {
    FakeHost host;
    CQuarnDoc doc;
    Doc() { doc.SetHost(&host); }
};

} // namespace

TEST(ConfigFile, SavedAsTheRecordAndItsSpilledKeywords)
{
    quarntest::TempDir dir;
    Doc d;
    d.doc.m_settings.SetKeywords(LongKeywords().c_str());
    d.doc.m_settings.SetNumber(PS_CONNECTIONS, 3);
    // Cleared here so that the check after the save shows that writing a configuration does not
    // itself mark the project as modified.
    d.doc.SetModifiedFlag(false);
    d.host.fileName = dir.File("a.cfg");
    d.doc.OnSaveProjectConfiguration();
    ASSERT_EQ(1u, d.host.dialogTitles.size());
    EXPECT_EQ("Save Project Configuration", d.host.dialogTitles[0]);
    EXPECT_EQ("Project Configurations (*.cfg)|*.cfg||", d.host.dialogFilters[0]);
    EXPECT_FALSE(d.doc.IsModified());

    std::string bytes = quarntest::ReadFile(d.host.fileName);
    // 3429 bytes of record, then the 300 keyword characters behind a 3-byte prefix: 3732 in all.
    ASSERT_EQ(3429u + 3u + 300u, bytes.size());
    // The comparison stops at offset 3193, because the four reference bytes there are written as
    // zero and so may differ from memory.
    EXPECT_EQ(0, std::memcmp(d.doc.m_settings.Raw(), bytes.data(), 3193));
    EXPECT_EQ(0u, Get(bytes, 3193, 4)); // the in-memory reference is not written
    // Byte 1207 is 1 when the keywords follow the record; the refusal test below sets it alone to
    // make the loader expect text that is not there.
    EXPECT_EQ(1u, Get(bytes, 1207, 1));
    EXPECT_EQ(3u, Get(bytes, 1198, 4));
    EXPECT_EQ(PlatformString(LongKeywords()), bytes.substr(3429));

    // A short keyword text stays inline: exactly the record.
    d.doc.m_settings.SetKeywords("car;boat");
    d.host.fileName = dir.File("b.cfg");
    d.doc.OnSaveProjectConfiguration();
    EXPECT_EQ(3429u, quarntest::ReadFile(d.host.fileName).size());

    // A cancelled dialog writes nothing.
    d.host.fileName.clear();
    // The fake host answers with an empty file name as a cancelled dialog does. The third title
    // shows that the dialog was still opened.
    d.doc.OnSaveProjectConfiguration();
    EXPECT_EQ(3u, d.host.dialogTitles.size());
}

TEST(ConfigFile, SavedAtomicallyOwnerOnlyWhateverTheUmask)
{
    quarntest::TempDir dir;
    std::string fresh = dir.File("new.cfg");
    std::string old = dir.File("old.cfg");
    ASSERT_TRUE(quarntest::WriteFile(old, "old content"));
    // The old file starts out open to everybody, so the 0600 found later must come from the save
    // and cannot be a mode carried over from before.
    ASSERT_EQ(0, chmod(old.c_str(), 0666));
    // Opened before the save, so the descriptor keeps naming the old file's content. Had the save
    // written into that file in place, the read further down would return configuration bytes.
    int reader = ::open(old.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    mode_t umaskBefore = umask(0); // the most permissive: a plain create would give 0666
    Doc d;
    for (const std::string& path : {fresh, old}) {
        d.host.fileName = path;
        d.doc.OnSaveProjectConfiguration();
    }
    // The umask belongs to the whole process, so it is put back before any check can leave the
    // test early.
    umask(umaskBefore);
    EXPECT_TRUE(d.host.exceptions.empty());
    // The old file was replaced by a rename: a reader that had it open still sees it whole.
    char seen[32] = {};
    ssize_t got = ::pread(reader, seen, sizeof(seen), 0);
    ::close(reader);
    EXPECT_EQ("old content", std::string(seen, got > 0 ? static_cast<size_t>(got) : 0));
    for (const std::string& path : {fresh, old}) {
        SCOPED_TRACE(path);
        // The word struct is needed because the function stat hides the type of the same name.
        struct stat st {
        };
        ASSERT_EQ(0, stat(path.c_str(), &st));
        // The mask keeps the permission, set-id and sticky bits and drops the file type, which
        // st_mode also holds.
        EXPECT_EQ(0600u, st.st_mode & 07777);
        EXPECT_EQ(3429u, quarntest::ReadFile(path).size());
    }
    // No temporary file is left beside them.
    std::vector<fileops::FolderEntry> entries;
    ASSERT_TRUE(fileops::ListFolder(dir.Path().c_str(), entries));
    EXPECT_EQ(2u, entries.size());
}

TEST(ConfigFile, LoadKeepsTheProjectsOwnValues)
{
    quarntest::TempDir dir;
    std::string path = dir.File("c.cfg");
    // A configuration built by hand: every own value and a few others set.
    SettingsBytes s;
    // The values the project must keep are given other numbers here than the document gets below,
    // so one copied by mistake shows up. The counter, for example, is -16 in the file when read as
    // signed and -5 in the document.
    s.Num(0, 4, 111).Num(4, 4, 222).Num(8, 4, 333).Num(12, 4, 444).Num(21, 1, 0).Num(2930, 4, 55);
    s.Num(3365, 4, 0xFFFFFFF0).Num(1198, 4, 2).Num(2939, 1, 0).Text(3142, "http://ref.example/");
    // Byte 1207 announces keywords after the record. The loader has to take them from there and
    // ignore the stored reference, or the keyword check at the end fails.
    s.Num(1207, 1, 1).Num(3193, 4, 0xDEADBEEF); // any value in the reference bytes
    ASSERT_TRUE(quarntest::WriteFile(path, s.bytes + PlatformString(LongKeywords())));

    Doc d;
    CProjectSettings& own = d.doc.m_settings;
    own.SetNumber(PS_LAST_START, 9);
    own.SetNumber(PS_PAGES_READ, 8);
    own.SetNumber(PS_FILES_RETRIEVED, 7);
    own.SetNumber(PS_BYTES_RECEIVED, 6);
    own.SetFlag(PS_AUTOSAVE, true);
    own.SetNumber(PS_AUTOSAVE_INTERVAL, 300);
    // Stored as an unsigned 32-bit number, 0xFFFFFFFB, and read back as -5 through GetSigned.
    own.SetNumber(PS_SHORT_NAME_COUNTER, static_cast<DWORD>(-5));
    d.host.fileName = path;
    d.doc.OnLoadProjectConfiguration();
    ASSERT_EQ(1u, d.host.questions.size());
    EXPECT_EQ("Warning:  Loading a new project configuration will overwrite your current project's configuration.  "
              "Are you sure you want to do this?",
              d.host.questions[0]);
    EXPECT_EQ("Load Project Configuration", d.host.dialogTitles[0]);
    EXPECT_EQ("Project Configurations(*.cfg)|*.cfg|All Files(*.*)|*.*||", d.host.dialogFilters[0]);
    EXPECT_TRUE(d.host.exceptions.empty());

    EXPECT_EQ(9u, own.GetNumber(PS_LAST_START));
    EXPECT_EQ(8u, own.GetNumber(PS_PAGES_READ));
    EXPECT_EQ(7u, own.GetNumber(PS_FILES_RETRIEVED));
    EXPECT_EQ(6u, own.GetNumber(PS_BYTES_RECEIVED));
    EXPECT_EQ(1u, own.GetNumber(PS_AUTOSAVE));
    EXPECT_EQ(300u, own.GetNumber(PS_AUTOSAVE_INTERVAL));
    EXPECT_EQ(-5, own.GetSigned(PS_SHORT_NAME_COUNTER));
    // From here on the values come from the file, which shows that the load replaced the rest of
    // the record and did not simply leave everything alone.
    EXPECT_EQ(2u, own.GetNumber(PS_CONNECTIONS));
    EXPECT_EQ(0u, own.GetNumber(PS_OBEY_ROBOTS));
    EXPECT_STREQ("http://ref.example/", own.GetText(PS_REFERER));
    EXPECT_EQ(LongKeywords(), std::string(own.GetKeywords()));
    EXPECT_EQ(0u, own.GetNumber(PS_USER_AGENT_MODE)); // from the file, not the default 2
    EXPECT_FALSE(d.doc.IsModified());
}

TEST(ConfigFile, BrokenFilesRefusedAndSettingsUnchanged)
{
    quarntest::TempDir dir;
    SettingsBytes s;
    s.Num(1198, 4, 2);
    SettingsBytes spill = s;
    spill.Num(1207, 1, 1);
    std::string project = U32(0xBABA1000) + s.bytes + std::string(200, '\0');
    // The index shown by the trace names the case: 0 is empty, 1 is one byte short of the 3429, 2
    // and 3 announce keywords but hold none or only 50 bytes of them, 4 has one byte too many, and
    // 5 has the record shifted by four leading bytes.
    const std::string cases[] = {
        "",
        s.bytes.substr(0, 3428),
        spill.bytes,                                                // the spilled text is missing
        spill.bytes + PlatformString(LongKeywords()).substr(0, 50), // and here cut short
        s.bytes + "x",                                              // something follows the record
        project,                                                    // a project file
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        std::string path = dir.File("bad" + std::to_string(i) + ".cfg");
        ASSERT_TRUE(quarntest::WriteFile(path, cases[i]));
        // A new document for each case, so that the count of one exception belongs to this file
        // alone.
        Doc d;
        // A text this short stays inside the record, so the byte comparison below covers it too.
        d.doc.m_settings.SetKeywords("keep");
        CProjectSettings before = d.doc.m_settings;
        d.host.fileName = path;
        d.doc.OnLoadProjectConfiguration();
        EXPECT_EQ(1u, d.host.exceptions.size());
        EXPECT_EQ(0, std::memcmp(before.Raw(), d.doc.m_settings.Raw(), CProjectSettings::SIZE));
        EXPECT_STREQ("keep", d.doc.m_settings.GetKeywords());
    }
    Doc d;
    d.host.fileName = dir.File("absent.cfg");
    d.doc.OnLoadProjectConfiguration();
    EXPECT_EQ(1u, d.host.exceptions.size());
}

TEST(ConfigFile, LoadDoesNothingWhileRunningOrAfterCancel)
{
    quarntest::TempDir dir;
    std::string path = dir.File("c.cfg");
    SettingsBytes s;
    s.Num(1198, 4, 2);
    ASSERT_TRUE(quarntest::WriteFile(path, s.bytes));

    Doc d;
    d.host.fileName = path;
    // The running check comes before the question: with a run started, the user is not even asked.
    d.doc.MoveRun(RunEvent::Start);
    d.doc.OnLoadProjectConfiguration();
    EXPECT_TRUE(d.host.questions.empty());
    // 10 is what a new document holds; the file would have made it 2.
    EXPECT_EQ(10u, d.doc.m_settings.GetNumber(PS_CONNECTIONS));
    d.doc.MoveRun(RunEvent::End), d.doc.MoveRun(RunEvent::Finish);

    d.host.answerOk = false;
    d.doc.OnLoadProjectConfiguration();
    EXPECT_EQ(1u, d.host.questions.size());
    // The question comes before the file dialog, so a refusal leaves no dialog title behind.
    EXPECT_TRUE(d.host.dialogTitles.empty());
    EXPECT_EQ(10u, d.doc.m_settings.GetNumber(PS_CONNECTIONS));

    // The save command works while running.
    d.doc.MoveRun(RunEvent::Start);
    d.host.fileName = dir.File("running.cfg");
    d.doc.OnSaveProjectConfiguration();
    EXPECT_EQ(3429u, quarntest::ReadFile(d.host.fileName).size());
    d.doc.MoveRun(RunEvent::End), d.doc.MoveRun(RunEvent::Finish);
}

TEST(ConfigFile, RoundTripThroughTheFunctions)
{
    quarntest::TempDir dir;
    std::string path = dir.File("r.cfg");
    CProjectSettings s;
    s.SetKeywords(LongKeywords().c_str());
    s.SetText(PS_EXCLUDED_NAMES, "*.exe;*.zip");
    CQuarnDoc::SaveConfiguration(s, path.c_str());
    // No host is set: loading by path needs none, unlike the command, which asks for a file name.
    CQuarnDoc doc;
    doc.LoadConfiguration(path.c_str());
    EXPECT_STREQ("*.exe;*.zip", doc.m_settings.GetText(PS_EXCLUDED_NAMES));
    EXPECT_EQ(LongKeywords(), std::string(doc.m_settings.GetKeywords()));
    // Called directly, the function lets the exception reach its caller; the load command hands
    // its failures to the host instead.
    EXPECT_THROW(CQuarnDoc::SaveConfiguration(s, dir.File("no/such/x.cfg").c_str()), CFileException);
}
