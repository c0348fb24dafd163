// The schedule file against fixtures made by hand from its layouts: the empty schedule, one
// item with every field set, the older fixed-record form with two records, a truncated file
// and one with a huge count; the rows the list gets on every load; atomic saving and the copy
// of a damaged file kept aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/archive.h"
#include "scheduler/maindoc.h"
#include "scheduler/observerlist.h"
#include "scheduler/runcontext.h"
#include "scheduler/schedulefile.h"
#include "scheduler/strstream.h"
#include "tests/support/testenv.h"

namespace
{

std::string S(const CStrRef& v)
{
    return v.Length() ? std::string(v.Data(), v.Length()) : std::string();
}

CStrRef V(const std::string& s)
{
    return CStrRef(s.data(), static_cast<uint32_t>(s.size()));
}

std::string Fixture(const char* name)
{
    const std::string bytes = quarntest::ReadFile(quarntest::FixturePath(std::string("scheduler/fixtures/") + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Keeps the row count a list view following the item array would have.
struct RowCounter {
    int64_t rows = 0;
    int notifications = 0;
    static void Callback(void* user, uint32_t, int32_t count, bool, uint32_t)
    {
        auto* self = static_cast<RowCounter*>(user);
        self->rows += count;
        ++self->notifications;
        EXPECT_GE(self->rows, 0) << "a row was taken away that was never shown";
    }
};

const int32_t kNow = 1715315400; // 2024-05-10 04:30:00 UTC
const int32_t kOnce = 1900000000;

class ScheduleFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        CObserverList::Subscribe(doc.m_items.Observers(), &rows, &RowCounter::Callback);
    }

    bool LoadBytes(const std::string& bytes) { return doc.LoadFromBytes(bytes.data(), bytes.size(), CTimeValue(kNow)); }

    std::string Saved()
    {
        CDynString bytes;
        EXPECT_TRUE(doc.StoreToBytes(bytes));
        return S(bytes);
    }

    CMainDoc doc;
    RowCounter rows;
};

TEST_F(ScheduleFile, EmptyScheduleIsSixteenBytes)
{
    EXPECT_EQ(Saved(), Fixture("schedule-empty.ini"));
    doc.m_waitMinutes = 3;
    doc.m_conflictMode = CONFLICT_LAUNCH;
    EXPECT_TRUE(LoadBytes(Fixture("schedule-empty.ini")));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(doc.m_waitMinutes, 0u);
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_WAIT);
}

TEST_F(ScheduleFile, ZeroByteFileIsAnEmptySchedule)
{
    CScheduleItem item;
    doc.m_items.InsertAt(0, item);
    doc.m_waitMinutes = 9;
    EXPECT_TRUE(LoadBytes(std::string()));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(doc.m_waitMinutes, 0u);
    EXPECT_EQ(rows.rows, 0);
}

TEST_F(ScheduleFile, BlankItemTakesNinetyFourBytes)
{
    CScheduleItem item;
    CStrStream stream;
    ASSERT_TRUE(WriteScheduleItem(stream, item));
    EXPECT_EQ(stream.Text().Length(), 94u); // the three empty strings' counts included
    doc.m_items.InsertAt(0, item);
    const std::string file = Saved();
    ASSERT_EQ(file.size(), 110u);
    // Blank: days all on, day of month 1, retry interval 15; the rest zero.
    EXPECT_EQ(file.substr(8 + 4 + 4 + 20, 7), std::string(7, '\1'));
    EXPECT_EQ(file.substr(file.size() - 12, 4), std::string("\x0f\0\0\0", 4));
}

TEST_F(ScheduleFile, OneItemRoundTripsEveryFieldAndDropsItsRunState)
{
    ASSERT_TRUE(LoadBytes(Fixture("schedule-one-item.ini")));
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(rows.rows, 1);
    EXPECT_EQ(doc.m_waitMinutes, 5u);
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_LAUNCH);
    const CScheduleItem& item = doc.m_items[0];
    EXPECT_EQ(S(item.m_projectPath), "/home/user/Projects/Site \"One\".kvd");
    EXPECT_EQ(S(item.GetTitle()), "Site \"One\"");
    EXPECT_EQ(S(item.m_lastResult), "Done: 12 files");
    EXPECT_EQ(item.m_lastRun, 1700000000);
    EXPECT_EQ(item.m_kind, SCHEDULE_ONCE);
    EXPECT_EQ(item.m_time, kOnce);
    const uint8_t days[7] = {1, 0, 1, 0, 1, 0, 0};
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(item.m_dayFlags[d], days[d]) << d;
    EXPECT_EQ(item.m_dayOfMonth, 9);
    EXPECT_EQ(item.m_runCommand, RUN_UPDATE);
    EXPECT_EQ(S(item.m_connection), "My ISP");
    EXPECT_EQ(item.m_timeLimit, 30);
    EXPECT_EQ(item.m_disconnect, 1);
    EXPECT_EQ(item.m_reserved1, 0xA1A2A3A4u);
    EXPECT_EQ(item.m_reserved2, 0xB1B2B3B4u);
    EXPECT_EQ(item.m_reserved3, 0xC1C2C3C4u);
    EXPECT_EQ(item.m_retryLimit, 2u);
    EXPECT_EQ(item.m_retryInterval, 10);
    // The run state of the file is not believed.
    EXPECT_EQ(item.m_running, 0);
    EXPECT_EQ(item.m_waitStart, 0);
    EXPECT_EQ(item.m_runStart, 0);
    EXPECT_EQ(item.m_slot, 0u);
    EXPECT_EQ(item.m_retriesDone, 0u);
    EXPECT_EQ(item.m_nextRun, kOnce);
    EXPECT_EQ(Saved(), Fixture("schedule-one-item-saved.ini"));
}

TEST_F(ScheduleFile, AtStartupItemLoadedDuringStartUpIsDueAtOnce)
{
    CScheduleItem item;
    item.m_kind = SCHEDULE_AT_STARTUP;
    item.m_nextRun = 777;
    doc.m_items.InsertAt(0, item);
    const std::string file = Saved();
    SetSchedulerStarting(true);
    EXPECT_TRUE(LoadBytes(file));
    SetSchedulerStarting(false);
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(doc.m_items[0].m_nextRun, 0);
    EXPECT_TRUE(doc.IsItemDue(0, CTimeValue(kNow)));
}

TEST_F(ScheduleFile, OldFixedRecordsAreConvertedOnceEach)
{
    ASSERT_TRUE(LoadBytes(Fixture("schedule-old-two.ini")));
    ASSERT_EQ(doc.m_items.GetCount(), 2u);
    EXPECT_EQ(rows.rows, 2);
    EXPECT_EQ(doc.m_waitMinutes, 7u);
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_LAUNCH);
    const CScheduleItem& first = doc.m_items[0];
    // A full text field without a NUL is taken whole.
    EXPECT_EQ(first.m_projectPath.Length(), 260u);
    EXPECT_EQ(S(first.m_connection), "Dial Up \"Work\"");
    // Dates are rounded to the second: 06:00:00.6 and 12:00:00.4.
    EXPECT_EQ(first.m_time, 1899957601);
    EXPECT_EQ(doc.m_items[1].m_time, 1678881600);
    EXPECT_EQ(first.m_dayOfMonth, 31);
    EXPECT_EQ(first.m_runCommand, RUN_RELINK);
    EXPECT_EQ(first.m_reserved3, 0x33333333u);
    EXPECT_EQ(doc.m_items[1].m_delayOrMinute, 12);
    EXPECT_EQ(doc.m_items[1].m_disabled, 1);
    // The next save writes the current form.
    EXPECT_EQ(Saved(), Fixture("schedule-old-two-saved.ini"));
}

TEST_F(ScheduleFile, OleDatesConvertAsLocalTime)
{
    EXPECT_EQ(OleDateToTime(0.0), 0);
    EXPECT_EQ(OleDateToTime(25569.0), 0); // 1970-01-01 00:00 UTC
    EXPECT_EQ(OleDateToTime(25569.5), 43200);
    EXPECT_EQ(OleDateToTime(25569.0 + 86399.6 / 86400.0), 86400); // rounds into the next day
    EXPECT_EQ(OleDateToTime(50424.0), 2147472000);                // 2038-01-19 00:00, still inside
    EXPECT_EQ(OleDateToTime(50425.0), NEXT_RUN_NEVER);            // 2038-01-20: past the 32-bit range
    EXPECT_EQ(OleDateToTime(1e300), NEXT_RUN_NEVER);
    EXPECT_EQ(OleDateToTime(-1e300), NEXT_RUN_NEVER);
    EXPECT_EQ(OleDateToTime(std::strtod("nan", nullptr)), NEXT_RUN_NEVER);
    EXPECT_EQ(OleDateToTime(std::strtod("inf", nullptr)), NEXT_RUN_NEVER);
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(OleDateToTime(45382.5), 1711879200); // 2024-03-31 12:00 CEST
    EXPECT_EQ(OleDateToTime(45306.5), 1705316400); // 2024-01-16 12:00 CET
}

TEST_F(ScheduleFile, ShortOldFileKeepsItsCompleteRecords)
{
    const std::string full = Fixture("schedule-old-two.ini");
    EXPECT_FALSE(LoadBytes(full.substr(0, 12 + 1680 + 100)));
    EXPECT_EQ(doc.m_items.GetCount(), 1u);
    EXPECT_EQ(rows.rows, 1);
    // A count far beyond the data costs nothing: the records end first.
    std::string huge = full;
    huge[8] = huge[9] = huge[10] = huge[11] = '\xff';
    EXPECT_FALSE(LoadBytes(huge));
    EXPECT_EQ(doc.m_items.GetCount(), 2u);
    EXPECT_EQ(rows.rows, 2);
}

TEST_F(ScheduleFile, TruncatedAndHugeCountFilesLoadEmpty)
{
    ASSERT_TRUE(LoadBytes(Fixture("schedule-one-item.ini")));
    EXPECT_FALSE(LoadBytes(Fixture("schedule-truncated.ini")));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(rows.rows, 0);
    EXPECT_FALSE(LoadBytes(Fixture("schedule-huge-count.ini")));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(doc.m_items.Capacity() < 1024u, true) << "storage was allocated for the count";
    EXPECT_EQ(rows.rows, 0);
}

// A file that ends before its conflict mode loses its items but keeps the wait minutes it held.
TEST_F(ScheduleFile, FileCutBeforeTheConflictModeKeepsTheWaitMinutes)
{
    const std::string full = Fixture("schedule-one-item.ini");
    ASSERT_TRUE(LoadBytes(full));
    ASSERT_EQ(doc.m_waitMinutes, 5u);
    ASSERT_EQ(doc.m_conflictMode, CONFLICT_LAUNCH);
    EXPECT_FALSE(LoadBytes(full.substr(0, full.size() - 4)));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(rows.rows, 0);
    EXPECT_EQ(doc.m_waitMinutes, 5u);
    EXPECT_EQ(doc.m_conflictMode, CONFLICT_WAIT);
    EXPECT_FALSE(LoadBytes(full.substr(0, full.size() - 8)));
    EXPECT_EQ(doc.m_waitMinutes, 0u);
}

// Every proper prefix of a good file is damaged, loads as an empty schedule and never leaves
// the list with rows for items that are not there.
TEST_F(ScheduleFile, EveryPrefixOfAGoodFileFailsCleanly)
{
    for (const char* name : {"schedule-one-item.ini", "schedule-old-two-saved.ini"}) {
        const std::string full = Fixture(name);
        for (size_t n = 1; n < full.size(); ++n) {
            ASSERT_FALSE(LoadBytes(full.substr(0, n))) << name << " cut at " << n;
            ASSERT_EQ(doc.m_items.GetCount(), 0u) << name << " cut at " << n;
            ASSERT_EQ(rows.rows, 0) << name << " cut at " << n;
        }
        ASSERT_TRUE(LoadBytes(full));
        EXPECT_EQ(rows.rows, static_cast<int64_t>(doc.m_items.GetCount()));
    }
}

TEST_F(ScheduleFile, StringCountBeyondTheDataIsRefused)
{
    std::string file = Fixture("schedule-one-item.ini");
    // The connection string's count, after the two strings and 35 fixed bytes.
    const size_t at = 8 + 4 + 34 + 4 + 14 + 35;
    ASSERT_EQ(file.substr(at, 4), std::string("\x06\0\0\0", 4));
    file[at + 3] = '\x7f';
    EXPECT_FALSE(LoadBytes(file));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
}

TEST_F(ScheduleFile, DamagedFileIsCopiedAsideBeforeAnySave)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    const std::string damaged = Fixture("schedule-truncated.ini");
    ASSERT_TRUE(quarntest::WriteFile(path, damaged));
    doc.SetPathName(V(path));
    EXPECT_FALSE(doc.Load(CTimeValue(kNow)));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    EXPECT_EQ(quarntest::ReadFile(path + ".bad"), damaged);
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(quarntest::ReadFile(path), Fixture("schedule-empty.ini"));
    EXPECT_EQ(quarntest::ReadFile(path + ".bad"), damaged);
}

// Each damaged file gets a copy of its own; none replaces an earlier one.
TEST_F(ScheduleFile, EveryDamagedFileKeepsItsOwnCopy)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    const std::string first = Fixture("schedule-truncated.ini");
    const std::string second = std::string("\xce\xba\x38\x49\x02\0\0\0", 8) + "second";
    const std::string third = "abc";
    // A name already taken by something else is passed over, and left alone.
    ASSERT_TRUE(quarntest::WriteFile(path + ".bad.2", "someone else's"));
    for (const std::string& damaged : {first, second, third}) {
        ASSERT_TRUE(quarntest::WriteFile(path, damaged));
        EXPECT_FALSE(doc.Load(CTimeValue(kNow)));
        ASSERT_TRUE(doc.Save());
    }
    EXPECT_EQ(quarntest::ReadFile(path + ".bad"), first);
    EXPECT_EQ(quarntest::ReadFile(path + ".bad.1"), second);
    EXPECT_EQ(quarntest::ReadFile(path + ".bad.2"), "someone else's");
    EXPECT_EQ(quarntest::ReadFile(path + ".bad.3"), third);
    EXPECT_EQ(quarntest::ReadFile(path), Fixture("schedule-empty.ini"));
    // The copies are private like the schedule, and nothing else was left in the folder.
    struct stat st;
    ASSERT_EQ(stat((path + ".bad.1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<std::string> names;
    DIR* d = opendir(dir.Path().c_str());
    ASSERT_NE(d, nullptr);
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"schedule.ini", "schedule.ini.bad", "schedule.ini.bad.1",
                                               "schedule.ini.bad.2", "schedule.ini.bad.3"};
    EXPECT_EQ(names, expected);
}

// At most a thousand copies are kept (".bad" to ".bad.999"); once every name is taken, a further
// damaged file gets none, and no copy already kept is ever replaced.
TEST_F(ScheduleFile, CopiesStopAtATheThousandthWithoutReplacingAny)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    auto copyName = [&](int n) { return path + (n == 0 ? std::string(".bad") : ".bad." + std::to_string(n)); };
    for (int n = 0; n < 999; ++n)
        ASSERT_TRUE(quarntest::WriteFile(copyName(n), "copy " + std::to_string(n)));
    // The last free name is still used ...
    const std::string damaged = Fixture("schedule-truncated.ini");
    ASSERT_TRUE(quarntest::WriteFile(path, damaged));
    EXPECT_FALSE(doc.Load(CTimeValue(kNow)));
    EXPECT_EQ(quarntest::ReadFile(copyName(999)), damaged);
    // ... and past it nothing more is kept, while every earlier copy stays as it was.
    ASSERT_TRUE(quarntest::WriteFile(path, "abc"));
    EXPECT_FALSE(doc.Load(CTimeValue(kNow)));
    struct stat st;
    EXPECT_NE(stat(copyName(1000).c_str(), &st), 0);
    for (int n = 0; n < 999; ++n)
        ASSERT_EQ(quarntest::ReadFile(copyName(n)), "copy " + std::to_string(n)) << n;
    EXPECT_EQ(quarntest::ReadFile(copyName(999)), damaged);
}

TEST_F(ScheduleFile, MissingFileIsAnEmptyScheduleAndGoodFilesReload)
{
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    doc.SetPathName(V(path));
    EXPECT_TRUE(doc.Load(CTimeValue(kNow)));
    EXPECT_EQ(doc.m_items.GetCount(), 0u);
    ASSERT_TRUE(quarntest::WriteFile(path, Fixture("schedule-one-item.ini")));
    EXPECT_TRUE(doc.Load(CTimeValue(kNow)));
    ASSERT_EQ(doc.m_items.GetCount(), 1u);
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(quarntest::ReadFile(path), Fixture("schedule-one-item-saved.ini"));
    struct stat st;
    EXPECT_NE(stat((path + ".bad").c_str(), &st), 0);
}

TEST_F(ScheduleFile, FailedSaveLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not hold for root";
    quarntest::TempDir dir;
    const std::string path = dir.File("schedule.ini");
    ASSERT_TRUE(quarntest::WriteFile(path, Fixture("schedule-one-item.ini")));
    chmod(dir.Path().c_str(), 0500);
    doc.SetPathName(V(path));
    EXPECT_FALSE(doc.Save());
    chmod(dir.Path().c_str(), 0700);
    EXPECT_EQ(quarntest::ReadFile(path), Fixture("schedule-one-item.ini"));
}

// Limits the files this process may write to that many bytes; a write beyond fails with EFBIG
// instead of raising SIGXFSZ. Only for the child of a death test.
bool LimitFileSize(rlim_t bytes)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = bytes;
    return setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

// In a child that may write files of at most 4 KB (a limit that holds for root too), saving a
// larger schedule must fail, keep the old file and leave no temporary file beside it.
[[noreturn]] void SaveBeyondSizeLimit(const std::string& folder)
{
    const std::string path = folder + "/schedule.ini";
    const std::string old = Fixture("schedule-one-item.ini");
    if (!quarntest::WriteFile(path, old))
        _exit(3);
    CMainDoc big;
    big.SetPathName(V(path));
    CScheduleItem item;
    item.m_lastResult = CDynString(std::string(100000, 'r').c_str());
    if (big.m_items.InsertAt(0, item) < 0)
        _exit(4);
    if (!LimitFileSize(4096))
        _exit(5);
    if (big.Save())
        _exit(6);
    if (quarntest::ReadFile(path) != old)
        _exit(7);
    DIR* d = opendir(folder.c_str());
    if (!d)
        _exit(8);
    int names = 0;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names += name == "schedule.ini" ? 1 : 100;
    }
    closedir(d);
    _exit(names == 1 ? 0 : 9);
}

TEST(ScheduleFileDeathTest, SaveBeyondTheFileSizeLimitLeavesTheOldFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    quarntest::TempDir dir;
    EXPECT_EXIT(SaveBeyondSizeLimit(dir.Path()), testing::ExitedWithCode(0), "");
}

// In a child that may write files of at most 4 KB, a damaged schedule larger than that cannot be
// copied aside: it must be moved aside instead, so that the next save does not overwrite it, and
// without replacing the copy an earlier damaged file left.
[[noreturn]] void LoadDamagedBeyondSizeLimit(const std::string& folder)
{
    const std::string path = folder + "/schedule.ini";
    if (!quarntest::WriteFile(path + ".bad", "earlier"))
        _exit(9);
    // The magic, one item, then a string count larger than the bytes that follow.
    std::string damaged("\xce\xba\x38\x49\x01\0\0\0", 8);
    damaged.append(20000, '\xff');
    if (!quarntest::WriteFile(path, damaged))
        _exit(3);
    if (!LimitFileSize(4096))
        _exit(4);
    CMainDoc doc;
    doc.SetPathName(V(path));
    if (doc.Load(CTimeValue(kNow)) || doc.m_items.GetCount() != 0)
        _exit(5);
    if (quarntest::ReadFile(path + ".bad.1") != damaged || quarntest::ReadFile(path + ".bad") != "earlier")
        _exit(6);
    if (!doc.Save() || quarntest::ReadFile(path + ".bad.1") != damaged)
        _exit(7);
    _exit(quarntest::ReadFile(path) == Fixture("schedule-empty.ini") ? 0 : 8);
}

TEST(ScheduleFileDeathTest, DamagedFileThatCannotBeCopiedIsMovedAside)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("TZ", "UTC", 1);
    tzset();
    quarntest::TempDir dir;
    EXPECT_EXIT(LoadDamagedBeyondSizeLimit(dir.Path()), testing::ExitedWithCode(0), "");
}

TEST_F(ScheduleFile, SerializeThroughThePlatformArchive)
{
    ASSERT_TRUE(LoadBytes(Fixture("schedule-one-item.ini")));
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    const ULONGLONG length = out.GetLength();
    BYTE* block = out.Detach();
    const std::string written(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
    std::free(block);
    EXPECT_EQ(written, Fixture("schedule-one-item-saved.ini"));

    CMainDoc other;
    std::string old = Fixture("schedule-old-two.ini");
    CMemFile in(reinterpret_cast<BYTE*>(&old[0]), old.size());
    CArchive ar(&in, CArchive::load);
    other.Serialize(ar);
    EXPECT_EQ(other.m_items.GetCount(), 2u);
    EXPECT_EQ(other.m_waitMinutes, 7u);
}

} // namespace
