/*
 * Checks the registry helpers from both ends. Values written through the helper functions are read
 * back through them and also fetched raw, so that the stored type and exact bytes are pinned down.
 * Odd values are planted raw with RegStoreWrite and then read through the helpers, to show what
 * they make of data they would not write themselves. Each test runs on a fresh fixture and cannot
 * count on what another one stored. The last test covers the lookup of a file type from a name's
 * extension.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/regutil.h"
#include "tests/platform/privateconfig.h"
#include "tests/support/testenv.h"

namespace
{

const char kSettings[] = "Software\\Corvantis\\Tarnwick Quarn\\Settings";

class RegUtilTest : public testing::Test
{
protected:
    // googletest builds a new fixture object for each test, so this member is constructed before
    // each body and destroyed after it. StringReadsOfMissingOrOddValues depends on that: it
    // expects Location to be absent although another test writes it.
    PrivateConfig m_private;
};

std::string Str(const CBuf& buf)
{
    // The length is passed along so that embedded NULs survive the copy. A null data pointer is
    // swapped for "" because std::string must not be built from null.
    return std::string(buf.GetData() ? buf.GetData() : "", static_cast<size_t>(buf.GetLength()));
}

RegValue Stored(HKEY root, const char* key, const char* name)
{
    RegValue v;
    // The result of the read is ignored, so this marker type stands in for it: if the read leaves
    // v untouched, a later comparison with REG_SZ or REG_DWORD fails.
    v.type = 0xDEAD;
    RegStoreRead(root, key, name, v);
    return v;
}

TEST_F(RegUtilTest, StringsRoundTripAsRegSzWithTheirNul)
{
    for (const char* text : {"/usr/bin/quarn", "", "caf\xc3\xa9 \xff\x01", "a\\b\"c"}) {
        ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kSettings, "Location", text), 1);
        EXPECT_EQ(Str(RegReadString(HKEY_CURRENT_USER, kSettings, "Location")), text);
        RegValue v = Stored(HKEY_CURRENT_USER, kSettings, "Location");
        EXPECT_EQ(v.type, static_cast<uint32_t>(REG_SZ));
        EXPECT_EQ(v.data, std::string(text) + '\0');
    }
    // A null text writes the empty text (the NUL alone); null names are the default value.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kSettings, nullptr, nullptr), 1);
    EXPECT_EQ(Stored(HKEY_CURRENT_USER, kSettings, "").data, std::string(1, '\0'));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kSettings, nullptr).GetLength(), 0);
    // The text read is terminated, so it can be used as a C string.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, kSettings, "LastProject", "/p/site.kvd"), 1);
    // Key path and value name are given in another case than they were written in, so this also
    // requires lookups to ignore case.
    CBuf last = RegReadString(HKEY_CURRENT_USER, "software\\corvantis\\TARNWICK QUARN\\settings", "lastproject");
    EXPECT_STREQ(last.GetText(), "/p/site.kvd");
}

TEST_F(RegUtilTest, StringReadsOfMissingOrOddValues)
{
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kSettings, "Location").GetLength(), 0);
    // The read before this ran with no key at all; the next one finds the key but no value in it.
    ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, kSettings));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kSettings, "Location").GetLength(), 0);
    struct Case {
        uint32_t type;
        // Data with embedded NULs is built with an explicit length, as a plain literal would be
        // cut at its first NUL.
        std::string data;
        std::string text;
    } cases[] = {
        {REG_SZ, "", ""},                                             // size 0
        {REG_SZ, "no terminator", "no terminator"},                   // nothing to drop
        {REG_SZ, std::string("two\0\0", 5), std::string("two\0", 4)}, // only the terminating NUL goes
        {REG_MULTI_SZ, std::string("a\0b\0", 4), std::string("a\0b", 3)},
        {REG_BINARY, std::string("\x01\x02", 2), std::string("\x01\x02", 2)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kSettings, "Odd", c.type, c.data));
        EXPECT_EQ(Str(RegReadString(HKEY_CURRENT_USER, kSettings, "Odd")), c.text) << c.data;
    }
}

TEST_F(RegUtilTest, DwordsAreFourByteRegDwords)
{
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy", "Port", 0x12345678u), 1);
    RegValue v = Stored(HKEY_CURRENT_USER, "Software\\Corvantis\\Tarnwick Quarn\\Proxy", "Port");
    EXPECT_EQ(v.type, static_cast<uint32_t>(REG_DWORD));
    // The lowest byte comes first: 0x12345678 is stored as 78 56 34 12.
    EXPECT_EQ(v.data, std::string("\x78\x56\x34\x12", 4));
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "SOFTWARE\\Corvantis\\Tarnwick Quarn\\PROXY", "port", 80), 0x12345678u);
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kSettings, "Zero", 0), 1);
    // The default of 7 differs from the stored 0, so a stored zero cannot be mistaken for a
    // missing value.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettings, "Zero", 7), 0u);

    // Anything but a REG_DWORD of exactly 4 bytes gives the default.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettings, "Missing", 24), 24u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "No\\Such\\Key", "Port", 80), 80u);
    struct Case {
        uint32_t type;
        std::string data;
    } others[] = {
        {REG_SZ, std::string("12\0", 3)},
        {REG_SZ, std::string("\x01\x00\x00\x00", 4)},
        {REG_BINARY, std::string("\x01\x00\x00\x00", 4)},
        {REG_DWORD, std::string("\x01\x00", 2)},
        {REG_DWORD, std::string("\x01\x00\x00\x00\x00", 5)},
        {REG_DWORD, ""},
    };
    // The four-byte REG_SZ and REG_BINARY entries would decode to 1, so getting 99 shows that the
    // type is checked and not just the size.
    for (const Case& c : others) {
        ASSERT_TRUE(RegStoreWrite(HKEY_CURRENT_USER, kSettings, "Other", c.type, c.data));
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettings, "Other", 99), 99u) << c.type << " " << c.data.size();
    }
}

TEST_F(RegUtilTest, TheScheduledRunResultKey)
{
    const char key[] = "SOFTWARE\\Corvantis\\Tarnwick Quarn Scheduler\\Schedule-3";
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, key, "Project", " "), 1);
    ASSERT_EQ(RegWriteString(HKEY_LOCAL_MACHINE, key, "Result", "Done: 12 files"), 1);
    ASSERT_EQ(RegWriteDword(HKEY_LOCAL_MACHINE, key, "Error", 1), 1);
    // The comparison is order-sensitive: the names come back sorted, not in the order written.
    EXPECT_EQ(RegStoreEnumValues(HKEY_LOCAL_MACHINE, key), (std::vector<std::string>{"Error", "Project", "Result"}));
    EXPECT_EQ(Str(RegReadString(HKEY_LOCAL_MACHINE, key, "Result")), "Done: 12 files");
    EXPECT_EQ(RegReadDword(HKEY_LOCAL_MACHINE, key, "Error", 0), 1u);
    // The per-user root is another store.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, "Result").GetLength(), 0);
}

TEST_F(RegUtilTest, FailedWritesAnswerZero)
{
    EXPECT_EQ(RegWriteString(HKEY_CLASSES_ROOT, ".kvd", "", "quarn.Document"), 0);
    EXPECT_EQ(RegWriteDword(HKEY_CLASSES_ROOT, ".kvd", "x", 1), 0);
    EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, ".htm\\shell\\open\\command", "").GetLength(), 0);
    // A store that cannot be made: its folder's place is taken by a file.
    ASSERT_TRUE(quarntest::WriteFile(m_private.Folder(), "not a folder"));
    EXPECT_EQ(RegWriteString(HKEY_CURRENT_USER, kSettings, "Location", "x"), 0);
    EXPECT_EQ(RegWriteDword(HKEY_CURRENT_USER, kSettings, "Port", 1), 0);
    // With the store unusable, a read falls back to its default just as for a missing value.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kSettings, "Port", 5), 5u);
}

TEST_F(RegUtilTest, ExtensionFileTypes)
{
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"index.htm", "text/html"},
        {"/site/www.example.org/INDEX.HTM", "text/html"},
        {"photo.jpeg", "image/jpeg"},
        {"site.tar.gz", "application/gzip"}, // the last dot only
        {"readme", ""},
        {"project.kvdzz", ""},
        {"www.example.org/readme", ""},
        {"trailing.", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(GetExtensionFileType(c.name)), c.type) << (c.name ? c.name : "(null)");
}

} // namespace
