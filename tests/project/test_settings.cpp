#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/archive.h"
#include "project/settings.h"

namespace {

DWORD ReadLe(const BYTE* p, int width)
{
    DWORD v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Writes the settings to memory and returns the bytes.
std::string Store(CProjectSettings& s)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_TRUE(s.Serialize(ar));
        ar.Close();
    }
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

bool Load(CProjectSettings& s, const std::string& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    return s.Serialize(ar);
}

} // namespace

// The defaults of a new project, written out independently of the field table: every byte not
// named here must be 0.
TEST(ProjectSettings, DefaultsByteForByte)
{
    struct Expect {
        int offset;
        int width;
        DWORD value;
    };
    const Expect numbers[] = {
        {21, 1, 1},    {1177, 1, 1}, {1178, 1, 1}, {1180, 1, 1}, {1181, 1, 1}, {1185, 1, 1},  {1186, 1, 1},
        {1188, 1, 1},  {1189, 1, 1}, {1190, 4, 5}, {1194, 4, 360}, {1198, 4, 10}, {1202, 1, 1}, {1203, 1, 2},
        {1205, 1, 2},  {2930, 4, 600}, {2934, 1, 5}, {2935, 1, 1}, {2938, 1, 1}, {2939, 1, 1}, {2940, 2, 1},
        {2942, 1, 1},  {2944, 2, 30}, {3136, 1, 1}, {3141, 1, 1},
    };
    CProjectSettings s;
    std::string expected(CProjectSettings::SIZE, '\0');
    for (const Expect& e : numbers)
        for (int i = 0; i < e.width; ++i)
            expected[e.offset + i] = static_cast<char>((e.value >> (8 * i)) & 0xFF);
    std::memcpy(&expected[3110], "5.0", 3);
    std::memcpy(&expected[3122], "4.5", 3);
    ASSERT_EQ(0, std::memcmp(expected.data(), s.Raw(), CProjectSettings::SIZE));

    // And through the accessors, which must agree with the raw bytes.
    for (const Expect& e : numbers)
        EXPECT_EQ(e.value, ReadLe(s.Raw() + e.offset, e.width)) << "offset " << e.offset;
    EXPECT_EQ(10u, s.GetNumber(PS_CONNECTIONS));
    EXPECT_EQ(360u, s.GetNumber(PS_INACTIVITY_SECONDS));
    EXPECT_EQ(30u, s.GetNumber(PS_PROBE_STEP));
    EXPECT_TRUE(s.GetFlag(PS_OBEY_ROBOTS));
    EXPECT_STREQ("5.0", s.GetText(PS_IE_VERSION));
}

TEST(ProjectSettings, FieldTableTilesTheRecord)
{
    int next = 0;
    for (int i = 0; i < g_settingFieldCount; ++i) {
        const SettingField& f = g_settingFields[i];
        EXPECT_EQ(next, f.offset) << "field " << i;
        next = f.End();
    }
    EXPECT_EQ(CProjectSettings::SIZE, next);
}

TEST(ProjectSettings, TableFieldsAndNumbersAreLittleEndianAtTheirOffsets)
{
    CProjectSettings s;
    s.SetNumber(PS_CATEGORY_MAX_KB, 0x11223344, 15);
    EXPECT_EQ(0x11223344u, ReadLe(s.Raw() + 1112 + 15 * 4, 4));
    s.SetText(PS_CATEGORIES, "Images\t*.gif;*.jpg", 3);
    EXPECT_EQ(0, std::memcmp(s.Raw() + 24 + 3 * 64, "Images\t*.gif;*.jpg", 19));
    s.SetNumber(PS_SHORT_NAME_COUNTER, static_cast<DWORD>(-2));
    EXPECT_EQ(-2, s.GetSigned(PS_SHORT_NAME_COUNTER));
    EXPECT_EQ(0xFEu, s.Raw()[3365]);
    // Out-of-range elements change nothing.
    s.SetNumber(PS_CATEGORY_MIN_KB, 7, 16);
    EXPECT_EQ(0u, s.GetNumber(PS_CATEGORY_MIN_KB, 16));
}

TEST(ProjectSettings, TextFieldsAreBoundedAndKeepUtf8Whole)
{
    CProjectSettings s;
    std::string longText(200, 'x');
    s.SetText(PS_REFERER, longText.c_str());
    EXPECT_EQ(50, s.GetText(PS_REFERER).GetLength());
    EXPECT_EQ(0, s.Raw()[3142 + 50]);
    // 49 ASCII bytes and then a two-byte sequence: the sequence would end past the 50-byte limit.
    std::string utf8(49, 'a');
    utf8 += "\xC3\xA9";
    s.SetText(PS_REFERER, utf8.c_str());
    EXPECT_EQ(49, s.GetText(PS_REFERER).GetLength());
    // A damaged record whose text field has no NUL is read only up to the field's width.
    std::memset(s.Raw() + PS_IE_VERSION.offset, 'z', PS_IE_VERSION.width);
    EXPECT_EQ(PS_IE_VERSION.width, s.GetText(PS_IE_VERSION).GetLength());
}

TEST(ProjectSettings, KeywordsSpillAt256Bytes)
{
    CProjectSettings s;
    std::string inl(255, 'k');
    s.SetKeywords(inl.c_str());
    EXPECT_EQ(std::string(inl), std::string(s.GetKeywords()));
    EXPECT_EQ('k', s.Raw()[1207]);
    std::string stored = Store(s);
    EXPECT_EQ(static_cast<size_t>(CProjectSettings::SIZE), stored.size());

    std::string spilled(256, 'q');
    s.SetKeywords(spilled.c_str());
    EXPECT_EQ(1, s.Raw()[1207]);
    EXPECT_EQ('k', s.Raw()[1208]); // the rest of the inline bytes keep what they held
    EXPECT_EQ(spilled, std::string(s.GetKeywords()));
    stored = Store(s);
    // The record, then the spilled text: 0xFF and a 16-bit length, since 256 is above 254.
    ASSERT_EQ(static_cast<size_t>(CProjectSettings::SIZE + 3 + 256), stored.size());
    EXPECT_EQ(static_cast<char>(0xFF), stored[CProjectSettings::SIZE]);
    EXPECT_EQ(std::string("\x00\x01", 2), stored.substr(CProjectSettings::SIZE + 1, 2));

    CProjectSettings back;
    ASSERT_TRUE(Load(back, stored));
    EXPECT_EQ(spilled, std::string(back.GetKeywords()));
    EXPECT_EQ(stored, Store(back));
}

TEST(ProjectSettings, SpillReferenceBytesMeanNothingInAFile)
{
    CProjectSettings s;
    s.SetKeywords(std::string(300, 'w').c_str());
    std::string stored = Store(s);
    stored.replace(3193, 4, "\xDE\xAD\xBE\xEF");
    CProjectSettings back;
    ASSERT_TRUE(Load(back, stored));
    EXPECT_EQ(300, back.GetKeywords().GetLength());
    EXPECT_EQ(0u, back.GetNumber(PS_SPILL_REFERENCE));
}

TEST(ProjectSettings, ShortReadFails)
{
    CProjectSettings s;
    std::string stored = Store(s);
    CProjectSettings back;
    EXPECT_FALSE(Load(back, stored.substr(0, CProjectSettings::SIZE - 1)));
    EXPECT_FALSE(Load(back, std::string()));
    // A spill mark with no text after the record is a damaged file: the archive throws.
    stored[1207] = 1;
    EXPECT_THROW(Load(back, stored), CArchiveException);
}

TEST(ProjectSettings, UserAgentByMode)
{
    CProjectSettings s;
    struct Case {
        DWORD mode;
        const char* expected;
    } cases[] = {
        {0, ""},
        {1, "Tarnwick Quarn/1.29.1981"},
        {2, "Mozilla/5.0 (compatible; MSIE 5.0)"},
        {3, "Mozilla/4.5"},
        {4, "MyAgent/1"},
        {9, ""},
    };
    s.SetText(PS_CUSTOM_USER_AGENT, "MyAgent/1");
    for (const Case& c : cases) {
        s.SetNumber(PS_USER_AGENT_MODE, c.mode);
        EXPECT_STREQ(c.expected, s.GetUserAgent()) << "mode " << c.mode;
    }
    s.SetNumber(PS_USER_AGENT_MODE, 2);
    s.SetText(PS_IE_VERSION, "6.01");
    EXPECT_STREQ("Mozilla/6.01 (compatible; MSIE 6.01)", s.GetUserAgent());
}

TEST(ProjectSettings, CopyKeepsTheSpilledText)
{
    CProjectSettings a;
    a.SetKeywords(std::string(400, 'c').c_str());
    CProjectSettings b;
    b = a;
    a.SetKeywords("short");
    EXPECT_EQ(400, b.GetKeywords().GetLength());
    EXPECT_STREQ("short", a.GetKeywords());
    // SetDefaults forgets the spilled text.
    b.SetDefaults();
    EXPECT_STREQ("", b.GetKeywords());
}
