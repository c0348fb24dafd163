#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/archive.h"
#include "project/settings.h"

namespace
{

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
        {21, 1, 1},   {1177, 1, 1},   {1178, 1, 1}, {1180, 1, 1},   {1181, 1, 1},  {1185, 1, 1}, {1186, 1, 1},
        {1188, 1, 1}, {1189, 1, 1},   {1190, 4, 5}, {1194, 4, 360}, {1198, 4, 10}, {1202, 1, 1}, {1203, 1, 2},
        {1205, 1, 2}, {2930, 4, 600}, {2934, 1, 5}, {2935, 1, 1},   {2938, 1, 1},  {2939, 1, 1}, {2940, 2, 1},
        {2942, 1, 1}, {2944, 2, 30},  {3136, 1, 1}, {3141, 1, 1},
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

// Every field of the record with its offset, element width, element count and default, written
// out from the layout rather than taken from the field table, so that a field moved, widened or
// given another default is caught even when the table still tiles the record.
TEST(ProjectSettings, EveryFieldAtItsOffsetWidthAndDefault)
{
    struct Row {
        const SettingField* field;
        int offset, width, count;
        DWORD number;
        const char* text;
    };
    const Row rows[] = {
        {&PS_LAST_START, 0, 4, 1, 0, nullptr},
        {&PS_PAGES_READ, 4, 4, 1, 0, nullptr},
        {&PS_FILES_RETRIEVED, 8, 4, 1, 0, nullptr},
        {&PS_BYTES_RECEIVED, 12, 4, 1, 0, nullptr},
        {&PS_UNUSED_16, 16, 4, 1, 0, nullptr},
        {&PS_START_ON_OPEN, 20, 1, 1, 0, nullptr},
        {&PS_AUTOSAVE, 21, 1, 1, 1, nullptr},
        {&PS_RUN_CONTINUOUSLY, 22, 1, 1, 0, nullptr},
        {&PS_RETRIEVAL_MODE, 23, 1, 1, 0, nullptr},
        {&PS_CATEGORIES, 24, 64, 16, 0, ""},
        {&PS_CATEGORY_MIN_KB, 1048, 4, 16, 0, nullptr},
        {&PS_CATEGORY_MAX_KB, 1112, 4, 16, 0, nullptr},
        {&PS_UNUSED_1176, 1176, 1, 1, 0, nullptr},
        {&PS_EMBEDDED, 1177, 1, 1, 1, nullptr},
        {&PS_BACKGROUNDS, 1178, 1, 1, 1, nullptr},
        {&PS_NAMES_ONLY, 1179, 1, 1, 0, nullptr},
        {&PS_ALWAYS_SAVE_HTML, 1180, 1, 1, 1, nullptr},
        {&PS_LOCALIZE_ALL, 1181, 1, 1, 1, nullptr},
        {&PS_REPLICATE_DIRS, 1182, 1, 1, 0, nullptr},
        {&PS_UNUSED_1183, 1183, 2, 1, 0, nullptr},
        {&PS_DOMAIN_DISPERSED, 1185, 1, 1, 1, nullptr},
        {&PS_CARRIED_1186, 1186, 1, 1, 1, nullptr},
        {&PS_EXPLORE_IMAGE_MAPS, 1187, 1, 1, 0, nullptr},
        {&PS_EXPLORE_FRAMES, 1188, 1, 1, 1, nullptr},
        {&PS_EXPLORE_FORMS, 1189, 1, 1, 1, nullptr},
        {&PS_RETRIES_DENIED, 1190, 4, 1, 5, nullptr},
        {&PS_INACTIVITY_SECONDS, 1194, 4, 1, 360, nullptr},
        {&PS_CONNECTIONS, 1198, 4, 1, 10, nullptr},
        {&PS_OVERLOAD_PROTECTION, 1202, 1, 1, 1, nullptr},
        {&PS_USER_AGENT_MODE, 1203, 1, 1, 2, nullptr},
        {&PS_UNUSED_1204, 1204, 1, 1, 0, nullptr},
        {&PS_RECHECK, 1205, 1, 1, 2, nullptr},
        {&PS_REMOVE_DEAD_FILES, 1206, 1, 1, 0, nullptr},
        {&PS_KEYWORDS, 1207, 256, 1, 0, ""},
        {&PS_EXCLUDED_ADDRESSES, 1463, 1188, 1, 0, ""},
        {&PS_SIZE_LIMIT_KB, 2651, 4, 1, 0, nullptr},
        {&PS_UNUSED_2655, 2655, 4, 1, 0, nullptr},
        {&PS_MATCH_PROJECT, 2659, 1, 1, 0, nullptr},
        {&PS_MATCH_FOLDER, 2660, 1, 1, 0, nullptr},
        {&PS_MATCH_FOLDER_PATH, 2661, 256, 1, 0, ""},
        {&PS_UNUSED_2917, 2917, 2, 1, 0, nullptr},
        {&PS_TIME_LIMIT_ON, 2919, 1, 1, 0, nullptr},
        {&PS_TIME_LIMIT_MINUTES, 2920, 4, 1, 0, nullptr},
        {&PS_UNUSED_2924, 2924, 1, 1, 0, nullptr},
        {&PS_EXIT_WHEN_DONE, 2925, 1, 1, 0, nullptr},
        {&PS_RESTART_DELAY, 2926, 4, 1, 0, nullptr},
        {&PS_AUTOSAVE_INTERVAL, 2930, 4, 1, 600, nullptr},
        {&PS_RETRIES_INCOMPLETE, 2934, 1, 1, 5, nullptr},
        {&PS_APPLETS, 2935, 1, 1, 1, nullptr},
        {&PS_UNRETRIEVED_LINKS, 2936, 1, 1, 0, nullptr},
        {&PS_SHORT_NAMES, 2937, 1, 1, 0, nullptr},
        {&PS_BROWSER_NAMES, 2938, 1, 1, 1, nullptr},
        {&PS_OBEY_ROBOTS, 2939, 1, 1, 1, nullptr},
        {&PS_SERVER_WAIT, 2940, 2, 1, 1, nullptr},
        {&PS_UPDATE_HTML, 2942, 1, 1, 1, nullptr},
        {&PS_UPDATE_IMAGE_MAPS, 2943, 1, 1, 0, nullptr},
        {&PS_PROBE_STEP, 2944, 2, 1, 30, nullptr},
        {&PS_WAIT_ALL_SERVERS, 2946, 1, 1, 0, nullptr},
        {&PS_UNUSED_2947, 2947, 3, 1, 0, nullptr},
        {&PS_EXCLUDED_NAMES, 2950, 80, 1, 0, ""},
        {&PS_CUSTOM_USER_AGENT, 3030, 80, 1, 0, ""},
        {&PS_IE_VERSION, 3110, 12, 1, 0, "5.0"},
        {&PS_NETSCAPE_VERSION, 3122, 12, 1, 0, "4.5"},
        {&PS_UPDATE_EMBEDDED, 3134, 1, 1, 0, nullptr},
        {&PS_UPDATE_OTHER, 3135, 1, 1, 0, nullptr},
        {&PS_CARRIED_3136, 3136, 1, 1, 1, nullptr},
        {&PS_UNUSED_3137, 3137, 3, 1, 0, nullptr},
        {&PS_KEYWORDS_CASE, 3140, 1, 1, 0, nullptr},
        {&PS_KEYWORDS_WHOLE_WORDS, 3141, 1, 1, 1, nullptr},
        {&PS_REFERER, 3142, 51, 1, 0, ""},
        {&PS_SPILL_REFERENCE, 3193, 4, 1, 0, nullptr},
        {&PS_UNUSED_3197, 3197, 79, 1, 0, nullptr},
        {&PS_MODIFIED_AFTER, 3276, 4, 1, 0, nullptr},
        {&PS_MODIFIED_BEFORE, 3280, 4, 1, 0, nullptr},
        {&PS_UNUSED_3284, 3284, 1, 1, 0, nullptr},
        {&PS_WRITE_REPORT, 3285, 1, 1, 0, nullptr},
        {&PS_UNUSED_3286, 3286, 3, 1, 0, nullptr},
        {&PS_FOLDER_SIZE_LIMIT, 3289, 4, 1, 0, nullptr},
        {&PS_RUN_SIZE_LIMIT, 3293, 4, 1, 0, nullptr},
        {&PS_UNUSED_3297, 3297, 1, 1, 0, nullptr},
        {&PS_UNUSED_3298, 3298, 64, 1, 0, nullptr},
        {&PS_UNUSED_3362, 3362, 1, 1, 0, nullptr},
        {&PS_RUN_SIZE_IN_KB, 3363, 1, 1, 0, nullptr},
        {&PS_REEVALUATE, 3364, 1, 1, 0, nullptr},
        {&PS_SHORT_NAME_COUNTER, 3365, 4, 1, 0, nullptr},
        {&PS_COOKIES_OFF, 3369, 1, 1, 0, nullptr},
        {&PS_SCRIPTS_OFF, 3370, 1, 1, 0, nullptr},
        {&PS_UNUSED_3371, 3371, 58, 1, 0, nullptr},
    };
    CProjectSettings s;
    int covered = 0;
    for (const Row& r : rows) {
        const SettingField& f = *r.field;
        SCOPED_TRACE(r.offset);
        EXPECT_EQ(r.offset, f.offset);
        EXPECT_EQ(r.width, f.width);
        EXPECT_EQ(r.count, f.count);
        covered += r.width * r.count;
        for (int i = 0; i < r.count; ++i) {
            const BYTE* at = s.Raw() + r.offset + r.width * i;
            if (r.text) {
                EXPECT_EQ(SettingKind::Text, f.kind);
                EXPECT_STREQ(r.text, s.GetText(f, i));
                // The rest of the field after the default text is zero.
                for (int b = static_cast<int>(std::strlen(r.text)); b < r.width; ++b)
                    EXPECT_EQ(0, at[b]) << "byte " << b;
            } else if (r.width <= 4) {
                EXPECT_EQ(r.number, ReadLe(at, r.width));
                if (f.kind != SettingKind::Unused) {
                    EXPECT_EQ(r.number, s.GetNumber(f, i));
                }
            } else {
                for (int b = 0; b < r.width; ++b)
                    EXPECT_EQ(0, at[b]) << "byte " << b;
            }
        }
        // A value put through the field lands exactly in its bytes, little-endian, and nowhere else.
        if (f.kind != SettingKind::Text && f.kind != SettingKind::Unused) {
            CProjectSettings t;
            const DWORD value = r.width == 1 ? 0xA5 : r.width == 2 ? 0xA5B6 : 0xA5B6C7D8;
            t.SetNumber(f, value, r.count - 1);
            const int last = r.offset + r.width * (r.count - 1);
            EXPECT_EQ(value, ReadLe(t.Raw() + last, r.width));
            for (int b = 0; b < CProjectSettings::SIZE; ++b) {
                if (b < last || b >= last + r.width) {
                    EXPECT_EQ(s.Raw()[b], t.Raw()[b]) << "byte " << b;
                }
            }
        }
    }
    EXPECT_EQ(CProjectSettings::SIZE, covered);
    EXPECT_EQ(static_cast<int>(sizeof(rows) / sizeof(rows[0])), g_settingFieldCount);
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
