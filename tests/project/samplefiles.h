// The sample project files of the tests, built byte by byte from the layouts: one of the current
// tag with every part, its shorter forms for the older tags of the same layout, and old-format
// files with 65-byte records. The fuzz seeds are written from the same builders
// (tool_projectseeds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/projectversion.h"
#include "tests/project/fakedoc.h"

namespace docfake
{

inline std::string Keywords300()
{
    std::string k;
    while (k.size() < 300)
        k += "kw" + std::to_string(k.size()) + ";";
    return k.substr(0, 300);
}

// The settings of the sample project: a spilled keyword text and a few values off their defaults.
inline std::string SampleSettings()
{
    SettingsBytes s;
    s.Num(0, 4, 123456).Num(20, 1, 1).Num(21, 1, 1).Num(1198, 4, 4).Num(2930, 4, 600).Num(2919, 1, 1);
    s.Num(2920, 4, 45).Num(2925, 1, 0).Num(1207, 1, 1).Text(3110, "5.0").Text(3122, "4.5");
    return s.bytes + PlatformString(Keywords300());
}

// The sample database's parts up to and including the record table.
inline std::string SampleDbCore(uint32_t hiddenFlags = 0x100000)
{
    std::string b;
    b += Pool({"www.site.com", "other.org"});
    b += Pool({"/", "/docs/"});
    b += Pool({"", "index.htm", "a.html", "missing.html", "ext.html", "hidden.html"});
    b += Pool({"unknown", "text/html", "text/plain", "image/jpeg", "image/gif"});
    b += U32(0); // map texts
    b += U32(1) + StartBytes(0, 0, "user", "secret", "Site", 3, 0);
    b += U32(5);
    b += RecordBytes(1, 0, 0, 1, 80, 1, 0xFFFF).At(16, 2, 200).At(18, 2, 1).At(34, 2, 4).At(24, 4, 1000).bytes;
    b += RecordBytes(1, 0, 1, 2, 80, 1, 0).At(16, 2, 200).At(18, 2, 1).At(20, 4, 500).At(12, 4, 3).At(42, 4, 2).bytes;
    b += RecordBytes(1, 0, 0, 3, 80, 1, 0).At(16, 2, 404).At(18, 2, 1).bytes;
    b += RecordBytes(1, 1, 0, 4, 80, 1, 0).At(16, 2, 404).At(18, 2, 1).bytes;
    b += RecordBytes(1, 0, 0, 5, 80, 1, 0).At(16, 2, 200).At(18, 2, 1).At(42, 4, hiddenFlags).bytes;
    return b;
}

inline std::string NameSetPart()
{
    return U32(1) + U32(0x11111111);
}

inline std::string PairsAndPatterns()
{
    return U32(1) + U32(1) + U32(2) + U32(1) + U32(2) + U32(1) + U32(1) + U32(0) + PlatformString("alias.site.com") +
           PlatformString("");
}

inline std::string CurrentFile(uint32_t hiddenFlags = 0x100000)
{
    return U32(PROJECT_FILE_VERSION) + SampleSettings() + SampleDbCore(hiddenFlags) + NameSetPart() +
           PairsAndPatterns();
}

// An old-format file: settings without spilled text, four pools, starting addresses, 65-byte records.
struct OldRecord {
    uint32_t scheme, host, path, file, port, kind, startPos, referrer, enabled, status, type, size, retrieved, reserved,
        transfer, keywords;
};

inline std::string OldRecordBytes(const OldRecord& r)
{
    std::string b(65, '\0');
    Put(b, 0, U8(r.scheme));
    Put(b, 1, U32(r.host));
    Put(b, 5, U32(r.path));
    Put(b, 9, U32(r.file));
    Put(b, 13, U16(r.port));
    Put(b, 15, U8(r.kind));
    Put(b, 16, U32(r.startPos));
    Put(b, 20, U32(r.referrer));
    Put(b, 24, U8(r.enabled));
    Put(b, 25, "\x7\x7\x7"); // not read
    Put(b, 28, U16(r.status));
    Put(b, 30, U16(r.type));
    Put(b, 32, U32(r.size));
    Put(b, 36, U32(r.retrieved));
    Put(b, 40, U32(r.reserved));
    Put(b, 44, U32(r.transfer));
    Put(b, 48, U8(r.keywords));
    return b;
}

inline std::string OldFile(uint32_t tag, uint32_t badHostNumber = 0)
{
    SettingsBytes s;
    s.Num(2930, 4, 999).Num(2935, 1, 0).Num(2939, 1, 0).Num(2944, 2, 7).Num(1194, 4, 60).Text(3110, "3.0");
    s.Num(2659, 1, 1).Num(2942, 1, 0).Num(1207, 1, 1); // a spill mark, yet no text follows in this format
    // The old excluded addresses: 36 flags, then 36 texts of 32 bytes.
    s.Num(1463 + 0, 1, 1).Num(1463 + 2, 1, 1);
    s.Text(1463 + 36 + 0 * 32, "a.com").Text(1463 + 36 + 1 * 32, "b.com").Text(1463 + 36 + 2 * 32, "c.com");
    std::string b = U32(tag) + s.bytes;
    b += Pool({"www.old.com"});
    b += Pool({"/"});
    b += Pool({"index.html", "pic.png", "moved.html"});
    b += Pool({"text/html", "image/png"});
    b += U32(2) + StartBytes(2, 0, "acct", "pw", "Old", 7, 1) + StartBytes(0, 0, "", "", "Lost", 3, 0);
    std::vector<OldRecord> records = {
        {1, badHostNumber, 0, 0, 80, 0, 0, 0xFFFFFFFF, 1, 200, 0, 1234, 1000, 77, 0x10005, 1},
        {1, 0, 0, 1, 80, 1, 0, 0, 0, 404, 1, 99, 2000, 0, 3, 0},
        {0, 0, 0, 0, 80, 1, 0, 0, 1, 200, 0, 0, 0, 0, 0, 1},   // scheme 0: skipped
        {1, 0, 0, 1, 8080, 1, 0, 2, 1, 200, 0, 0, 0, 0, 0, 1}, // referrer skipped: skipped too
        {1, 0, 0, 2, 80, 8, 0, 0, 1, 200, 0, 0, 0, 0, 0, 1},   // old kind 8: link kind 7, repaired
    };
    b += U32(static_cast<uint32_t>(records.size()));
    for (const OldRecord& r : records)
        b += OldRecordBytes(r);
    return b;
}

// An old file in which pages become pages only through the records that link from them: record 1
// by record 2, and the external record 4 (another server) by record 5.
inline std::string OldFileWithLatePages()
{
    std::string b = U32(PROJECT_VERSION_OLD_3) + SettingsBytes().bytes;
    b += Pool({"www.old.com", "other.org"}) + Pool({"/"});
    b += Pool({"index.html", "p.html", "c.html", "i.png", "e.html", "f.html"});
    b += Pool({"text/html", "image/png", "unknown"});
    b += U32(1) + StartBytes(0, 0, "", "", "", 3, 0);
    const uint32_t html = 0, png = 1, unknown = 2, none = 0xFFFFFFFF;
    const OldRecord records[] = {
        {1, 0, 0, 0, 80, 0, 0, none, 1, 200, html, 0, 0, 0, 0, 1}, // 0 the root
        {1, 0, 0, 1, 80, 0, 0, 0, 1, 200, unknown, 0, 0, 0, 0, 1}, // 1 a page only by record 2
        {1, 0, 0, 2, 80, 0, 0, 1, 1, 200, html, 0, 0, 0, 0, 1},    // 2 under the root
        {1, 0, 0, 3, 80, 1, 0, 2, 1, 200, png, 0, 0, 0, 0, 1},     // 3 an image: no item
        {1, 1, 0, 4, 80, 0, 0, 2, 1, 200, unknown, 0, 0, 0, 0, 1}, // 4 external, a page only by 5
        {1, 1, 0, 5, 80, 0, 0, 4, 1, 200, html, 0, 0, 0, 0, 1},    // 5 its gateway is 4
    };
    b += U32(6);
    for (const OldRecord& r : records)
        b += OldRecordBytes(r);
    return b;
}

// The sample of tag 0x0D0EE1ED (the database ends after the name set) and of tag 0xBABECAFE
// (it ends after the record table).
inline std::string NameSetFile()
{
    return U32(PROJECT_VERSION_NAMESET) + SampleSettings() + SampleDbCore() + NameSetPart();
}
inline std::string NoNameSetFile()
{
    return U32(PROJECT_VERSION_NO_NAMESET) + SampleSettings() + SampleDbCore();
}

} // namespace docfake
