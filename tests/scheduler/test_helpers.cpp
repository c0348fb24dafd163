// The scheduler's registry, path, file and time helpers: values through the platform's store
// (in the test's private XDG folders), path splitting and file searches in a temporary
// folder, and time conversions under TZ set here.
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/registry.h"
#include "scheduler/pathutil.h"
#include "scheduler/regpath.h"
#include "scheduler/regvalue.h"
#include "scheduler/strstream.h"
#include "scheduler/timevalue.h"
#include "tests/support/testenv.h"

namespace
{

std::string S(const CStrRef& v)
{
    // The length is passed on, so inner NULs survive; an empty view is handled apart because its
    // pointer may be null.
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

// The view borrows the string's bytes. A temporary such as V(key + "\\Width") lasts to the end of
// the full expression, which is enough for an argument but not for a stored view.
CStrRef V(const std::string& s)
{
    return CStrRef(s.data(), static_cast<uint32_t>(s.size()));
}

void UseZone(const char* zone)
{
    setenv("TZ", zone, 1);
    // The C library need not notice a changed TZ by itself; tzset makes it read the variable
    // again. The setting holds for the whole process.
    tzset();
}

const char kKey[] = "Software\\QuarnTest\\Helpers";

} // namespace

TEST(RegistryPaths, SplitAtTheLastBackslash)
{
    // Without a backslash the whole text is the key and the name is empty, which addresses the
    // key's default value. With a leading backslash it is the key that is empty.
    struct Case {
        const char* path;
        const char* key;
        const char* name;
    } cases[] = {
        {"A\\B\\Value", "A\\B", "Value"},
        {"Solo", "Solo", ""},
        {"A\\B\\", "A\\B", ""},
        {"\\Value", "", "Value"},
    };
    for (const Case& c : cases) {
        CStrRef key, name;
        RegSplitPath(c.path, key, name);
        EXPECT_EQ(S(key), c.key) << c.path;
        EXPECT_EQ(S(name), c.name) << c.path;
    }
}

TEST(RegistryPaths, StringsRoundTripThroughTheStore)
{
    const std::string path = std::string(kKey) + "\\Text";
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, V(path), "C:/projects/site one.kvd"));
    RegValue raw;
    // Reading from the store directly bypasses the path helpers, so the type and the exact bytes
    // they wrote become visible.
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, kKey, "Text", raw));
    EXPECT_EQ(raw.type, static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(raw.data, std::string("C:/projects/site one.kvd\0", 25)); // characters + NUL
    EXPECT_EQ(S(RegReadPathString(HKEY_CURRENT_USER, V(path))), "C:/projects/site one.kvd");
    // Names compare ignoring case.
    EXPECT_EQ(S(RegReadPathString(HKEY_CURRENT_USER, "SOFTWARE\\quarntest\\HELPERS\\text")),
              "C:/projects/site one.kvd");

    // An empty view writes the NUL alone; it reads back as an empty string that succeeded.
    const std::string empty = std::string(kKey) + "\\Empty";
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, V(empty), CStrRef()));
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, kKey, "Empty", raw));
    EXPECT_EQ(raw.data, std::string(1, '\0'));
    // Filled beforehand, so that a length of 0 afterwards proves the string was replaced and not
    // merely left alone.
    CDynString text("before");
    EXPECT_TRUE(RegQueryPathString(HKEY_CURRENT_USER, V(empty), text));
    EXPECT_EQ(text.Length(), 0u);

    // Trailing NULs go, inner NULs of a multi-string stay.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Two", REG_SZ, std::string("abc\0\0", 5)));
    EXPECT_EQ(S(RegReadPathString(HKEY_CURRENT_USER, V(std::string(kKey) + "\\Two"))), "abc");
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)));
    // Of the six stored bytes the two trailing NULs go, leaving four: a, NUL, b, c.
    EXPECT_EQ(S(RegReadPathString(HKEY_CURRENT_USER, V(std::string(kKey) + "\\Multi"))), std::string("a\0bc", 4));
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Expand", REG_EXPAND_SZ, std::string("x\0", 2)));
    EXPECT_EQ(S(RegReadPathString(HKEY_CURRENT_USER, V(std::string(kKey) + "\\Expand"))), "x");

    // Not a string, zero-sized, or missing: false and the string untouched.
    ASSERT_TRUE(RegWritePathDword(HKEY_CURRENT_USER, V(std::string(kKey) + "\\Number"), 7));
    // Written through the store because the string helper adds a NUL even to an empty text, so it
    // would not give a value of zero bytes.
    ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kKey, "Zero", REG_SZ, std::string()));
    for (const char* name : {"Number", "Zero", "Missing"}) {
        // A fresh string for each name, so one failing case cannot hide what the next one does to
        // its output.
        CDynString kept("kept");
        EXPECT_FALSE(RegQueryPathString(HKEY_CURRENT_USER, V(std::string(kKey) + "\\" + name), kept)) << name;
        EXPECT_EQ(S(kept), "kept") << name;
    }
}

TEST(RegistryPaths, DwordsReadTheFirstFourBytesOfAnyType)
{
    const std::string key = std::string(kKey) + "\\Dwords";
    ASSERT_TRUE(RegWritePathDword(HKEY_CURRENT_USER, V(key + "\\Width"), 0x12345678u));
    EXPECT_EQ(RegReadPathDword(HKEY_CURRENT_USER, V(key + "\\Width"), 5), 0x12345678u);
    RegValue raw;
    // The store takes a C string here. The view's pointer serves because it is that of a
    // std::string, which ends in a NUL and lives to the end of the test.
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, V(key).Data(), "Width", raw));
    EXPECT_EQ(raw.type, static_cast<uint32_t>(REG_DWORD));
    // Least significant byte first: 0x12345678 is stored as 78 56 34 12.
    EXPECT_EQ(raw.data, std::string("\x78\x56\x34\x12", 4));

    // "12" and its NUL are three bytes: read as a little-endian number, not as decimal.
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, V(key + "\\Digits"), "12"));
    // The characters 1 and 2 are the bytes 31 and 32 hex, and the NUL adds a zero above them,
    // hence 0x3231. The default 5 is not used.
    EXPECT_EQ(RegReadPathDword(HKEY_CURRENT_USER, V(key + "\\Digits"), 5), 0x3231u);
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, V(key + "\\Long"), "1234"));
    // With its NUL this text takes five bytes, more than a DWORD, and the default comes back
    // instead of a number made from the first four.
    EXPECT_EQ(RegReadPathDword(HKEY_CURRENT_USER, V(key + "\\Long"), 5), 5u);
    EXPECT_EQ(RegReadPathDword(HKEY_CURRENT_USER, V(key + "\\Missing"), 9), 9u);
    EXPECT_EQ(RegReadPathDword(HKEY_CURRENT_USER, "No\\Such\\Key\\Value", 0xABCDu), 0xABCDu);
}

TEST(RegistryPaths, BinaryValuesAndDeletion)
{
    const std::string key = std::string(kKey) + "\\Binary";
    // The explicit length matters: the second byte is a NUL, which would end a C string after one
    // byte.
    const std::string bytes("\x01\x00\xFF\x7F", 4);
    ASSERT_TRUE(RegWritePathBinary(HKEY_CURRENT_USER, V(key + "\\Blob"), V(bytes)));
    CDynString out("old");
    ASSERT_TRUE(RegReadPathBinary(HKEY_CURRENT_USER, V(key + "\\Blob"), out));
    EXPECT_EQ(S(out), bytes);
    // A string value is not binary: false, and the string was emptied.
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, V(key + "\\Text"), "x"));
    // Unlike RegQueryPathString, which leaves its output alone on failure, this read clears it
    // first. A caller cannot keep a default in the string.
    EXPECT_FALSE(RegReadPathBinary(HKEY_CURRENT_USER, V(key + "\\Text"), out));
    EXPECT_EQ(out.Length(), 0u);

    EXPECT_TRUE(RegDeletePathValue(HKEY_CURRENT_USER, V(key + "\\Blob")));
    // The second deletion finds nothing and reports that as false, so false need not mean that the
    // value still exists.
    EXPECT_FALSE(RegDeletePathValue(HKEY_CURRENT_USER, V(key + "\\Blob")));
    EXPECT_FALSE(RegReadPathBinary(HKEY_CURRENT_USER, V(key + "\\Blob"), out));

    // A path without a backslash is the default value of the key it names.
    ASSERT_TRUE(RegWritePathString(HKEY_CURRENT_USER, "QuarnTestSolo", "default"));
    RegValue raw;
    // An empty name asks the store for the default value, the place where the path without a
    // backslash was written.
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, "QuarnTestSolo", "", raw));
    EXPECT_EQ(raw.data, std::string("default\0", 8));
}

TEST(RegistryPaths, DeleteKeyRemovesTheResultKeysBelowIt)
{
    const char* base = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\";
    for (int slot = 1; slot <= 3; ++slot) {
        // The trailing backslash makes k a prefix for value paths: the text added after it becomes
        // the value's name.
        const std::string k = std::string(base) + "Schedule" + std::to_string(slot) + "\\";
        ASSERT_TRUE(RegWritePathString(HKEY_LOCAL_MACHINE, V(k + "Result"), "Done"));
        ASSERT_TRUE(RegWritePathDword(HKEY_LOCAL_MACHINE, V(k + "Error"), 0));
    }
    // A value of the parent key, there to show that deleting the scheduler's key does not reach
    // upwards.
    ASSERT_TRUE(RegWritePathString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Other", "stays"));

    // One slot's key, as a finished run is collected.
    EXPECT_TRUE(RegDeletePathKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule2\\"));
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule2"));
    EXPECT_EQ(
        S(RegReadPathString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule1\\Result")),
        "Done");

    // The whole scheduler key, as at start-up.
    EXPECT_TRUE(RegDeletePathKey(HKEY_LOCAL_MACHINE, base));
    EXPECT_FALSE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler"));
    EXPECT_TRUE(RegStoreKeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis"));
    EXPECT_EQ(S(RegReadPathString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvantis\\Other")), "stays");
    EXPECT_FALSE(RegDeletePathKey(HKEY_LOCAL_MACHINE, base)); // gone already
    EXPECT_FALSE(RegDeletePathKey(HKEY_LOCAL_MACHINE, "\\")); // never the root
}

TEST(CRegValue, PathAndTypedValues)
{
    // The constructor puts the scheduler's own prefix in front, so callers pass paths relative to
    // it, always under HKEY_CURRENT_USER unless a root says otherwise.
    EXPECT_EQ(S(CRegValue("Settings\\Frame").Path()), "Software\\Corvantis\\Tarnwick Quarn Scheduler\\Settings\\Frame");
    EXPECT_EQ(CRegValue("x").Root(), HKEY_CURRENT_USER);

    CRegValue width("Settings\\scheduleitem\\Project");
    // Nothing has been written yet, so the default passed in is returned.
    EXPECT_EQ(width.ReadDword(120), 120u);
    ASSERT_TRUE(width.WriteDword(200));
    // A second object with the same path sees the 200: the value lives in the store, and the
    // object holds no copy that could go stale.
    EXPECT_EQ(CRegValue("Settings\\scheduleitem\\Project").ReadDword(120), 200u);
    RegValue raw;
    ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn Scheduler\\Settings\\scheduleitem",
                             "Project", raw));
    EXPECT_EQ(raw.type, static_cast<uint32_t>(REG_DWORD));

    CRegValue name("Settings\\Name");
    ASSERT_TRUE(name.WriteString("quarn"));
    CDynString text;
    ASSERT_TRUE(name.ReadString(text));
    EXPECT_EQ(S(text), "quarn");
    // The generic pair is the binary one: a string value does not read through it.
    EXPECT_FALSE(name.Read(text));
    // Written over the string under the same name. ReadBinary then succeeds, so the value's type
    // was replaced along with its bytes.
    ASSERT_TRUE(name.Write("raw"));
    ASSERT_TRUE(name.ReadBinary(text));
    EXPECT_EQ(S(text), "raw");
}

TEST(CRegValue, RecordsOfFortyFourBytes)
{
    unsigned char record[REG_RECORD_SIZE];
    // Multiplying by 7 gives 44 different bytes, 1, 8, 15 and so on, with the last, 302, wrapping
    // to 46. A shifted or misplaced byte therefore shows.
    for (uint32_t i = 0; i < REG_RECORD_SIZE; ++i)
        record[i] = static_cast<unsigned char>(i * 7 + 1);
    CRegValue frame("Settings\\Frame");
    ASSERT_TRUE(frame.WriteRecord(record));
    RegValue raw;
    ASSERT_TRUE(
        RegStoreRead(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn Scheduler\\Settings", "Frame", raw));
    EXPECT_EQ(raw.type, static_cast<uint32_t>(REG_BINARY));
    // The record is stored bare: exactly its 44 bytes, with no length before it and no NUL behind.
    EXPECT_EQ(raw.data, std::string(reinterpret_cast<const char*>(record), REG_RECORD_SIZE));

    unsigned char back[REG_RECORD_SIZE] = {};
    ASSERT_TRUE(frame.ReadRecord(back));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), 44), raw.data);

    // Longer values give their first 44 bytes; shorter ones leave the record untouched.
    ASSERT_TRUE(frame.Write(V(raw.data + "extra")));
    unsigned char first[REG_RECORD_SIZE] = {};
    ASSERT_TRUE(frame.ReadRecord(first));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 44), raw.data);
    // One byte short of a record, the closest case that must be refused.
    ASSERT_TRUE(frame.Write(V(raw.data.substr(0, 43))));
    // The 9 goes into the first byte and the rest are zero, so byte 0 reveals whether a failed
    // read wrote anything.
    unsigned char untouched[REG_RECORD_SIZE] = {9};
    EXPECT_FALSE(frame.ReadRecord(untouched));
    EXPECT_EQ(untouched[0], 9);
    EXPECT_FALSE(CRegValue("Settings\\NoFrame").ReadRecord(untouched));
}

TEST(CStrStream, ReadsOnlyWhatIsThere)
{
    CStrStream s;
    // Writing does not move the point that reading starts from: the Read below begins at the first
    // byte.
    ASSERT_TRUE(s.Write("abcdef", 6));
    char buffer[8] = {};
    EXPECT_EQ(s.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(s.BytesLeft(), 2u);
    EXPECT_EQ(s.Read(buffer, 3), 0u); // not enough: nothing copied, position kept
    EXPECT_EQ(s.Position(), 4u);
    // Skips exactly the two bytes left, which the refused read must not have consumed; after that
    // even one byte is too many.
    EXPECT_TRUE(s.Skip(2));
    EXPECT_FALSE(s.Skip(1));
}

TEST(Paths, SplittingTable)
{
    // The directory keeps its final slash, so directory and file name join to the path again,
    // except where there is no separator. The title drops the last extension alone:
    // site.backup.kvd gives site.backup.
    struct Case {
        const char* path;
        const char* file;
        const char* dir;
        const char* title;
    } cases[] = {
        {"/opt/quarn/quarn.exe", "quarn.exe", "/opt/quarn/", "quarn"},
        {"/home/u/site.backup.kvd", "site.backup.kvd", "/home/u/", "site.backup"},
        {"/home/u/README", "README", "/home/u/", "README"},
        {"quarn.kvd", "quarn.kvd", "quarn.kvd", "quarn"}, // no separator: the whole path
        {"/home/u/", "", "/home/u/", ""},
        {"a\\b.kvd", "a\\b.kvd", "a\\b.kvd", "a\\b"}, // a backslash is a name byte here
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(PathFileName(c.path)), c.file) << c.path;
        EXPECT_EQ(S(PathDirectory(c.path)), c.dir) << c.path;
        EXPECT_EQ(S(GetPathTitle(c.path)), c.title) << c.path;
    }
}

TEST(Paths, ExistsAndFindFiles)
{
    quarntest::TempDir dir("quarn-sched-paths");
    ASSERT_TRUE(quarntest::WriteFile(dir.File("one.kvd"), "12345"));
    ASSERT_TRUE(quarntest::WriteFile(dir.File("two.kvd"), "1"));
    ASSERT_TRUE(quarntest::WriteFile(dir.File("name with blank.txt"), ""));
    // The folder gets an extension so that a pattern can match its name, which separates matching
    // by name from the check for files.
    ASSERT_EQ(mkdir(dir.File("folder.dir").c_str(), 0700), 0);

    EXPECT_TRUE(PathExists(V(dir.Path())));
    EXPECT_TRUE(PathExists(V(dir.File("folder.dir"))));
    EXPECT_TRUE(PathExists(V(dir.File("one.kvd"))));
    EXPECT_TRUE(PathExists(V(dir.File("name with blank.txt"))));
    EXPECT_FALSE(PathExists(V(dir.File("three.kvd"))));
    EXPECT_FALSE(PathExists(""));
    // Passed on as a C string, this path would end at the NUL and find one.kvd. The whole length
    // counts, so it does not exist.
    EXPECT_FALSE(PathExists(V(dir.File("one.kvd") + std::string("\0x", 2))));
    EXPECT_TRUE(PathExists(V(dir.File("*.kvd"))));
    EXPECT_TRUE(PathExists(V(dir.File("t?o.kvd"))));
    EXPECT_FALSE(PathExists(V(dir.File("*.dir")))); // only a folder matches
    EXPECT_FALSE(PathExists(V(dir.File("*.KVD")))); // names keep their case here

    // An unset callback makes this a plain count. The folder matches the pattern too, but is left
    // out of the 3.
    EXPECT_EQ(FindFiles(V(dir.File("*")), CCallback()), 3u);
    EXPECT_EQ(FindFiles(V(dir.File("*.kvd")), CCallback()), 2u);
    // The two are one.kvd and the name with blanks. The folder also has an e but is no file, and
    // two.kvd has none.
    EXPECT_EQ(FindFiles(V(dir.File("*e*")), CCallback()), 2u);
    // A folder that does not exist counts as no matches rather than as an error of its own.
    EXPECT_EQ(FindFiles(V(dir.File("nothing/*")), CCallback()), 0u);

    struct Seen {
        std::vector<std::string> paths;
        std::vector<uint64_t> sizes;
        intptr_t answer = 0;
        intptr_t Take(uintptr_t argument)
        {
            const auto* record = reinterpret_cast<const FileSearchRecord*>(argument);
            // The path is copied because the record belongs to the search, while the vector is
            // read after FindFiles has returned.
            paths.push_back(S(*record->path));
            sizes.push_back(record->size);
            // The attributes are the mode bits of stat, so the S_IS macros apply to them.
            EXPECT_TRUE(S_ISREG(record->attributes));
            EXPECT_GT(record->lastWrite.GetTime(), 0);
            // Zero lets the search go on and a nonzero answer ends it.
            return answer;
        }
    } seen;
    const CCallback take = CCallback::Member<Seen, &Seen::Take>(&seen);
    EXPECT_EQ(FindFiles(V(dir.File("one.*")), take), 1u);
    ASSERT_EQ(seen.paths.size(), 1u);
    EXPECT_EQ(seen.paths[0], dir.File("one.kvd"));
    EXPECT_EQ(seen.sizes[0], 5u);
    seen.answer = 1; // stop at the first
    seen.paths.clear();
    // Two files match, but the result is 1: the file whose callback stopped the search is still
    // counted.
    EXPECT_EQ(FindFiles(V(dir.File("*.kvd")), take), 1u);
    EXPECT_EQ(seen.paths.size(), 1u);
}

class TimeValues : public ::testing::Test
{
protected:
    void SetUp() override { UseZone("Europe/Berlin"); }
    // The zone belongs to the process, so a test that switches it midway would otherwise pass it
    // on to later tests. It is set to UTC, not to whatever it was before.
    void TearDown() override { UseZone("UTC"); }
};

TEST_F(TimeValues, LocalConstructionAndParts)
{
    CTimeValue t;
    ASSERT_TRUE(t.SetDateTime(2024, 1, 15, 12, 0, 0));
    EXPECT_EQ(t.GetTime(), 1705316400); // 11:00 UTC
    const SystemTimeRecord r = t.ToSystemTime();
    EXPECT_EQ(r.year, 2024);
    EXPECT_EQ(r.month, 1);
    EXPECT_EQ(r.day, 15);
    EXPECT_EQ(r.hour, 12);
    EXPECT_EQ(r.dayOfWeek, 1); // Monday
    EXPECT_EQ(r.milliseconds, 0);

    // Out-of-range parts are normalised.
    CTimeValue feb30, mar2;
    ASSERT_TRUE(feb30.SetDateTime(2001, 2, 30, 0, 0, 0));
    // February 2001 has 28 days, so its 30th lies two days past the end, which is 2 March.
    ASSERT_TRUE(mar2.SetDateTime(2001, 3, 2, 0, 0, 0));
    EXPECT_EQ(feb30, mar2);
    EXPECT_EQ(feb30.GetMonth(), 3);
    EXPECT_EQ(feb30.GetDay(), 2);
    EXPECT_EQ(feb30.GetHour(), 0);

    // Summer time decided by the library.
    CTimeValue summer;
    ASSERT_TRUE(summer.SetDateTime(2024, 7, 1, 12, 0, 0));
    EXPECT_EQ(summer.GetTime(), 1719828000); // 10:00 UTC

    // Past what 32 bits hold: never, not 0.
    CTimeValue late(5);
    // A signed 32-bit time ends in January 2038. The 5 given above makes it visible that a failed
    // call still overwrites the object.
    EXPECT_FALSE(late.SetDateTime(2040, 1, 1, 0, 0, 0));
    EXPECT_EQ(late.GetTime(), NEXT_RUN_NEVER);
    // A date before the range also ends as never, not as the earliest time that fits.
    EXPECT_FALSE(late.SetDateTime(1800, 1, 1, 0, 0, 0));
    EXPECT_EQ(late.GetTime(), NEXT_RUN_NEVER);

    // A negative time has no calendar parts: all 0, a Sunday.
    const SystemTimeRecord none = CTimeValue(-5).ToSystemTime();
    EXPECT_EQ(none.year, 0);
    EXPECT_EQ(none.dayOfWeek, 0);
    EXPECT_EQ(CTimeValue(-5).GetMinute(), 0);
    EXPECT_EQ(TimeOfDaySeconds(CTimeValue(-5)), 0);
    EXPECT_EQ(TimeOfDaySeconds(t), 12 * 3600);
}

TEST_F(TimeValues, SpansAndSums)
{
    // Pairs of input and result. Zero and positive spans pass unchanged, while negative ones keep
    // whole days only, cut towards zero: -90000 is a day and an hour and becomes -86400, and -100
    // becomes 0.
    const std::pair<int64_t, int64_t> spans[] = {
        {3600, 3600}, {-100, 0}, {-90000, -86400}, {0, 0}, {86399, 86399}, {90061, 90061}, {-86400, -86400},
    };
    for (const auto& c : spans)
        EXPECT_EQ(MakeTimeSpan(c.first), c.second) << c.first;
    EXPECT_EQ(MinutesToSeconds(15), 900);
    EXPECT_EQ(HoursToSeconds(25), 90000);
    EXPECT_EQ(DaysToSeconds(7), 604800);
    EXPECT_EQ(DaysToSeconds(-3), 0);
    EXPECT_EQ(DaysToSeconds(30000), 2160000000LL); // clamped to 25000 days, and no overflow
    // Minutes are not clamped as days are; the product needs 64 bits and must not be formed in 32.
    EXPECT_EQ(MinutesToSeconds(INT32_MAX), int64_t(INT32_MAX) * 60);

    const CTimeValue t(1705316400);
    EXPECT_EQ(t.AddSeconds(65).GetTime(), 1705316465);
    // 0x7FFFFFFE is still an ordinary time. One second more, on the next line, already gives
    // never.
    EXPECT_EQ(CTimeValue(0x7FFFFFF0).AddSeconds(14).GetTime(), 0x7FFFFFFE);
    EXPECT_EQ(CTimeValue(0x7FFFFFF0).AddSeconds(15).GetTime(), NEXT_RUN_NEVER);
    // Never absorbs what is added to it, so a schedule that is switched off cannot drift back to a
    // real time.
    EXPECT_EQ(CTimeValue(NEXT_RUN_NEVER).AddSeconds(0).GetTime(), NEXT_RUN_NEVER);
    EXPECT_EQ(t.AddSeconds(DaysToSeconds(25000)).GetTime(), NEXT_RUN_NEVER);
    CTimeValue moving(100);
    // Advance changes the object itself, where AddSeconds returns a new value: 100 plus two
    // minutes is 220.
    moving.Advance(MinutesToSeconds(2));
    EXPECT_EQ(moving.GetTime(), 220);
    EXPECT_EQ(CTimeValue(100).Difference(CTimeValue(NEXT_RUN_NEVER)), 100 - int64_t(NEXT_RUN_NEVER));
}

TEST_F(TimeValues, StartOfHourInTheRepeatedHour)
{
    // 2024-10-27: 02:00-03:00 local happens twice in Berlin (01:00 and 02:00 UTC... first
    // 00:00-01:00 UTC in summer time, then 01:00-02:00 UTC in winter time).
    const CTimeValue firstPass(1729989000);  // 02:30 CEST = 00:30 UTC
    const CTimeValue secondPass(1729992600); // 02:30 CET  = 01:30 UTC
    // Both times show the same local hour, so year to hour alone cannot say which pass is meant.
    EXPECT_EQ(firstPass.GetHour(), 2);
    EXPECT_EQ(secondPass.GetHour(), 2);
    EXPECT_EQ(StartOfHour(firstPass).GetTime(), 1729987200);  // 00:00 UTC
    // Half an hour back from the time itself. Rebuilding it from the local parts could give
    // 1729987200, an hour too early.
    EXPECT_EQ(StartOfHour(secondPass).GetTime(), 1729990800); // 01:00 UTC, not the earlier pass
    EXPECT_LT(StartOfHour(secondPass), secondPass);

    UseZone("Asia/Kolkata");                             // +05:30
    const CTimeValue kolkata(1705316400 + 45 * 60 + 17); // 17:15:17 IST
    EXPECT_EQ(kolkata.GetMinute(), 15);
    // In a zone with a half-hour offset 17:00 local is 11:30 UTC, so cutting the time to a
    // multiple of 3600 would be wrong.
    EXPECT_EQ(StartOfHour(kolkata).GetTime(), 1705316400 + 45 * 60 - 15 * 60);
    EXPECT_EQ(StartOfHour(kolkata).GetMinute(), 0);

    UseZone("Australia/Lord_Howe");              // +10:30, summer +11:00
    const CTimeValue howe(1705316400 + 10 * 60); // 22:10 local (+11:00)
    EXPECT_EQ(howe.GetHour(), 22);
    EXPECT_EQ(StartOfHour(howe).GetTime(), 1705316400);
}

TEST_F(TimeValues, StartOfDayAndMonth)
{
    const CTimeValue t(1705316400); // 2024-01-15 12:00 CET
    EXPECT_EQ(StartOfDay(t).GetTime(), 1705316400 - 12 * 3600);
    EXPECT_EQ(StartOfMonth(t).GetTime(), 1704063600);     // 2024-01-01 00:00 CET
    // 31 days after the start of January, so the length of the month is taken into account.
    EXPECT_EQ(StartOfNextMonth(t).GetTime(), 1706742000); // 2024-02-01 00:00 CET
    CTimeValue december;
    // December is the case where the month number runs past 12 and the year has to go up with it.
    ASSERT_TRUE(december.SetDateTime(2024, 12, 15, 9, 0, 0));
    const CTimeValue january = StartOfNextMonth(december);
    EXPECT_EQ(january.GetYear(), 2025);
    EXPECT_EQ(january.GetMonth(), 1);
    EXPECT_EQ(january.GetDay(), 1);
    EXPECT_EQ(january.GetHour(), 0);

    // The day summer time starts: midnight still exists in Berlin...
    CTimeValue march31;
    ASSERT_TRUE(march31.SetDateTime(2024, 3, 31, 12, 0, 0));
    EXPECT_EQ(StartOfDay(march31).GetHour(), 0);
    // Noon is at 10:00 UTC in summer time and midnight was at 23:00 UTC in winter time, which
    // makes 11 hours. Subtracting the time of day would land an hour early, on the day before.
    EXPECT_EQ(march31.Difference(StartOfDay(march31)), 11 * 3600); // an hour went missing

    // ...but not in Sao Paulo on 2018-11-04, where the day begins at 01:00.
    UseZone("America/Sao_Paulo");
    const CTimeValue saoPaulo(1541336400); // 2018-11-04 11:00 -02
    EXPECT_EQ(saoPaulo.GetHour(), 11);
    EXPECT_EQ(StartOfDay(saoPaulo).GetTime(), 1541300400); // 01:00 -02
    // Midnight is skipped here, so the result must move forward to 01:00 and not slip back into
    // the 3rd.
    EXPECT_EQ(StartOfDay(saoPaulo).GetDay(), 4);
    // A negative time has no calendar day and is returned unchanged.
    EXPECT_EQ(StartOfDay(CTimeValue(-10)).GetTime(), -10);
}

TEST_F(TimeValues, DateAndTimeTextsInTheUsersLocale)
{
    // A default-constructed QLocale is the current default. It is kept because setDefault acts on
    // the whole process, and it is put back at the end.
    const QLocale saved;
    CTimeValue t;
    ASSERT_TRUE(t.SetDateTime(2024, 1, 15, 21, 5, 7));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(S(GetDateText(t, false)), "1/15/24");
    EXPECT_EQ(S(GetDateText(t, true)), "Monday, January 15, 2024");
    // The second argument forces the 24-hour form whatever the locale says, and the third leaves
    // out the seconds.
    EXPECT_EQ(S(GetTimeText(t, false, true)), "9:05 PM");
    EXPECT_EQ(S(GetTimeText(t, false, false)), "9:05:07 PM");
    EXPECT_EQ(S(GetTimeText(t, true, true)), "21:05");
    EXPECT_EQ(S(GetTimeText(t, true, false)), "21:05:07");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(S(GetDateText(t, false)), "15.01.24");
    // The German form is 24-hour by itself, so the 24-hour argument can stay false.
    EXPECT_EQ(S(GetTimeText(t, false, true)), "21:05");
    EXPECT_EQ(S(GetTimeText(t, false, false)), "21:05:07");

    QLocale::setDefault(QLocale::c()); // its short time has seconds: they are taken out
    EXPECT_EQ(S(GetTimeText(t, false, true)), "21:05");

    // Zero and negative times are not dates to show: both give empty texts instead of a day around
    // 1 January 1970.
    for (int32_t none : {0, -1, -86400}) {
        EXPECT_EQ(GetDateText(CTimeValue(none), false).Length(), 0u);
        EXPECT_EQ(GetTimeText(CTimeValue(none), false, true).Length(), 0u);
    }
    QLocale::setDefault(saved);
}
