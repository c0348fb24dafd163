// Opening a project of many records into the real address tree and file list (offscreen), in
// rounds: the project file is read, every record is judged for the tree and put in under its
// gateway, the first item is selected (which fills the file list) and the window is drawn. Three
// shapes at 15,000, 30,000 and 60,000 records show how the time grows with the records:
//   chain    every page links the next on one server (a long run of "next page" links): one
//            root with all pages below it, each page's gateway the root far up its chain;
//   crawl    a site of pages with nine files each, linked as a crawl finds them;
//   hops     every page on another server than the page before it: each page is a gateway, so the
//            tree is as deep as the chain.
// Beside it, for the chain, the same tree put together by each record's own walk to its gateway
// (what loading did before the chains were worked out once), at the smaller sizes only, since it
// grows with the square of the records. Each round checks the tree it built.
//
// Usage: bench_ui_treeload [--rounds N]   (at least 5)
#include <QApplication>
#include <QSplitter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/roundstats.h"
#include "core/base/url.h"
#include "platform/fileops.h"
#include "project/quarndoc.h"
#include "project/startaddr.h"
#include "ui/filelist.h"
#include "ui/pagetree.h"
#include "ui/resources.h"

namespace
{

enum class Shape { Chain, Crawl, Hops };

const char* Name(Shape s)
{
    return s == Shape::Chain ? "chain" : s == Shape::Crawl ? "crawl" : "hops";
}

int Add(CQuarnDoc& doc, const std::string& text, int referrer, WORD type, BYTE kind)
{
    CUrl url(text.c_str(), theDefaultUrl, false);
    bool isNew = false;
    const int i = doc.m_db.Add(url, kind, static_cast<WORD>(referrer), &isNew);
    bench::Require(i >= 0, "record added");
    CAddrRec* rec = doc.m_db.GetRecord(i);
    rec->SetStatus(200);
    rec->SetTypeNumber(type);
    rec->SetSize(1000 + i % 5000);
    rec->SetRetrievalTime(1700000000u + static_cast<DWORD>(i));
    return i;
}

// Saves a project of that shape and size; returns how many records belong in the tree.
int MakeProject(Shape shape, int records, const std::string& path)
{
    CQuarnDoc doc;
    int prev = Add(doc, "http://host0.example/", ADDR_NONE, 1, 1);
    doc.m_db.StartAddrs().Add(CStartAddr(0, 1, "", "", "Benchmark", 9999, 9999, 0));
    int pages = 1;
    unsigned seed = 4321;
    std::vector<int> pageIndex{prev};
    while (doc.m_db.GetRecordCount() < records) {
        const int n = doc.m_db.GetRecordCount();
        if (shape == Shape::Chain) {
            prev = Add(doc, "http://host0.example/p" + std::to_string(n) + ".html", prev, 1, 1);
            ++pages;
        } else if (shape == Shape::Hops) {
            prev = Add(doc, "http://host" + std::to_string(n % 2) + ".example/p" + std::to_string(n) + ".html", prev, 1,
                       1);
            ++pages;
        } else if (n % 10 == 0) {
            seed = seed * 1103515245u + 12345u;
            const int referrer = pageIndex[(seed >> 8) % pageIndex.size()];
            pageIndex.push_back(
                Add(doc, "http://host0.example/d" + std::to_string(n % 97) + "/p" + std::to_string(n) + ".html",
                    referrer, 1, 1));
            ++pages;
        } else {
            Add(doc, "http://host0.example/img/f" + std::to_string(n) + ".gif", pageIndex.back(), 4, 2);
        }
    }
    bench::Require(doc.OnSaveDocument(path.c_str()), "project saved");
    return pages;
}

// The tree as each record's own walk builds it: the items of the real tree, the parent found
// through the record's gateway without the worked-out chains.
struct WalkTree : CDocTree {
    std::unordered_map<int, int> parent;
    void DeleteAllItems() override { parent.clear(); }
    void InsertAddress(int index, int parentIndex, bool, bool) override
    {
        if (parentIndex < 0 || parent.count(parentIndex))
            parent.emplace(index, parentIndex);
    }
    void DeleteAddress(int index) override { parent.erase(index); }
    bool HasItems() override { return !parent.empty(); }
    int GetSelectedAddress() override { return -1; }
    bool IsSelectedOpen() override { return false; }
    void SelectFirst() override {}
};

// A folder of the benchmark's own, removed at the end: the projects, and the profile the file
// list writes its column widths to (never the user's).
struct Scratch {
    std::string path;
    Scratch()
    {
        std::string pattern = std::string(fileops::TempFolder().GetString()) + "/quarn-bench-tree-XXXXXX";
        bench::Require(mkdtemp(pattern.data()) != nullptr, "scratch folder made");
        path = pattern;
    }
    ~Scratch() { fileops::DeletePermanently(path.c_str(), true); }
    std::string File(const std::string& name) const { return path + "/" + name; }
};

} // namespace

int main(int argc, char** argv)
{
    Scratch dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    QApplication app(argc, argv);
    InstallQuarnResources();
    const int rounds = bench::Rounds(argc, argv);
    bench::PrintHeader(rounds);

    for (Shape shape : {Shape::Chain, Shape::Crawl, Shape::Hops}) {
        for (int records : {15000, 30000, 60000}) {
            const std::string path = dir.File(std::string(Name(shape)) + std::to_string(records) + ".kvd");
            const int pages = MakeProject(shape, records, path);
            const std::string label = std::string(Name(shape)) + " " + std::to_string(records);
            bench::Phase open(label + ": open, tree and list", "ms", 1e3);
            bench::Phase draw(label + ": first drawing", "ms", 1e3);
            for (int round = 0; round < rounds; ++round) {
                CQuarnDoc doc;
                QSplitter window;
                auto* tree = new CPageTree(&window);
                auto* list = new CFileList(&window);
                list->SetReportView(true);
                doc.SetTree(tree);
                doc.SetFileList(list);
                window.resize(900, 600);
                window.show();
                open.Start();
                bench::Require(doc.OnOpenDocument(path.c_str()), "project opened");
                open.Stop();
                draw.Start();
                QCoreApplication::processEvents();
                const QImage picture = window.grab().toImage();
                draw.Stop();
                bench::Require(!picture.isNull(), "window drawn");
                bench::Require(tree->GetCount() == pages, "every page in the tree");
                bench::Require(tree->GetSelectedAddress() == 0, "the first item selected");
                bench::Require(list->GetRowCount() > 0, "the list filled");
                doc.SetTree(nullptr);
                doc.SetFileList(nullptr);
            }
            open.Print();
            draw.Print();
            if (shape != Shape::Chain || records > 30000)
                continue;
            // Each record's own walk, on the loaded database.
            bench::Phase walk(label + ": each record's own walk (before)", "ms", 1e3);
            for (int round = 0; round < 1; ++round) {
                CQuarnDoc doc;
                bench::Require(doc.OnOpenDocument(path.c_str()), "project opened");
                WalkTree faces;
                doc.SetTree(&faces);
                for (int i = 0; i < doc.m_db.GetRecordCount(); ++i)
                    doc.m_db.GetRecord(i)->SetFlag(AF_IN_TREE, false);
                walk.Start();
                for (int i = 0; i < doc.m_db.GetRecordCount(); ++i)
                    doc.ShowInTree(*doc.m_db.GetRecord(i), false, false);
                walk.Stop();
                bench::Require(static_cast<int>(faces.parent.size()) == pages, "every page placed");
                doc.SetTree(nullptr);
            }
            walk.Print();
        }
    }
    return 0;
}
