// ctest-label: thread
// The run report against a golden text built from its layout, written whole and in place, and
// the removal of dead files: which records are dead, what happens to them, and that only this
// run's statuses count.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fileops.h"
#include "tests/project/runfixture.h"
#include "tests/project/startfakes.h"

using namespace starttest;

namespace
{

struct ReportHost : StartHost {
    CString reportPath;
    CString GetReportPath() override { return reportPath; }
    void SetReportPath(const CString& path) override { reportPath = path; }
};

struct ReportDoc : StartDoc {
    ReportHost reportHost;
    ReportDoc() { doc.SetHost(&reportHost); }
    void Retrieved(int index, DWORD when, DWORD serverTime)
    {
        CAddrRec* rec = doc.m_db.GetRecord(index);
        ASSERT_NE(nullptr, rec);
        rec->SetRetrievalTime(when);
        rec->SetServerTime(serverTime);
    }
    void Redirect(int from, int to) { Rec(from).SetRedirectIndex(static_cast<WORD>(to)); }
};

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<fileops::FolderEntry> entries;
    fileops::ListFolder(folder.c_str(), entries);
    std::vector<std::string> names;
    for (const fileops::FolderEntry& e : entries)
        names.emplace_back(e.name.GetString());
    return names;
}

} // namespace

// One line per record in index order, twelve fields, CR LF: never-retrieved records leave both
// times empty, a root is its own referrer at depth 0, a page of another server of the domain has
// a negative depth, one across the boundary -1, and a redirect names the end of its chain.
TEST(RunReport, GoldenReport)
{
    quarntest::ScopedTimeZone tz("UTC");
    ReportDoc p;
    const int root = p.Add("http://site.test/", ADDR_NONE);
    p.Starts().Add(CStartAddr(0, 5, "", "", "", 9, 0, static_cast<DWORD>(root))); // boundary by domain
    p.Add("http://site.test/never.html", root, 0, 0);
    const int a = p.Add("http://site.test/a.html", root);
    const int b = p.Add("http://www.site.test/b.html", a);
    const int ext = p.Add("http://elsewhere.test/x.gif", root, 404, 4, 2);
    const int old = p.Add("http://site.test/old.html", root, 301, 0);
    const int mid = p.Add("http://site.test/mid.html", old, 302, 0);
    const int fresh = p.Add("http://site.test/new.html", mid);
    const int bad = p.Add("http://site.test/bad.html", root, 302, 0);
    p.Redirect(old, mid);
    p.Redirect(mid, fresh);
    p.Redirect(bad, 500); // outside the table
    for (int i : {root, a, b, ext, old, mid, fresh, bad})
        p.Retrieved(i, 1000000000, 999999000);
    for (int i : {root, a, b, fresh})
        p.Store(i, "<html></html>");
    p.Rec(root).SetFlag(AF_NEW, true);
    p.Rec(fresh).SetFlag(AF_NEW, true);
    p.doc.m_settings.SetFlag(PS_WRITE_REPORT, true);

    p.doc.WriteReport();
    const std::string path = p.dir.File("site.rep");
    EXPECT_EQ(path, std::string(p.reportHost.reportPath.GetString()));
    const std::string f = p.Folder();
    const std::string t = "09/09/2001 01:46:40\t09/09/2001 01:30:00";
    const std::string expected =
        "0\t200\t1\t" + t + "\thttp://site.test/\thttp://site.test/\t" + f + "index.htm\tm\ttext/html\t0\t\r\n" +
        "1\t0\t1\t\t\thttp://site.test/never.html\thttp://site.test/\t\t \t\t1\t\r\n" + "2\t200\t1\t" + t +
        "\thttp://site.test/a.html\thttp://site.test/\t" + f + "a.html\t \ttext/html\t1\t\r\n" + "3\t200\t1\t" + t +
        "\thttp://www.site.test/b.html\thttp://site.test/a.html\t" + f + "b.html\t \ttext/html\t-2\t\r\n" +
        "4\t404\t2\t" + t + "\thttp://elsewhere.test/x.gif\thttp://site.test/\t\t \timage/gif\t-1\t\r\n" +
        "5\t301\t1\t" + t + "\thttp://site.test/old.html\thttp://site.test/\t\t \t\t1\thttp://site.test/new.html\r\n" +
        "6\t302\t1\t" + t +
        "\thttp://site.test/mid.html\thttp://site.test/old.html\t\t \t\t1\thttp://site.test/new.html\r\n" +
        "7\t200\t1\t" + t + "\thttp://site.test/new.html\thttp://site.test/mid.html\t" + f +
        "new.html\tm\ttext/html\t1\t\r\n" + "8\t302\t1\t" + t +
        "\thttp://site.test/bad.html\thttp://site.test/\t\t \t\t1\terr:bad_redirect\r\n";
    EXPECT_EQ(expected, quarntest::ReadFile(path));
    // Every record has its entry in this run's statuses.
    EXPECT_EQ(p.doc.m_db.GetRecordCount(), p.doc.m_sessionStatus.GetCount());
}

// A report replaces the last one whole (never a longer old tail, never a half-written file), and
// the path's folders are its own even where they hold characters other systems forbid.
TEST(RunReport, ReplacesTheLastReportWhole)
{
    ReportDoc p;
    const std::string folder = p.dir.Path() + "/a:b?";
    ASSERT_TRUE(fileops::MakeFolderPath(folder.c_str()));
    p.doc.SetPathName((folder + "/site.kvd").c_str());
    p.AddRoot("http://site.test/");
    const std::string report = folder + "/site.rep";
    ASSERT_TRUE(quarntest::WriteFile(report, std::string(5000, 'x')));
    p.doc.m_settings.SetFlag(PS_WRITE_REPORT, true);
    p.doc.WriteReport();
    const std::string text = quarntest::ReadFile(report);
    EXPECT_EQ("0\t200\t1\t\t\thttp://site.test/\thttp://site.test/\t" + folder +
                  "/site/index.htm\t \ttext/html\t0\t\r\n",
              text);
    EXPECT_EQ((std::vector<std::string>{"site.rep"}), Entries(folder));   // no temporary file left
    EXPECT_EQ((std::vector<std::string>{"a:b?"}), Entries(p.dir.Path())); // no folder "a-b-" made

    // The path, once known, stays for projects opened later, whatever they are set to.
    ReportDoc q;
    q.reportHost.reportPath = report.c_str();
    q.AddRoot("http://other.test/");
    q.doc.WriteReport();
    EXPECT_NE(std::string::npos, quarntest::ReadFile(report).find("http://other.test/"));
}

// A project without a path (never saved) names no report.
TEST(RunReport, NoPathNoReport)
{
    ReportDoc p;
    p.doc.SetPathName("");
    p.AddRoot("http://site.test/");
    p.doc.m_settings.SetFlag(PS_WRITE_REPORT, true);
    p.doc.WriteReport();
    EXPECT_TRUE(p.reportHost.reportPath.IsEmpty());
    EXPECT_FALSE(Exists(".rep"));
}

// Which records are dead after a run: stored before (a local file and a 2xx status) and given a
// failure in this run. The dead lose their file and their local name and take this run's status.
TEST(DeadFiles, TableOfCases)
{
    struct Row {
        const char* name;
        WORD session; // this run's status; 0: not requested
        bool kind10;  // judged by the admission rules only (a code base: 730), never requested
        bool dead;
    } rows[] = {
        {"gone.html", 404, false, true},   {"same.html", 304, false, false},  {"skipped.html", 0, false, false},
        {"broken.html", 723, false, true}, {"admitted.html", 0, true, false}, {"ok.html", 200, false, false},
        {"limit.html", 716, false, true},
    };
    ReportDoc p;
    const int root = p.AddRoot("http://site.test/");
    std::vector<int> index;
    std::vector<std::string> path;
    for (const Row& row : rows) {
        const int i = p.Add(("http://site.test/" + std::string(row.name)).c_str(), root);
        index.push_back(i);
        path.push_back(p.Store(i, row.name));
    }
    CActiveAddrDb active(p.doc.m_db);
    for (size_t r = 0; r < std::size(rows); ++r) {
        CAddrRec& rec = p.Rec(index[r]);
        if (rows[r].session)
            p.doc.SetSessionStatus(rec, rows[r].session);
        if (rows[r].kind10) {
            rec.SetLinkKind(LINK_CODEBASE);
            p.doc.EvaluateAddress(rec, false);
            ASSERT_EQ(200, rec.GetStatus()); // the verdict does not replace a stored result
        }
    }
    const int dead = p.doc.RemoveDeadFiles();
    int expectedDead = 0;
    for (size_t r = 0; r < std::size(rows); ++r) {
        const int i = p.Find(("http://site.test/" + std::string(rows[r].name)).c_str());
        ASSERT_GE(i, 0) << rows[r].name;
        const CAddrRec& rec = p.Rec(i);
        expectedDead += rows[r].dead;
        EXPECT_EQ(!rows[r].dead, Exists(path[r])) << rows[r].name;
        EXPECT_EQ(rows[r].dead, rec.GetLocalFile() == 0) << rows[r].name;
        EXPECT_EQ(rows[r].dead ? rows[r].session : 200, rec.GetStatus()) << rows[r].name;
    }
    EXPECT_EQ(expectedDead, dead);
    // The project was saved, then read back, and its pages relinked.
    EXPECT_TRUE(Exists(p.dir.File("site.kvd")));
    EXPECT_FALSE(p.doc.IsModified());
    ASSERT_FALSE(p.reportHost.progress.empty());
    EXPECT_EQ("Relinking all HTML files in the project...", p.reportHost.progress.back()->caption);
}

// With nothing dead the project is neither saved nor read again; statuses of an emptied project
// (another one opened meanwhile) count for nothing.
TEST(DeadFiles, NothingDeadSavesNothingAndStaleStatusesDoNotCount)
{
    ReportDoc p;
    const int root = p.AddRoot("http://site.test/");
    const int page = p.Add("http://site.test/p.html", root);
    const std::string stored = p.Store(page, "page");
    EXPECT_EQ(0, p.doc.RemoveDeadFiles());
    EXPECT_FALSE(Exists(p.dir.File("site.kvd")));

    ASSERT_TRUE(p.doc.SaveProject());
    {
        CActiveAddrDb active(p.doc.m_db);
        p.doc.SetSessionStatus(p.Rec(page), 404);
    }
    ASSERT_TRUE(p.doc.OnOpenDocument(p.dir.File("site.kvd").c_str()));
    EXPECT_EQ(0, p.doc.m_sessionStatus.GetCount());
    EXPECT_EQ(0, p.doc.RemoveDeadFiles());
    EXPECT_TRUE(Exists(stored));
}

// A project that cannot be saved is not emptied and read back (the run's results would go with
// it): the dead files' records keep their new state and the pages are relinked where they are.
TEST(DeadFiles, AProjectThatCannotBeSavedKeepsTheRun)
{
    ReportDoc p;
    const int root = p.AddRoot("http://site.test/");
    const int page = p.Add("http://site.test/p.html", root);
    const std::string stored = p.Store(page, "page");
    p.Add("http://site.test/found-in-this-run.html", root);
    ASSERT_EQ(0, ::mkdir(p.dir.File("site.kvd").c_str(), 0700)); // no file can be written there
    {
        CActiveAddrDb active(p.doc.m_db);
        p.doc.SetSessionStatus(p.Rec(page), 404);
    }
    EXPECT_EQ(1, p.doc.RemoveDeadFiles());
    EXPECT_FALSE(Exists(stored));
    EXPECT_EQ(3, p.doc.m_db.GetRecordCount());
    EXPECT_EQ(404, p.Rec(page).GetStatus());
    EXPECT_EQ(0, p.Rec(page).GetLocalFile());
    EXPECT_EQ(1, p.Starts().GetCount());
}

// A dead file is deleted only inside the project folder.
TEST(DeadFiles, NothingOutsideTheFolderIsDeleted)
{
    ReportDoc p;
    p.doc.m_settings.SetFlag(PS_REPLICATE_DIRS, true);
    const int root = p.AddRoot("http://site.test/");
    const int page = p.Add("http://site.test/p.html", root);
    std::string path;
    {
        CActiveAddrDb active(p.doc.m_db);
        p.doc.AssignLocalFileNumber(p.Rec(page));
        path = p.Rec(page).GetLocalPath().GetText();
        p.doc.SetSessionStatus(p.Rec(page), 404);
    }
    quarntest::TempDir outside("quarn-outside");
    fileops::MakeFolderPath(p.Folder().c_str());
    ASSERT_EQ(0, ::symlink(outside.Path().c_str(), path.substr(0, path.rfind('/')).c_str()));
    ASSERT_TRUE(quarntest::WriteFile(outside.File("p.html"), "not the project's"));
    ASSERT_TRUE(Exists(path));
    EXPECT_EQ(1, p.doc.RemoveDeadFiles());
    EXPECT_EQ("not the project's", quarntest::ReadFile(outside.File("p.html")));
}

// Only the statuses of the run that ends count: a failure of an earlier run does not make a file
// dead in a later run that did not request it.
TEST(DeadFiles, OnlyThisRunsStatusesCount)
{
    using namespace runtest;
    RunProject p;
    p.net.answers["http://s.test/"] = Page("<html><a href=\"a.html\">a</a></html>");
    p.net.answers["http://s.test/a.html"] = Page("<html>a</html>");
    p.AddStart("http://s.test/");
    ASSERT_TRUE(p.Run());
    ASSERT_EQ("<html>a</html>", p.Stored("a.html"));

    // The second run cannot reach a.html; dead files are not removed after it.
    p.net.answers["http://s.test/a.html"] = ConnectFailed();
    p.clock.Advance(5);
    ASSERT_TRUE(p.Run());
    ASSERT_EQ(723, p.doc.GetSessionStatus(p.doc.m_db.Find(CUrl("http://s.test/a.html", theDefaultUrl, false))));

    // The third does not request it at all, and removes dead files.
    p.doc.SetEnabled(p.doc.m_db.Find(CUrl("http://s.test/a.html", theDefaultUrl, false)), false);
    p.doc.m_settings.SetFlag(PS_REMOVE_DEAD_FILES, true);
    p.clock.Advance(5);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ("<html>a</html>", p.Stored("a.html"));
    EXPECT_EQ(200, p.Status("http://s.test/a.html"));
}
