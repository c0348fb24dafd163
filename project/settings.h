// CProjectSettings: every setting of one project, kept as the 3429-byte packed record that project
// and configuration files carry byte for byte. The table below is the one place that knows where
// each field lies; everything else reads and writes the record through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cstring.h"
#include "platform/types.h"
#include "project/rawfield.h"

class CArchive;

// The kind decides which accessors take a field: the number functions refuse Text, and SetText
// takes nothing else. They treat the remaining kinds alike and do not check a value against its
// kind, so keeping a Flag to 0 or 1 is up to the caller or SetFlag.
enum class SettingKind : uint8_t {
    // These rows are still needed, because the table must cover every byte of the record.
    // PS_SPILL_REFERENCE is of this kind too, but it is not kept: Serialize writes it as zeros and
    // clears it after reading.
    Unused, // bytes that no operation reads (kept as they came)
    Flag,   // 0 or 1
    U8,
    U16,
    U32,
    I32,
    // Unsigned, the range reaches into 2106; taken as a signed value, such a time would turn
    // negative in 2038. Read it with GetNumber, not GetSigned.
    Time, // unsigned 32-bit seconds since 1970
    // The NUL counts towards the width: PS_IE_VERSION, 12 bytes wide, takes at most 11 bytes of
    // text from SetText.
    Text, // NUL-terminated within its width
};

// Describes where a value lies and what it starts as, but holds no value itself, so one set of
// accessors serves the whole table. The members are filled by position from the table rows, so
// their order here must match the order of the macro's arguments.
struct SettingField {
    // In bytes from the start of the record. Fields follow one another without padding, so a
    // number may lie unaligned: PS_RETRIES_DENIED is four bytes wide at 1190, which is not a
    // multiple of 4.
    uint16_t offset;
    uint16_t width; // of one element
    // Valid indexes run from 0 to count - 1. For PS_CATEGORIES the accessors turn down index 16,
    // which would otherwise land on PS_CATEGORY_MIN_KB right behind it.
    uint8_t count;  // elements (16 for the category tables, else 1)
    SettingKind kind;
    // A 0 here needs no write, since SetDefaults has zeroed the record before it walks the table.
    // A nonzero default goes to element 0 only, so a field with several elements would keep 0 in
    // the others.
    uint32_t defaultNumber;
    // When set, this is used and defaultNumber is ignored; nullptr leaves a text field empty.
    const char* defaultText;

    // One past the last byte of all elements: PS_CATEGORY_MIN_KB ends at 1048 + 4 * 16 = 1112,
    // where PS_CATEGORY_MAX_KB starts. The sum is made as an int and narrowed, which loses nothing
    // while fields stay inside the 3429-byte record.
    constexpr uint16_t End() const { return static_cast<uint16_t>(offset + width * count); }
};

// X(name, offset, width, count, kind, default number, default text)
#define QUARN_PROJECT_SETTINGS(X)                                                                                      \
    X(PS_LAST_START, 0, 4, 1, Time, 0, nullptr)                                                                        \
    X(PS_PAGES_READ, 4, 4, 1, U32, 0, nullptr)                                                                         \
    X(PS_FILES_RETRIEVED, 8, 4, 1, U32, 0, nullptr)                                                                    \
    X(PS_BYTES_RECEIVED, 12, 4, 1, U32, 0, nullptr)                                                                    \
    X(PS_UNUSED_16, 16, 4, 1, Unused, 0, nullptr)                                                                      \
    X(PS_START_ON_OPEN, 20, 1, 1, Flag, 0, nullptr)                                                                    \
    X(PS_AUTOSAVE, 21, 1, 1, Flag, 1, nullptr)                                                                         \
    X(PS_RUN_CONTINUOUSLY, 22, 1, 1, Flag, 0, nullptr)                                                                 \
    X(PS_RETRIEVAL_MODE, 23, 1, 1, Flag, 0, nullptr)                                                                   \
    X(PS_CATEGORIES, 24, 64, 16, Text, 0, nullptr)                                                                     \
    X(PS_CATEGORY_MIN_KB, 1048, 4, 16, U32, 0, nullptr)                                                                \
    X(PS_CATEGORY_MAX_KB, 1112, 4, 16, U32, 0, nullptr)                                                                \
    X(PS_UNUSED_1176, 1176, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_EMBEDDED, 1177, 1, 1, Flag, 1, nullptr)                                                                       \
    X(PS_BACKGROUNDS, 1178, 1, 1, Flag, 1, nullptr)                                                                    \
    X(PS_NAMES_ONLY, 1179, 1, 1, Flag, 0, nullptr)                                                                     \
    X(PS_ALWAYS_SAVE_HTML, 1180, 1, 1, Flag, 1, nullptr)                                                               \
    X(PS_LOCALIZE_ALL, 1181, 1, 1, Flag, 1, nullptr)                                                                   \
    X(PS_REPLICATE_DIRS, 1182, 1, 1, Flag, 0, nullptr)                                                                 \
    X(PS_UNUSED_1183, 1183, 2, 1, Unused, 0, nullptr)                                                                  \
    X(PS_DOMAIN_DISPERSED, 1185, 1, 1, Flag, 1, nullptr)                                                               \
    X(PS_CARRIED_1186, 1186, 1, 1, Flag, 1, nullptr)                                                                   \
    X(PS_EXPLORE_IMAGE_MAPS, 1187, 1, 1, Flag, 0, nullptr)                                                             \
    X(PS_EXPLORE_FRAMES, 1188, 1, 1, Flag, 1, nullptr)                                                                 \
    X(PS_EXPLORE_FORMS, 1189, 1, 1, Flag, 1, nullptr)                                                                  \
    X(PS_RETRIES_DENIED, 1190, 4, 1, U32, 5, nullptr)                                                                  \
    X(PS_INACTIVITY_SECONDS, 1194, 4, 1, U32, 360, nullptr)                                                            \
    X(PS_CONNECTIONS, 1198, 4, 1, U32, 10, nullptr)                                                                    \
    X(PS_OVERLOAD_PROTECTION, 1202, 1, 1, Flag, 1, nullptr)                                                            \
    X(PS_USER_AGENT_MODE, 1203, 1, 1, U8, 2, nullptr)                                                                  \
    X(PS_UNUSED_1204, 1204, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_RECHECK, 1205, 1, 1, U8, 2, nullptr)                                                                          \
    X(PS_REMOVE_DEAD_FILES, 1206, 1, 1, Flag, 0, nullptr)                                                              \
    X(PS_KEYWORDS, 1207, 256, 1, Text, 0, nullptr)                                                                     \
    X(PS_EXCLUDED_ADDRESSES, 1463, 1188, 1, Text, 0, nullptr)                                                          \
    X(PS_SIZE_LIMIT_KB, 2651, 4, 1, U32, 0, nullptr)                                                                   \
    X(PS_UNUSED_2655, 2655, 4, 1, Unused, 0, nullptr)                                                                  \
    X(PS_MATCH_PROJECT, 2659, 1, 1, Flag, 0, nullptr)                                                                  \
    X(PS_MATCH_FOLDER, 2660, 1, 1, Flag, 0, nullptr)                                                                   \
    X(PS_MATCH_FOLDER_PATH, 2661, 256, 1, Text, 0, nullptr)                                                            \
    X(PS_UNUSED_2917, 2917, 2, 1, Unused, 0, nullptr)                                                                  \
    X(PS_TIME_LIMIT_ON, 2919, 1, 1, Flag, 0, nullptr)                                                                  \
    X(PS_TIME_LIMIT_MINUTES, 2920, 4, 1, U32, 0, nullptr)                                                              \
    X(PS_UNUSED_2924, 2924, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_EXIT_WHEN_DONE, 2925, 1, 1, Flag, 0, nullptr)                                                                 \
    X(PS_RESTART_DELAY, 2926, 4, 1, U32, 0, nullptr)                                                                   \
    X(PS_AUTOSAVE_INTERVAL, 2930, 4, 1, U32, 600, nullptr)                                                             \
    X(PS_RETRIES_INCOMPLETE, 2934, 1, 1, U8, 5, nullptr)                                                               \
    X(PS_APPLETS, 2935, 1, 1, Flag, 1, nullptr)                                                                        \
    X(PS_UNRETRIEVED_LINKS, 2936, 1, 1, U8, 0, nullptr)                                                                \
    X(PS_SHORT_NAMES, 2937, 1, 1, Flag, 0, nullptr)                                                                    \
    X(PS_BROWSER_NAMES, 2938, 1, 1, Flag, 1, nullptr)                                                                  \
    X(PS_OBEY_ROBOTS, 2939, 1, 1, Flag, 1, nullptr)                                                                    \
    X(PS_SERVER_WAIT, 2940, 2, 1, U16, 1, nullptr)                                                                     \
    X(PS_UPDATE_HTML, 2942, 1, 1, Flag, 1, nullptr)                                                                    \
    X(PS_UPDATE_IMAGE_MAPS, 2943, 1, 1, Flag, 0, nullptr)                                                              \
    X(PS_PROBE_STEP, 2944, 2, 1, U16, 30, nullptr)                                                                     \
    X(PS_WAIT_ALL_SERVERS, 2946, 1, 1, U8, 0, nullptr)                                                                 \
    X(PS_UNUSED_2947, 2947, 3, 1, Unused, 0, nullptr)                                                                  \
    X(PS_EXCLUDED_NAMES, 2950, 80, 1, Text, 0, nullptr)                                                                \
    X(PS_CUSTOM_USER_AGENT, 3030, 80, 1, Text, 0, nullptr)                                                             \
    X(PS_IE_VERSION, 3110, 12, 1, Text, 0, "5.0")                                                                      \
    X(PS_NETSCAPE_VERSION, 3122, 12, 1, Text, 0, "4.5")                                                                \
    X(PS_UPDATE_EMBEDDED, 3134, 1, 1, Flag, 0, nullptr)                                                                \
    X(PS_UPDATE_OTHER, 3135, 1, 1, Flag, 0, nullptr)                                                                   \
    X(PS_CARRIED_3136, 3136, 1, 1, Flag, 1, nullptr)                                                                   \
    X(PS_UNUSED_3137, 3137, 3, 1, Unused, 0, nullptr)                                                                  \
    X(PS_KEYWORDS_CASE, 3140, 1, 1, Flag, 0, nullptr)                                                                  \
    X(PS_KEYWORDS_WHOLE_WORDS, 3141, 1, 1, Flag, 1, nullptr)                                                           \
    X(PS_REFERER, 3142, 51, 1, Text, 0, nullptr)                                                                       \
    X(PS_SPILL_REFERENCE, 3193, 4, 1, Unused, 0, nullptr)                                                              \
    X(PS_UNUSED_3197, 3197, 79, 1, Unused, 0, nullptr)                                                                 \
    X(PS_MODIFIED_AFTER, 3276, 4, 1, Time, 0, nullptr)                                                                 \
    X(PS_MODIFIED_BEFORE, 3280, 4, 1, Time, 0, nullptr)                                                                \
    X(PS_UNUSED_3284, 3284, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_WRITE_REPORT, 3285, 1, 1, Flag, 0, nullptr)                                                                   \
    X(PS_UNUSED_3286, 3286, 3, 1, Unused, 0, nullptr)                                                                  \
    X(PS_FOLDER_SIZE_LIMIT, 3289, 4, 1, U32, 0, nullptr)                                                               \
    X(PS_RUN_SIZE_LIMIT, 3293, 4, 1, U32, 0, nullptr)                                                                  \
    X(PS_UNUSED_3297, 3297, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_UNUSED_3298, 3298, 64, 1, Unused, 0, nullptr)                                                                 \
    X(PS_UNUSED_3362, 3362, 1, 1, Unused, 0, nullptr)                                                                  \
    X(PS_RUN_SIZE_IN_KB, 3363, 1, 1, Flag, 0, nullptr)                                                                 \
    X(PS_REEVALUATE, 3364, 1, 1, Flag, 0, nullptr)                                                                     \
    X(PS_SHORT_NAME_COUNTER, 3365, 4, 1, I32, 0, nullptr)                                                              \
    X(PS_COOKIES_OFF, 3369, 1, 1, Flag, 0, nullptr)                                                                    \
    X(PS_SCRIPTS_OFF, 3370, 1, 1, Flag, 0, nullptr)                                                                    \
    X(PS_UNUSED_3371, 3371, 58, 1, Unused, 0, nullptr)

// Makes one named constant per row. The same rows are expanded again for g_settingFields, so a
// field added to the table gets its constant and its default together. The kind is written without
// its scope in a row, because SettingKind:: is put in front of it here.
#define QUARN_DECLARE_SETTING(name, off, w, n, k, num, text)                                                           \
    constexpr SettingField name{off, w, n, SettingKind::k, num, text};
QUARN_PROJECT_SETTINGS(QUARN_DECLARE_SETTING)
#undef QUARN_DECLARE_SETTING

// Every field in record order, for tables, tests and defaults.
#define QUARN_LIST_SETTING(name, off, w, n, k, num, text) name,
inline constexpr SettingField g_settingFields[] = {QUARN_PROJECT_SETTINGS(QUARN_LIST_SETTING)};
#undef QUARN_LIST_SETTING
// Counts rows, not elements: PS_CATEGORIES adds 1 although it holds 16 texts.
inline constexpr int g_settingFieldCount = static_cast<int>(sizeof(g_settingFields) / sizeof(g_settingFields[0]));

// The program's version text, part of user-agent mode 1.
extern const char QUARN_VERSION_TEXT[];

// The record and the spilled keyword text belong together: while the byte at 1207 is 1, the record
// alone does not hold the keywords. Copying an object takes both, but copying just the bytes from
// Raw() leaves the text behind.
class CProjectSettings
{
public:
    // SIZE has to equal the end of the last row, 3371 + 58 = 3429, which settings.cpp asserts at
    // build time. KEYWORD_INLINE_MAX is the 256-byte keyword field less its NUL: a text of 255
    // bytes stays inline, one of 256 spills.
    enum { SIZE = 3429, KEYWORD_INLINE_MAX = 255 };

    // m_raw has no initializer of its own, so this call is what gives its bytes their first
    // values.
    CProjectSettings() { SetDefaults(); }
    CProjectSettings(const CProjectSettings& other) = default;
    CProjectSettings& operator=(const CProjectSettings& other) = default;
    ~CProjectSettings() = default;

    // All bytes 0, an empty spilled keyword text, then the defaults of the table.
    void SetDefaults();

    // Numbers of any width (flags and bytes included); index selects an element of a table field.
    DWORD GetNumber(const SettingField& f, int index = 0) const;
    // A refused call leaves the record as it was and does not report it. Besides a bad index, Text
    // fields and widths above 4 are refused, as in GetNumber.
    void SetNumber(const SettingField& f, DWORD value, int index = 0);
    // Any nonzero value counts as on, so a byte that came from a file as 7 reads as true, whereas
    // SetFlag stores just 1 or 0. A field that GetNumber refuses reads as false.
    bool GetFlag(const SettingField& f) const { return GetNumber(f) != 0; }
    void SetFlag(const SettingField& f, bool on) { SetNumber(f, on ? 1 : 0); }
    // Turns the DWORD back into a signed value, so a four-byte field holding 0xFFFFFFFF gives -1.
    // Narrower fields are not sign-extended here.
    LONG GetSigned(const SettingField& f) const { return static_cast<LONG>(GetNumber(f)); }

    // A text field, up to its first NUL and never past its width (a damaged file may leave a
    // field unterminated).
    CString GetText(const SettingField& f, int index = 0) const;
    // Clears the field and stores at most width - 1 bytes, never cutting a UTF-8 sequence.
    void SetText(const SettingField& f, const char* text, int index = 0);

    // The keyword text: inline below 256 bytes, otherwise spilled (the byte at +1207 is then 1).
    CString GetKeywords() const;
    // nullptr clears the keywords just as an empty text does. The limit is in bytes, not
    // characters: 128 characters of two bytes each make 256 and spill.
    void SetKeywords(const char* text);

    // The User-Agent text for the mode at +1203; empty for mode 0 (and for unknown modes).
    CString GetUserAgent() const;

    // Writes the record (and the spilled keyword text when there is one) or reads it. Reading
    // returns false when fewer than SIZE bytes arrive; a damaged spilled text throws the
    // archive's exception.
    bool Serialize(CArchive& ar);

    const BYTE* Raw() const { return m_raw; }
    // Writes made through this pointer pass none of the setters' checks. Changing the byte at 1207
    // also changes where GetKeywords looks: 1 selects the spilled text, anything else the field
    // itself.
    BYTE* Raw() { return m_raw; }

private:
    // Does not check the index, so callers must do that first; one past the end would address the
    // field that follows.
    static RawField Element(const SettingField& f, int index)
    {
        // Element 3 of PS_CATEGORY_MAX_KB lies at 1112 + 4 * 3 = 1124. The width stays that of one
        // element, so an access does not run into the next.
        return RawField{static_cast<uint16_t>(f.offset + f.width * index), f.width};
    }

    // Goes to and from the archive as one block, so its layout is the file format: moving a field
    // changes what existing files mean.
    BYTE m_raw[SIZE];
    // Counts only while the byte at 1207 is 1. A later short text leaves the old one here unused,
    // until SetDefaults, a read or another long text replaces it.
    CString m_spilledKeywords;
};
