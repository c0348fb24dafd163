// New... on the Project page of the scheduler's sheet, with the real main program: the scheduler
// starts build/bin/quarn -s255 -w hidden and waits for it; inside that process a scripted user
// (scripteduser.cpp, loaded with LD_PRELOAD into the unchanged program) goes through the New
// Project Wizard's own pages by control id, presses Finish and saves the project in the Save
// dialog; the program closes itself and leaves the path under slot 255, which lands in the new
// item. The item then runs that project against nginx on 127.0.0.1. A wizard cancelled at its
// first step leaves the field empty and the sheet refuses it.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scheduler/gui/propsheet.h"
#include "scheduler/gui/resources.h"
#include "tests/endtoend/e2efixture.h"
#include "tests/support/servers.h"
#include "tests/support/sitegen.h"

using namespace e2etest;
using quarntest::Control;
using schedtest::S;

namespace
{

const std::string kUser = std::string(QUARN_BINARY_DIR) + "/tests/quarn_e2e_user.so";

// The sanitizer runtime this test runs with, which must come first in a child's preload list
// when the child is built with it too; empty in a plain build.
std::string SanitizerRuntime()
{
    const std::string maps = quarntest::ReadFile("/proc/self/maps");
    const size_t at = maps.find("/libasan.so");
    if (at == std::string::npos)
        return std::string();
    const size_t start = maps.rfind(' ', at) + 1;
    const size_t end = maps.find('\n', at);
    return maps.substr(start, end - start);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class NewProject : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        struct stat st;
        ASSERT_EQ(stat(kUser.c_str(), &st), 0) << "build quarn_e2e_user first: " << kUser;
    }

    // Presses New... on the Project page of the open sheet with the scripted user in the main
    // program; the path field afterwards. The user's log is read into userLog.
    std::string PressNew(CPropSheet& sheet, const std::string& script)
    {
        const std::string scriptPath = dir.File("wizard.script");
        EXPECT_TRUE(quarntest::WriteFile(scriptPath, script));
        const std::string runtime = SanitizerRuntime();
        {
            // Only the program started by New... gets these: they are read when it starts.
            quarntest::ScopedEnv preload("LD_PRELOAD", runtime.empty() ? kUser : runtime + ":" + kUser);
            quarntest::ScopedEnv user("QUARN_E2E_SCRIPT", scriptPath);
            Control<QAbstractButton>(&sheet.m_page1, IDC_NEW_PROJECT)->click();
        }
        userLog = quarntest::ReadFile(scriptPath + ".log");
        return Control<QLineEdit>(&sheet.m_page1, IDC_PROJECT_PATH)->text().toStdString();
    }

    std::string userLog;
};

TEST_F(NewProject, TheWizardsProjectLandsInTheNewItemAndRuns)
{
    quarntest::TempDir site("quarn-e2e-site");
    ASSERT_TRUE(sitegen::GenerateSite(site.Path(), 8, 1));
    quarntest::NginxServer nginx;
    ASSERT_TRUE(nginx.Start(site.Path())) << nginx.Log();
    const std::string address = nginx.BaseUrl() + "/index.html";
    const std::string folder = dir.File("new projects");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string saved = folder + "/From the wizard.kvd";

    CQuarnplanApp& a = Start({});
    ASSERT_TRUE(started);
    std::string field;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        field = PressNew(*sheet, WizardScript(address, 6, saved));
        EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(sheet, "e2e_sheet_after_new")));
        ASSERT_TRUE(sheet->SetActivePage(1));
        Control<QAbstractButton>(&sheet->m_page2, IDC_KIND_HOURLY)->click();
        sheet->Button(IDOK)->click();
    });
    a.Frame()->ExecuteCommand(ID_ADD_PROJECT);
    // The user went through every step, each page under its own heading, and saved.
    const std::vector<std::string> expected{
        "page " + std::to_string(WizardStepTemplate(1)) + " Welcome to the New Project Wizard!",
        "click 1094",
        "click 12324",
        "page " + std::to_string(WizardStepTemplate(2)) + " Starting Address",
        "text 1093",
        "text 1094",
        "click 12324",
        "page " + std::to_string(WizardStepTemplate(3)) + " Project Configuration",
        "click 12324",
        "page " + std::to_string(WizardStepTemplate(4)) + " Congratulations!",
        "click 12325",
        "save " + saved,
        "done",
    };
    EXPECT_EQ(Lines(userLog), expected) << userLog;
    EXPECT_EQ(field, saved);
    // The key of slot 255 was read and removed.
    EXPECT_FALSE(HasResultKey(NEW_PROJECT_SLOT));

    // The saved project is the wizard's, and it is the new item's.
    std::string start;
    int depth = -1;
    ASSERT_TRUE(ProjectStart(saved, start, depth)) << saved;
    EXPECT_EQ(start, address);
    EXPECT_EQ(depth, 6);
    CMainDoc* doc = a.Document();
    ASSERT_EQ(doc->m_items.GetCount(), 1u);
    EXPECT_EQ(S(doc->m_items[0].m_projectPath), saved);
    EXPECT_EQ(Cell(0, 0), "From the wizard");
    EXPECT_EQ(Cell(0, 1), "hourly on the hour");
    EXPECT_EQ(S(SavedSchedule()->m_items[0].m_projectPath), saved);

    // Run Project: the main program copies the site into the project's folder.
    a.Frame()->List()->SelectRow(0);
    a.Frame()->ExecuteCommand(ID_RUN_PROJECT);
    ASSERT_TRUE(quarntest::WaitUntil(
        [&] { return !doc->m_items[0].m_running && !doc->m_items[0].m_lastResult.IsEmpty(); }, 120000));
    const std::string result = S(doc->m_items[0].m_lastResult);
    EXPECT_EQ(result.rfind("Project Completed:  ", 0), 0u) << result;
    EXPECT_EQ(Cell(0, 5), result);
    // Everything of the site: nine pages and eight images.
    size_t stored = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder + "/From the wizard", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        stored += it->is_regular_file() ? 1 : 0;
    EXPECT_EQ(stored, 17u);
    EXPECT_GE(ProjectRecordCount(saved), 17);
    ShowWide();
    EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(a.Frame(), "e2e_scheduler_after_wizard_project_run")));
}

TEST_F(NewProject, AWizardCancelledLeavesTheFieldEmptyAndTheSheetRefusesIt)
{
    CQuarnplanApp& a = Start({});
    ASSERT_TRUE(started);
    const std::string before = dir.File("before.kvd");
    ASSERT_TRUE(quarntest::WriteFile(before, ""));
    std::string field = "unset";
    bool stayed = false;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropSheet*>(window);
        ASSERT_NE(sheet, nullptr);
        Control<QLineEdit>(&sheet->m_page1, IDC_PROJECT_PATH)->setText(QString::fromStdString(before));
        field = PressNew(*sheet, WizardCancelScript());
        // With the field empty the page cannot be left.
        stayed = !sheet->SetActivePage(1);
        sheet->Button(IDCANCEL)->click();
    });
    a.Frame()->ExecuteCommand(ID_ADD_PROJECT);
    EXPECT_EQ(Lines(userLog), (std::vector<std::string>{"page " + std::to_string(WizardStepTemplate(1)) +
                                                            " Welcome to the New Project Wizard!",
                                                        "click 2", "done"}))
        << userLog;
    EXPECT_EQ(field, "");
    EXPECT_TRUE(stayed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "You must enter the name of an existing project file.");
    EXPECT_FALSE(HasResultKey(NEW_PROJECT_SLOT));
    EXPECT_EQ(a.Document()->m_items.GetCount(), 0u);
}

} // namespace
