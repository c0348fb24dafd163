/*
 * Exercises the registry store through its functions and, where the on-disk form matters, through
 * the files beneath it. A key is a folder named K plus the folded name, a value is a file named V
 * plus the folded name, and the original case is kept inside. Some tests damage or plant files
 * directly and then read through the store again. The last ones start helper processes that write
 * or delete in the same store while this process reads, or waits and then inspects what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry.h"
#include "tests/platform/privateconfig.h"
#include "tests/platform/regpattern.h"
#include "tests/platform/regtool.h"
#include "tests/support/testenv.h"

namespace
{

// Each test gets its own, not yet existing, XDG_CONFIG_HOME.
class RegistryTest : public testing::Test
{
protected:
    std::string Store() const { return m_private.Store(); }

    PrivateConfig m_private;
    // Taken from m_private, which therefore has to be declared first.
    const std::string m_config = m_private.Folder();
};

const char kKey[] = "Software\\Corvantis\\Tarnwick Quarn\\Settings";

// Turns a failed read into the data "<missing>", so that an absent value can be told from one that
// exists but is empty. The odd starting type makes a read that forgets to set the type fail the
// comparison.
RegValue Read(HKEY root, const std::string& key, const std::string& name)
{
    RegValue v;
    v.type = 0xDEAD;
    if (!RegStoreRead(root, key, name, v))
        v.data = "<missing>";
    return v;
}

// Lists the raw directory entries, dot files included, which the store's own enumeration hides.
// The order is whatever readdir gives, so callers that compare whole lists sort first. A folder
// that cannot be opened gives an empty list.
std::vector<std::string> List(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* ent = readdir(dir))
            if (std::string(ent->d_name) != "." && std::string(ent->d_name) != "..")
                names.push_back(ent->d_name);
        closedir(dir);
    }
    return names;
}

TEST_F(RegistryTest, TypesAndBytesSurvive)
{
    // The length has to be given, since the second byte is NUL. The rest covers bytes above 0x7f
    // and line ends, which a text-based format might alter.
    const std::string bytes("a\0b\xff\x80 \r\n", 8);
    // String data carries its terminating NUL as part of the value: "/usr/bin/quarn" is 14
    // characters and is stored as 15 bytes. The case with an empty name is the key's default
    // value.
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
    } cases[] = {
        {"Location", REG_SZ, std::string("/usr/bin/quarn\0", 15)},
        {"Port", REG_DWORD, RegDwordBytes(8080)},
        {"Layout", REG_BINARY, bytes},
        {"Empty", REG_BINARY, ""},
        {"", REG_SZ, std::string("default\0", 8)},
        {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
    };
    // All cases are written before the first is read back, so a write that disturbs a neighbour in
    // the same key is noticed.
    for (const Case& c : cases)
        ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, c.name, c.type, c.data)) << c.name;
    for (const Case& c : cases) {
        RegValue v = Read(HKEY_CURRENT_USER, kKey, c.name);
        EXPECT_EQ(v.type, c.type) << c.name;
        EXPECT_EQ(v.data, c.data) << c.name;
    }
    EXPECT_EQ(RegBytesDword(Read(HKEY_CURRENT_USER, kKey, "Port").data), 8080u);
    // Bytes count from the lowest up, and lengths other than four are accepted: two bytes 31 32
    // give 0x3231 with the upper half zero, and of five bytes the last is ignored.
    EXPECT_EQ(RegBytesDword(std::string("\x31\x32", 2)), 0x3231u);
    EXPECT_EQ(RegBytesDword(std::string("\x01\x02\x03\x04\x05", 5)), 0x04030201u);

    // Rewriting replaces the value, type and all.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Port", REG_SZ, "x"));
    RegValue v = Read(HKEY_CURRENT_USER, kKey, "Port");
    EXPECT_EQ(v.type, static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(v.data, "x");
}

TEST_F(RegistryTest, RootsAreSeparateAndClassesRootIsEmpty)
{
    // Key and value name are the same under both roots, so a mix-up of the roots would let the
    // second write replace the first.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "Software\\X", "V", REG_SZ, "user"));
    ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, "Software\\X", "V", REG_SZ, "machine"));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\X", "V").data, "user");
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\X", "V").data, "machine");
    EXPECT_TRUE(RegStoreKeyExists(HKEY_CURRENT_USER, "Software\\X"));
    EXPECT_TRUE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, "software\\x"));

    // The classes root accepts neither values nor keys, and lookups there report nothing found
    // rather than falling back to another root.
    EXPECT_FALSE(RegStoreWrite(HKEY_CLASSES_ROOT, ".htm", "", REG_SZ, "htmlfile"));
    EXPECT_FALSE(RegStoreCreateKey(HKEY_CLASSES_ROOT, ".htm"));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, ".htm", "").data, "<missing>");
    EXPECT_FALSE(RegStoreKeyExists(HKEY_CLASSES_ROOT, ".htm"));
    EXPECT_TRUE(RegStoreEnumKeys(HKEY_CLASSES_ROOT, "").empty());
    EXPECT_FALSE(RegStoreWrite(static_cast<HKEY>(7), "a", "b", REG_SZ, "c"));
}

TEST_F(RegistryTest, NamesMatchIgnoringCaseAndKeepTheirCase)
{
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy", "Server", REG_SZ, "p"));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "SOFTWARE\\corvantis\\TARNWICK quarn\\pROXY", "sERVER").data, "p");
    // Separators doubled or at the ends name the same key.
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "\\Software\\\\Corvantis\\Tarnwick Quarn\\Proxy\\", "Server").data, "p");

    // This write reaches the existing value by another spelling. The value then lists under the
    // newest spelling, SERVER, and there is still one of it, whereas the key names below keep
    // their first spelling.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "software\\corvantis\\tarnwick quarn\\proxy", "SERVER", REG_SZ, "q"));
    EXPECT_EQ(RegStoreEnumValues(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy"),
              std::vector<std::string>{"SERVER"});
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy", "Server").data, "q");
    // A key keeps the case it was made with.
    EXPECT_EQ(RegStoreEnumKeys(HKEY_CURRENT_USER, "Software"), std::vector<std::string>{"Corvantis"});
    EXPECT_EQ(RegStoreEnumKeys(HKEY_CURRENT_USER, "software\\CORVANTIS"), std::vector<std::string>{"Tarnwick Quarn"});

    // Case folding is ASCII only: bytes from 0x80 up are distinct names.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "K", "\xc3\xa9", REG_SZ, "lower"));
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "K", "\xc3\x89", REG_SZ, "upper"));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "K", "\xc3\xa9").data, "lower");
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "K", "\xc3\x89").data, "upper");
}

TEST_F(RegistryTest, AwkwardNamesRoundTrip)
{
    // Names that could clash with the file system or with the store's own files: path steps, a
    // slash, dot names like those of the store, and the K and V prefixes. "%41" stands beside "A"
    // because the two would merge if a percent escape were mishandled. No two of them are equal
    // after case folding, which the counts below depend on.
    const std::string names[] = {
        "..",
        ".",
        ".name",
        ".tmp.123456",
        "a/b",
        "%41",
        "A",
        "Col%i",
        std::string("nul\0in", 6),
        std::string(300, 'N'),
        std::string(300, 'n') + "x",
        "K",
        "V",
        "#00",
        "\xff\xfe",
        "tab\there",
        "semi;colon*?",
    };
    for (const std::string& n : names) {
        // Each name serves as a value and as a subkey of the same parent, so the two kinds must
        // not share a path on disk. None contains a backslash, so each adds exactly one key level.
        ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "Names", n, REG_SZ, "v:" + n)) << n;
        ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, "Names\\" + n)) << n;
        ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "Names\\" + n, "inner", REG_SZ, "k:" + n)) << n;
    }
    for (const std::string& n : names) {
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "Names", n).data, "v:" + n) << n;
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "Names\\" + n, "INNER").data, "k:" + n) << n;
    }
    std::vector<std::string> values = RegStoreEnumValues(HKEY_CURRENT_USER, "Names");
    std::vector<std::string> keys = RegStoreEnumKeys(HKEY_CURRENT_USER, "Names");
    // There are 17 names, so two that landed on the same path would leave 16 or fewer entries
    // here.
    EXPECT_EQ(values.size(), sizeof names / sizeof names[0]);
    EXPECT_EQ(keys.size(), sizeof names / sizeof names[0]);
    for (const std::string& n : names) {
        EXPECT_NE(std::find(values.begin(), values.end(), n), values.end()) << n;
        EXPECT_NE(std::find(keys.begin(), keys.end(), n), keys.end()) << n;
    }
    // The long names are folded to a hash, yet still tell apart names that differ at the end.
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Names", std::string(300, 'n')).data, "v:" + std::string(300, 'N'));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Names", std::string(300, 'n') + "X").data, "v:" + std::string(300, 'n') + "x");
}

TEST_F(RegistryTest, MissingThingsReadAsMissing)
{
    RegValue v;
    // A failed read must leave the caller's data as it was, which lets callers put a default there
    // beforehand.
    v.type = REG_DWORD;
    v.data = "keep";
    EXPECT_FALSE(RegStoreRead(HKEY_CURRENT_USER, kKey, "Location", v));
    EXPECT_EQ(v.data, "keep");
    EXPECT_FALSE(RegStoreKeyExists(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(RegStoreEnumKeys(HKEY_CURRENT_USER, kKey).empty());
    EXPECT_TRUE(RegStoreEnumValues(HKEY_CURRENT_USER, kKey).empty());
    EXPECT_FALSE(RegStoreDeleteValue(HKEY_CURRENT_USER, kKey, "Location"));
    EXPECT_FALSE(RegStoreDeleteKey(HKEY_CURRENT_USER, kKey));

    // A key may exist without values. Creating it does not bring a default value along, so the
    // empty name reads as missing too.
    ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, kKey));
    EXPECT_TRUE(RegStoreKeyExists(HKEY_CURRENT_USER, kKey));
    EXPECT_FALSE(RegStoreRead(HKEY_CURRENT_USER, kKey, "Location", v));
    EXPECT_FALSE(RegStoreRead(HKEY_CURRENT_USER, kKey, "", v));

    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Location", REG_SZ, "x"));
    // Deletion folds case like reading does, and a second deletion of the same value reports
    // failure.
    EXPECT_TRUE(RegStoreDeleteValue(HKEY_CURRENT_USER, kKey, "LOCATION"));
    EXPECT_FALSE(RegStoreRead(HKEY_CURRENT_USER, kKey, "Location", v));
    EXPECT_FALSE(RegStoreDeleteValue(HKEY_CURRENT_USER, kKey, "Location"));
}

TEST_F(RegistryTest, DamagedValueFilesReadAsMissing)
{
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "D", "Val", REG_SZ, "text"));
    // Key D and value Val become Kd and Vval, folded to lower case behind their prefixes.
    const std::string file = Store() + "/HKCU/Kd/Vval";
    const std::string good = quarntest::ReadFile(file);
    // The file is 12 bytes of header, 3 for the name "Val" and 4 for "text", 19 in all. The
    // offsets used below rely on this layout.
    ASSERT_EQ(good.size(), 12u + 3 + 4);
    std::string longName = good;
    longName[8] = '\x7f';
    std::string otherName = good;
    // Byte 12 is the first after the header, where the name starts: "Val" becomes "xal" and no
    // longer fits the file it is stored in.
    otherName[12] = 'x';
    // The cuts cover an empty file, a file with nothing but its first four bytes, and one a single
    // byte short of the full header.
    const std::string damaged[] = {"", "QRV1", good.substr(0, 11), "XRV1" + good.substr(4), longName, otherName};
    for (const std::string& bytes : damaged) {
        ASSERT_TRUE(quarntest::WriteFile(file, bytes));
        EXPECT_EQ(Read(HKEY_CURRENT_USER, "D", "Val").data, "<missing>") << bytes.size();
        // Enumeration has to agree with reading, or callers would be given names that they cannot
        // read.
        EXPECT_TRUE(RegStoreEnumValues(HKEY_CURRENT_USER, "D").empty());
    }
    // Restoring the bytes brings the value back, so the failed reads neither removed the file nor
    // left a lasting mark on the value.
    ASSERT_TRUE(quarntest::WriteFile(file, good));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "D", "Val").data, "text");
}

TEST_F(RegistryTest, DeletingAKeyRemovesItWhole)
{
    const std::string base = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler";
    // Three sibling keys are built, each with a value of its own and two more levels below, so
    // that a deletion has a real tree to remove and neighbours to spare.
    for (int slot = 1; slot <= 3; ++slot) {
        std::string key = base + "\\Schedule" + std::to_string(slot);
        ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, key, "Result", REG_SZ, "done"));
        ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, key + "\\Deeper\\Still", "Error", REG_DWORD, RegDwordBytes(1)));
    }
    ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, base, "Top", REG_SZ, "t"));
    ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Other", "Keep", REG_SZ, "k"));

    // The lower-case spelling must hit Schedule2 and take Deeper and Still with it, while
    // Schedule1 and Schedule3 stay.
    EXPECT_TRUE(RegStoreDeleteKey(HKEY_LOCAL_MACHINE, base + "\\schedule2"));
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, base + "\\Schedule2"));
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, base + "\\Schedule2\\Deeper"));
    EXPECT_EQ(RegStoreEnumKeys(HKEY_LOCAL_MACHINE, base), (std::vector<std::string>{"Schedule1", "Schedule3"}));

    EXPECT_TRUE(RegStoreDeleteKey(HKEY_LOCAL_MACHINE, base));
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, base));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, base + "\\Schedule1", "Result").data, "<missing>");
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Other", "Keep").data, "k");
    EXPECT_EQ(RegStoreEnumKeys(HKEY_LOCAL_MACHINE, "Software\\Corvantis"), std::vector<std::string>{"Other"});
    // Nothing is left behind on disk, not even the renamed folder.
    std::vector<std::string> left = List(Store() + "/HKLM/Ksoftware/Kcorvantis");
    // Directory order is arbitrary. After sorting, ".name" comes first, because '.' is below 'K'
    // in ASCII.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".name", "Kother"}));

    EXPECT_FALSE(RegStoreDeleteKey(HKEY_LOCAL_MACHINE, base));
    // Both an empty path and a lone separator mean the root itself, which cannot be deleted and
    // goes on existing.
    EXPECT_FALSE(RegStoreDeleteKey(HKEY_LOCAL_MACHINE, ""));
    EXPECT_FALSE(RegStoreDeleteKey(HKEY_LOCAL_MACHINE, "\\"));
    EXPECT_TRUE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, ""));
    // A deleted key can be made again, empty.
    ASSERT_TRUE(RegStoreWrite(HKEY_LOCAL_MACHINE, base + "\\Schedule1", "Project", REG_SZ, "p"));
    EXPECT_EQ(RegStoreEnumValues(HKEY_LOCAL_MACHINE, base + "\\Schedule1"), std::vector<std::string>{"Project"});
    EXPECT_TRUE(RegStoreEnumKeys(HKEY_LOCAL_MACHINE, base + "\\Schedule1").empty());
}

TEST_F(RegistryTest, EnumerationSkipsTemporariesAndSortsByFoldedName)
{
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "E", "beta", REG_SZ, "b"));
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "E", "Alpha", REG_SZ, "a"));
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, "E", "Col1", REG_DWORD, RegDwordBytes(1)));
    ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, "E\\Zed"));
    ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, "E\\apple"));
    const std::string folder = Store() + "/HKCU/Ke";
    // Imitates what an interrupted write or deletion would leave in the key's folder. Neither
    // entry may show up as a value or a key.
    ASSERT_TRUE(quarntest::WriteFile(folder + "/.tmp.abcdef", "half"));
    ASSERT_EQ(mkdir((folder + "/.del.abcdef").c_str(), 0700), 0);
    // Plain byte order would put "Col1" before "beta", since capitals sort below small letters.
    // Comparing folded names gives Alpha, beta, Col1.
    EXPECT_EQ(RegStoreEnumValues(HKEY_CURRENT_USER, "e"), (std::vector<std::string>{"Alpha", "beta", "Col1"}));
    EXPECT_EQ(RegStoreEnumKeys(HKEY_CURRENT_USER, "e"), (std::vector<std::string>{"apple", "Zed"}));

    // A key folder whose name file is lost still lists, under its folded name.
    ASSERT_EQ(unlink((folder + "/Kzed/.name").c_str()), 0);
    EXPECT_EQ(RegStoreEnumKeys(HKEY_CURRENT_USER, "e"), (std::vector<std::string>{"apple", "zed"}));
}

TEST_F(RegistryTest, FoldersAre0700AndFiles0600)
{
    // With no mask in force, the modes found below are those the store asks for itself and not the
    // work of the user's umask. The mask belongs to the whole process, so it is put back before
    // the assertion, which could leave the test early.
    mode_t old = umask(0);
    // The second write has an empty key path and puts its value straight into the root, hence
    // HKLM/Vw below.
    bool ok = RegStoreWrite(HKEY_CURRENT_USER, "Software\\Corvantis", "V", REG_SZ, "x") &&
              RegStoreWrite(HKEY_LOCAL_MACHINE, "", "W", REG_SZ, "y");
    umask(old);
    ASSERT_TRUE(ok);
    struct Expect {
        std::string path;
        mode_t mode;
    } expects[] = {
        {m_config, 0700},
        {m_config + "/quarn", 0700},
        {Store(), 0700},
        {Store() + "/HKCU", 0700},
        {Store() + "/HKLM", 0700},
        {Store() + "/HKCU/Ksoftware", 0700},
        {Store() + "/HKCU/Ksoftware/Kcorvantis", 0700},
        {Store() + "/HKCU/Ksoftware/Kcorvantis/.name", 0600},
        {Store() + "/HKCU/Ksoftware/Kcorvantis/Vv", 0600},
        {Store() + "/HKLM/Vw", 0600},
        {Store() + "/HKCU/.lock", 0600},
    };
    for (const Expect& e : expects) {
        // lstat looks at the entry itself and not through a link, and the mask 07777 also catches
        // setuid, setgid and sticky bits.
        struct stat st;
        ASSERT_EQ(lstat(e.path.c_str(), &st), 0) << e.path;
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
    }
}

TEST_F(RegistryTest, AnotherProcessReadsWhatThisOneWrote)
{
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Location", REG_SZ, "/opt/quarn"));
    // The tool exits with 0 when the value matches and 1 when it differs. The second call expects
    // 1 and so proves that the 0 here comes from a real comparison.
    EXPECT_EQ(WaitTool(StartTool({"read", "SOFTWARE\\CORVANTIS\\Tarnwick Quarn\\Settings", "location", "/opt/quarn"})),
              0);
    EXPECT_EQ(WaitTool(StartTool({"read", kKey, "Location", "/opt/other"})), 1);
}

// Two writer processes fill one key while this one reads the value they both rewrite.
TEST_F(RegistryTest, TwoProcessesWritingOneKeyLoseNothingAndTearNothing)
{
    const unsigned count = 300;
    const std::string key = "Software\\Corvantis\\Busy";
    pid_t a = StartTool({"write", key, "a", std::to_string(count)});
    pid_t b = StartTool({"write", key, "b", std::to_string(count)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    int codeA = -1, codeB = -1;
    bool doneA = false, doneB = false;
    unsigned reads = 0, torn = 0;
    // Reads go on while the writers run, which is when a half-written value could be seen. The
    // round limit keeps the loop finite, and a writer still running after it is waited for below.
    for (int round = 0; round < 2000000 && !(doneA && doneB); ++round) {
        RegValue v;
        // A failed read is not counted, since the value does not exist until a writer has made it.
        // The later check that reads is above zero makes sure the torn count rests on actual
        // reads.
        if (RegStoreRead(HKEY_CURRENT_USER, key, "SHARED", v)) {
            ++reads;
            if (!regpattern::Valid(v.data))
                ++torn;
        }
        // Once a process is known to have ended, the short circuit keeps Exited from being asked
        // again and its exit code from being overwritten.
        doneA = doneA || Exited(a, codeA);
        doneB = doneB || Exited(b, codeB);
    }
    if (!doneA)
        codeA = WaitTool(a);
    if (!doneB)
        codeB = WaitTool(b);
    EXPECT_EQ(codeA, 0);
    EXPECT_EQ(codeB, 0);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(torn, 0u);

    std::vector<std::string> names = RegStoreEnumValues(HKEY_CURRENT_USER, key);
    // With a count of 300 this is 601: 300 values from each writer and the one they share.
    EXPECT_EQ(names.size(), 2 * count + 1);
    for (const char* writer : {"a", "b"}) {
        for (unsigned i = 0; i < count; ++i) {
            RegValue v = Read(HKEY_CURRENT_USER, key, writer + std::to_string(i));
            ASSERT_EQ(v.data, regpattern::Make(writer, i)) << writer << i;
            ASSERT_EQ(v.type, static_cast<uint32_t>(REG_BINARY));
        }
    }
    RegValue shared = Read(HKEY_CURRENT_USER, key, "Shared");
    // Either writer may come last, but its last write has index 299, so no earlier pattern may be
    // left.
    EXPECT_TRUE(shared.data == regpattern::Make("a", count - 1) || shared.data == regpattern::Make("b", count - 1));
    // No temporary file is left in the key.
    for (const std::string& entry : List(Store() + "/HKCU/Ksoftware/Kcorvantis/Kbusy"))
        EXPECT_TRUE(entry == ".name" || entry[0] == 'V') << entry;
}

// One process keeps deleting the key another writes into: every write still succeeds, and what
// is there at the end is whole.
TEST_F(RegistryTest, WritesRacingAKeyDeletionStayWhole)
{
    // The writer works one level below the key that is being deleted, so a write may have to
    // create both Churn and Inner again.
    const std::string key = "Software\\Corvantis\\Churn\\Inner";
    pid_t writer = StartTool({"write", key, "w", "200"});
    pid_t churn = StartTool({"churn", "Software\\Corvantis\\Churn", "400"});
    ASSERT_GT(writer, 0);
    ASSERT_GT(churn, 0);
    EXPECT_EQ(WaitTool(writer), 0);
    EXPECT_EQ(WaitTool(churn), 0);
    // Both processes have ended, so the list cannot change during the loop. Any part of the 200
    // values may be left, even none, but those present must be intact.
    for (const std::string& name : RegStoreEnumValues(HKEY_CURRENT_USER, key)) {
        RegValue v = Read(HKEY_CURRENT_USER, key, name);
        EXPECT_TRUE(regpattern::Valid(v.data)) << name;
    }
    // The last write came after every deletion that could have removed it, or the key is gone.
    RegValue last;
    if (RegStoreRead(HKEY_CURRENT_USER, key, "w199", last)) {
        EXPECT_EQ(last.data, regpattern::Make("w", 199));
    }
    // Looks in the parent of Churn, because a key being deleted is first renamed and the renamed
    // folder lies beside it. Entries shorter than five characters are fine, as compare stops at
    // the end of the string.
    for (const std::string& entry : List(Store() + "/HKCU/Ksoftware/Kcorvantis"))
        EXPECT_NE(entry.compare(0, 5, ".del."), 0) << entry;
}

} // namespace
