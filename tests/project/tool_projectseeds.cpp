// Writes the fuzz seeds of the project folder from the tests' sample files: project files of every
// tag for fuzz_projectfile, and their databases (a version byte first) for fuzz_addrdb. A project
// made and saved by the program itself joins them, with the records the samples lack (redirects,
// a server-side map, an applet class, local files, a pattern set). tools/make-fuzz-seeds runs it.
#include <cstdio>
#include <string>

#include "core/base/url.h"
#include "platform/archive.h"
#include "project/quarndoc.h"
#include "tests/core/memarchive.h"
#include "tests/project/samplefiles.h"

using namespace docfake;

namespace
{

bool Write(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

int Add(CQuarnDoc& doc, const char* text, BYTE kind, WORD referrer, WORD status)
{
    CUrl url(text, theDefaultUrl, false);
    int index = doc.m_db.Add(url, kind, referrer, nullptr);
    if (CAddrRec* rec = doc.m_db.GetRecord(index))
        rec->SetStatus(status);
    return index;
}

// A small site as a run leaves it. False when the program refuses any of it.
bool BuildProject(CQuarnDoc& doc)
{
    doc.m_settings.SetKeywords("car;boat;plane");
    doc.m_settings.SetText(PS_EXCLUDED_NAMES, "*.exe;*.zip");
    CAddrDb& db = doc.m_db;
    int root = Add(doc, "http://www.site.test/", 1, ADDR_NONE, 200);
    db.StartAddrs().Add(CStartAddr(0, 2, "user", "secret", "The site", 3, 1, static_cast<DWORD>(root)));
    WORD r = static_cast<WORD>(root);
    int page = Add(doc, "http://www.site.test/docs/guide.html?part=2", 1, r, 200);
    int moved = Add(doc, "http://www.site.test/old.html", 1, r, 301);
    int image = Add(doc, "http://www.site.test/img/logo.gif", 2, static_cast<WORD>(page), 200);
    int applet = Add(doc, "http://www.site.test/applets/pkg.sub.Main", 6, static_cast<WORD>(page), 200);
    int map = Add(doc, "http://www.site.test/cgi-bin/map", 11, static_cast<WORD>(page), 200);
    int other = Add(doc, "ftp://ftp.other.test/pub/file.zip", 1, static_cast<WORD>(page), 404);
    int hidden = Add(doc, "http://www.site.test/private.html", 1, r, 200);
    if (root < 0 || page < 0 || moved < 0 || image < 0 || applet < 0 || map < 0 || other < 0 || hidden < 0)
        return false;
    db.GetRecord(root)->SetTypeNumber(1);
    db.GetRecord(page)->SetTypeNumber(1);
    db.GetRecord(page)->SetLocalFile(1);
    db.GetRecord(image)->SetTypeNumber(4);
    db.GetRecord(image)->SetLocalFile(2);
    db.GetRecord(image)->SetSize(1234);
    db.GetRecord(moved)->SetRedirectIndex(static_cast<WORD>(page));
    db.MapTexts().Append("<map name=\"m\"><area href=\"a.html\"></map>");
    db.MapTexts().AppendBytes("", 1);
    db.GetRecord(map)->SetRedirectIndex(0);
    db.GetRecord(other)->SetFlag(AF_DISABLED, true);
    db.GetRecord(hidden)->SetFlag(AF_HIDDEN | AF_DELETED, true);
    db.NameSet().Find(0x12345678, true);
    CPatternSet* aliases = db.StartAddrs()[0].GetPatternSet();
    if (!aliases)
        return false;
    aliases->m_firstText = "site.test\r\nwww2.site.test";
    aliases->Compile();
    return true;
}

// A seed that the program refuses steers the fuzzer away from the loaders: each is read back.
bool LoadsAsProject(const std::string& path)
{
    CQuarnDoc doc;
    return doc.ReloadProject(path.c_str()) && doc.m_db.GetRecordCount() > 0;
}

bool LoadsAsDatabase(const std::string& seed)
{
    static const DWORD versions[] = {PROJECT_VERSION_NO_NAMESET, PROJECT_VERSION_NAMESET, PROJECT_FILE_VERSION};
    CAddrDb db;
    CAddrDb* active = g_pActiveAddrDb;
    g_pActiveAddrDb = &db;
    bool ok = false;
    coretest::Loaded(seed.substr(1), [&](CArchive& ar) {
        ok = db.Serialize(ar, versions[static_cast<unsigned char>(seed[0]) % 3]) && db.GetRecordCount() > 0;
    });
    g_pActiveAddrDb = active;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <fuzz_projectfile folder> <fuzz_addrdb folder>\n", argv[0]);
        return 2;
    }
    const std::string projects = argv[1], databases = argv[2];
    const size_t settings = SampleSettings().size();
    const struct {
        const char* name;
        std::string file;
        // fuzz_addrdb's first byte: 0 0xBABECAFE, 1 0x0D0EE1ED, 2 0xBABA1000; -1 for the old record
        // format, whose database is of no layout of today
        int version;
    } samples[] = {
        {"current", CurrentFile(), 2},
        {"nameset", NameSetFile(), 1},
        {"no-nameset", NoNameSetFile(), 0},
        {"old-1", OldFile(PROJECT_VERSION_OLD_1), -1},
        {"old-2", OldFile(PROJECT_VERSION_OLD_2), -1},
        {"old-3", OldFile(PROJECT_VERSION_OLD_3), -1},
        {"old-late-pages", OldFileWithLatePages(), -1},
    };
    bool ok = true;
    auto project = [&](const std::string& name, const std::string& bytes) {
        std::string path = projects + "/seed-" + name + ".kvd";
        if (!Write(path, bytes) || !LoadsAsProject(path)) {
            std::fprintf(stderr, "seed %s: not written, or it does not load\n", path.c_str());
            ok = false;
        }
    };
    auto database = [&](const std::string& name, int version, const std::string& bytes) {
        std::string path = databases + "/seed-" + name;
        std::string seed = std::string(1, static_cast<char>(version)) + bytes;
        if (!Write(path, seed) || !LoadsAsDatabase(seed)) {
            std::fprintf(stderr, "seed %s: not written, or it does not load\n", path.c_str());
            ok = false;
        }
    };
    for (const auto& s : samples) {
        project(s.name, s.file);
        if (s.version >= 0)
            database(s.name, s.version, s.file.substr(4 + settings));
    }

    CQuarnDoc doc;
    if (!BuildProject(doc)) {
        std::fprintf(stderr, "the built project was refused\n");
        return 1;
    }
    project("saved", coretest::Stored([&](CArchive& ar) { doc.Serialize(ar); }));
    database("saved", 2, coretest::Stored([&](CArchive& ar) { doc.m_db.Serialize(ar, PROJECT_FILE_VERSION); }));
    return ok ? 0 : 1;
}
