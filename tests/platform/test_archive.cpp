/*
 * Checks byte-exact file and serialisation behaviour at two layers: files on disk or in memory,
 * and an archive that streams typed values over them. The storing tests write through an archive,
 * close it, look at the raw bytes and then load them back through a second archive. The tests of
 * damaged input start from handmade bytes and check both the exception and what is left
 * afterwards: the target variable, the unread count and the position. One test runs in a child
 * process under a memory limit, because a limit set in the test program itself would stay in force
 * for the tests after it.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/archive.h"
#include "tests/support/testenv.h"

namespace
{

// The whole content of a memory file, which stays usable.
std::string Contents(CMemFile& file)
{
    // The length has to be taken before Detach, which leaves the file with length 0. Attaching the
    // same block again makes the file usable, but callers still rewind before they load from it.
    ULONGLONG length = file.GetLength();
    BYTE* block = file.Detach();
    std::string bytes(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
    file.Attach(block, length, 1024);
    return bytes;
}

// A memory file holding a copy of the bytes, to load from.
struct Source {
    explicit Source(const std::string& bytes)
    {
        // The extra byte keeps the request above zero for empty input, where malloc(0) may return
        // null. It is not counted in the length given to Attach, so a reader never sees it.
        void* block = std::malloc(bytes.size() + 1);
        std::memcpy(block, bytes.data(), bytes.size());
        file.Attach(static_cast<BYTE*>(block), bytes.size(), 64);
    }
    CMemFile file;
};

TEST(Archive, ValuesAreWrittenLittleEndianByteForByte)
{
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        EXPECT_TRUE(ar.IsStoring());
        // The casts choose the overload and so the width on disk: the short -3 takes two bytes, FD
        // FF, while the LONG -2 takes four, FE FF FF FF. The empty string still writes its length
        // byte, 00.
        ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE)
           << static_cast<LONG>(-2) << static_cast<short>(-3) << static_cast<ULONGLONG>(0x0102030405060708ULL) << 'z'
           << static_cast<int>(0x11223344) << CString("abc") << CString();
        // Close pushes the archive's buffered bytes into mem, so it must come before Contents
        // looks at them.
        ar.Close();
    }
    // The text is split into pieces because a hex escape takes every hex digit that follows:
    // "\x03abc" in one piece would be read as a single escape. The explicit 31
    // (1+2+4+4+2+8+1+4+1+3+1) keeps the NUL bytes, at which a plain C string would end.
    const std::string expected("\x12"
                               "\x56\x34"
                               "\xDE\xBC\x9A\x78"
                               "\xFE\xFF\xFF\xFF"
                               "\xFD\xFF"
                               "\x08\x07\x06\x05\x04\x03\x02\x01"
                               "z"
                               "\x44\x33\x22\x11"
                               "\x03"
                               "abc"
                               "\x00",
                               31);
    EXPECT_EQ(Contents(mem), expected);

    mem.SeekToBegin();
    CArchive in(&mem, CArchive::load);
    EXPECT_TRUE(in.IsLoading());
    BYTE b;
    WORD w;
    DWORD d;
    LONG l;
    short sh;
    ULONGLONG q;
    char c;
    int i;
    // Both strings start non-empty so that loading the empty one proves it clears its target
    // instead of leaving it alone.
    CString s1("old"), s2("old");
    in >> b >> w >> d >> l >> sh >> q >> c >> i >> s1 >> s2;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(d, 0x789ABCDEu);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(sh, -3);
    EXPECT_EQ(q, 0x0102030405060708ULL);
    EXPECT_EQ(c, 'z');
    EXPECT_EQ(i, 0x11223344);
    EXPECT_STREQ(s1, "abc");
    EXPECT_TRUE(s2.IsEmpty());
    EXPECT_EQ(in.GetBytesLeft(), 0u);
    EXPECT_THROW(in >> b, CArchiveException);
}

TEST(Archive, StringPrefixAtEachBoundary)
{
    // A length and the exact prefix expected for it. Up to 254 the prefix is one byte; from 255 it
    // is FF and a 16-bit length; from 65535 it is FF FF FF and a 32-bit length. For example 70000
    // is 0x11170, stored as 70 11 01 00 after the three FF bytes.
    struct Case {
        int length;
        std::string header;
    };
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {256, std::string("\xFF\x00\x01", 3)},
        {65534, "\xFF\xFE\xFF"},
        {65535, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7)},
        {65536, std::string("\xFF\xFF\xFF\x00\x00\x01\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        std::string body;
        for (int i = 0; i < c.length; ++i)
            body += static_cast<char>(i * 7 + 1); // every byte value occurs, NUL included
        CMemFile mem;
        CArchive out(&mem, CArchive::store);
        // The length is passed explicitly because the body contains NULs: i = 73 gives 512, which
        // is stored as 0. The comparison after loading uses the length for the same reason.
        out << CString(body.data(), c.length);
        out.Close();
        EXPECT_EQ(Contents(mem), c.header + body) << c.length;

        mem.SeekToBegin();
        CArchive in(&mem, CArchive::load);
        CString back;
        in >> back;
        EXPECT_EQ(back.GetLength(), c.length);
        EXPECT_EQ(std::string(back.GetString(), static_cast<size_t>(back.GetLength())), body) << c.length;
        EXPECT_EQ(in.GetBytesLeft(), 0u);
    }
}

TEST(Archive, ShortReadsAndTruncatedValues)
{
    Source src(std::string("\x01\x02\x03\x04\x05", 5));
    CArchive ar(&src.file, CArchive::load);
    char buf[16];
    EXPECT_EQ(ar.Read(buf, 2), 2u);
    EXPECT_EQ(ar.GetBytesLeft(), 3u);
    // A recognisable start value, to show that a failed load does not write part of a result into
    // its target.
    DWORD d = 0xDEADBEEF;
    try {
        ar >> d;
        FAIL() << "a 4-byte value from 3 bytes must throw";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_EQ(d, 0xDEADBEEFu);
    EXPECT_EQ(ar.Read(buf, 10), 0u); // what was left went into the failed value
    EXPECT_EQ(ar.Read(buf, 10), 0u);

    Source src2(std::string("\x01\x02\x03", 3));
    CArchive ar2(&src2.file, CArchive::load);
    EXPECT_EQ(ar2.Read(buf, 10), 3u);
    EXPECT_EQ(std::string(buf, 3), "\x01\x02\x03");

    // A string whose bytes are cut short fails the same way and leaves the target alone.
    Source src3(std::string("\x05"
                            "abc",
                            4));
    CArchive ar3(&src3.file, CArchive::load);
    CString s("kept");
    EXPECT_THROW(ar3 >> s, CArchiveException);
    EXPECT_STREQ(s, "kept");
}

TEST(Archive, WrongDirectionThrows)
{
    CMemFile mem;
    CArchive out(&mem, CArchive::store);
    BYTE b;
    EXPECT_THROW(out >> b, CArchiveException);
    EXPECT_EQ(out.GetBytesLeft(), 0u);
    CArchive in(&mem, CArchive::load);
    EXPECT_THROW(in << b, CArchiveException);
}

// Each prefix promises more than the ten bytes that follow it. Unlike the cut-off DWORD above,
// which uses up the bytes it did get, a string too long for the data must fail with all ten still
// unread.
TEST(Archive, HostileStringLengthsFailWithoutReadingTheRest)
{
    const std::string prefixes[] = {
        std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7), // about 2 GB
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7), // 4 GB - 1
        std::string("\xFF\xFE\xFF", 3),                 // 65534
        std::string("\x20", 1),                         // 32
    };
    for (const std::string& prefix : prefixes) {
        Source src(prefix + "0123456789");
        CArchive ar(&src.file, CArchive::load);
        CString s("kept");
        try {
            ar >> s;
            FAIL() << "accepted a length beyond the data";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_STREQ(s, "kept");
        EXPECT_EQ(ar.GetBytesLeft(), 10u); // the check came before the bytes were touched
    }
}

// Returns the process's data size in bytes, or 0 when the VmData line cannot be found. The kernel
// reports it in kB, hence the factor 1024.
size_t DataSegmentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 7, "VmData:") == 0)
            return static_cast<size_t>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
    }
    return 0;
}

// Runs in a child whose data limit allows only 64 MB more than it already uses: a 2 GB length
// must fail as a short read; any attempt to allocate it would fail or kill the child instead.
[[noreturn]] void ReadHostileLengthUnderLimit()
{
    // Each way out has its own exit code, so a failure tells which step went wrong: 3 to 5 mean
    // the setup did not work, 6 a wrong cause, 7 another exception such as a failed allocation, 8
    // no exception at all. Only 0 is a pass.
    size_t used = DataSegmentBytes();
    if (used == 0)
        _exit(3);
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = used + (size_t(64) << 20);
    if (setrlimit(RLIMIT_DATA, &lim) != 0)
        _exit(4);
    // Asks for 1 GB, far above the 64 MB of headroom, to prove that the limit is enforced for this
    // kind of mapping.
    void* probe = mmap(nullptr, size_t(1) << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
        _exit(5); // the limit does not bite: the test would prove nothing
    Source src(std::string("\xFF\xFF\xFF\xF0\xFF\xFF\x7F", 7) + "abc");
    CArchive ar(&src.file, CArchive::load);
    CString s;
    try {
        ar >> s;
    } catch (const CArchiveException& e) {
        _exit(e.m_cause == CArchiveException::endOfFile ? 0 : 6);
    } catch (...) {
        _exit(7);
    }
    _exit(8);
}

TEST(ArchiveDeathTest, HostileLengthAllocatesNothing)
{
    // In this style the child runs the test program afresh up to the death test, so it does not
    // inherit the memory or threads of the tests run before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadHostileLengthUnderLimit(), testing::ExitedWithCode(0), "");
}

TEST(Archive, OverARealFileWithReadAhead)
{
    quarntest::TempDir dir;
    std::string path = dir.File("data.bin");
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        CArchive ar(&file, CArchive::store, 128);
        for (DWORD i = 0; i < 1000; ++i)
            ar << i;
        ar << CString(std::string(300, 'x').c_str());
        ar.Close();
        file.Close();
    }
    // 1000 values of 4 bytes, a 3-byte prefix because 300 exceeds 254, and 300 characters: 4303
    // bytes.
    EXPECT_EQ(quarntest::ReadFile(path).size(), 4000u + 3 + 300);

    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load, 128);
    EXPECT_EQ(ar.GetBytesLeft(), 4303u);
    DWORD v = 0;
    for (DWORD i = 0; i < 10; ++i) {
        ar >> v;
        ASSERT_EQ(v, i);
    }
    EXPECT_EQ(ar.GetBytesLeft(), 4263u); // counts what was read ahead as still unread
    // With a 128-byte buffer the file itself stands further on than the 40 bytes consumed. Flush
    // on a loading archive moves it back to the logical position, and the loop below shows that
    // reading goes on from value 10 without loss or repetition.
    ar.Flush();
    EXPECT_EQ(file.GetPosition(), 40u); // the read-ahead was given back
    for (DWORD i = 10; i < 1000; ++i) {
        ar >> v;
        ASSERT_EQ(v, i);
    }
    CString s;
    ar >> s;
    EXPECT_EQ(s.GetLength(), 300);
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(File, OpenModesAndFailures)
{
    quarntest::TempDir dir;
    std::string path = dir.File("f.txt");

    CFileException error;
    // One object serves all the opens here, so a failed Open must leave it fit for another try.
    CFile file;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(std::string(error.m_strFileName), path);
    EXPECT_FALSE(file.Open(dir.Path().c_str(), CFile::modeRead, &error)); // a folder is not a file
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_FALSE(file.Open(dir.File("no/such/x").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_THROW(CFile(path.c_str(), CFile::modeRead), CFileException);

    ASSERT_TRUE(quarntest::WriteFile(path, "0123456789"));
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_EQ(file.GetLength(), 10u);
    // Three before the end of ten bytes is 7; writing two moves to 9 and leaves one byte.
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    file.Write("XY", 2);
    EXPECT_EQ(file.GetPosition(), 9u);
    EXPECT_EQ(file.GetBytesLeft(), 1u);
    // The position is still 9, now beyond the new end, so the remaining count must come out as 0
    // and not wrap round as 4 - 9 would in unsigned arithmetic.
    file.SetLength(4);
    EXPECT_EQ(file.GetLength(), 4u);
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    file.SeekToBegin();
    char buf[16];
    EXPECT_EQ(file.Read(buf, sizeof buf), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
    file.Flush();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_THROW(file.Read(buf, 1), CFileException);

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_THROW(file.Write("z", 1), CFileException); // opened for reading only
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u); // modeCreate alone truncates
}

TEST(File, StatusOfFilesAndFolders)
{
    quarntest::TempDir dir;
    std::string path = dir.File("s.bin");
    ASSERT_TRUE(quarntest::WriteFile(path, std::string(1234, 'a')));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), status));
    EXPECT_EQ(status.m_size, 1234u);
    EXPECT_FALSE(status.IsFolder());
    EXPECT_EQ(status.m_mtime.GetTime(), static_cast<int64_t>(st.st_mtime));

    // The same status object is filled again, so the folder flag must replace what the plain file
    // left there.
    ASSERT_TRUE(CFile::GetStatus(dir.Path().c_str(), status));
    EXPECT_TRUE(status.IsFolder());
    EXPECT_TRUE(status.m_attribute & CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(dir.File("missing").c_str(), status));
    EXPECT_FALSE(CFile::GetStatus("", status));

    CFile::Rename(path.c_str(), dir.File("t.bin").c_str());
    EXPECT_FALSE(CFile::GetStatus(path.c_str(), status));
    CFile::Remove(dir.File("t.bin").c_str());
    EXPECT_THROW(CFile::Remove(dir.File("t.bin").c_str()), CFileException);
}

TEST(MemFile, GrowsAttachesAndDetaches)
{
    // Growing in steps of 16, a single write of 100 bytes needs several steps at once.
    CMemFile mem(16);
    std::string data(100, 'm');
    mem.Write(data.data(), 100);
    EXPECT_EQ(mem.GetLength(), 100u);
    // Seeking past the end is allowed; the write at 110 then leaves a gap of ten bytes, for a
    // total length of 111.
    mem.Seek(110, CFile::begin);
    mem.Write("!", 1); // the gap reads as zeros
    std::string all = Contents(mem);
    EXPECT_EQ(all, data + std::string(10, '\0') + "!");

    // A caller's fixed block cannot grow.
    BYTE fixed[4] = {1, 2, 3, 4};
    // No growth step is given, so the file works directly on the caller's array: writes show up in
    // fixed, and Detach returns that same pointer.
    CMemFile view(fixed, sizeof fixed);
    BYTE b[8];
    EXPECT_EQ(view.Read(b, 8), 4u);
    view.SeekToBegin();
    view.Write("ab", 2);
    EXPECT_EQ(fixed[0], 'a');
    try {
        // The position is 2, so three more bytes would end at 5 in a block of 4.
        view.Write("xyz", 3);
        FAIL() << "wrote past a fixed block";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
    }
    EXPECT_EQ(view.Detach(), fixed);
    EXPECT_EQ(view.GetLength(), 0u);
    EXPECT_THROW(view.Seek(-1, CFile::current), CFileException);
}

} // namespace
