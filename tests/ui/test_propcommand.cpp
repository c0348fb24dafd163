// The main window's Project Properties command: the sheet over the open project, enabled also
// while the project runs, its OK marking the project modified, and its Clear Project Database
// button running the document's own command with its question.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/gui/propsheet.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "tests/ui/uitest.h"
#include "ui/propids.h"

namespace
{

using quarntest::UiTest;

class PropCommand : public UiTest
{
};

} // namespace

TEST_F(PropCommand, TheMainWindowsCommandRunsTheSheetOverTheProject)
{
    quarntest::TempDir dir("quarn-props");
    const std::string path = dir.File("site.kvd");
    ASSERT_TRUE(quarntest::WriteProject(path, {"http://www.example.com/", "http://www.example.org/"}, [](CQuarnDoc& d) {
        // A page found below the first starting address.
        CUrl url("http://www.example.com/a.htm", theDefaultUrl, false);
        d.m_db.Add(url, LINK_HREF, 0, nullptr);
    }));
    ASSERT_TRUE(Start({path}));
    CQuarnDoc* doc = app->GetDocument();
    ASSERT_EQ(doc->m_db.GetRecordCount(), 3);
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PROJECT_PROPERTIES));

    // Clear Project Database asks the document's own question; Cancel keeps the records.
    boxAnswer = IDCANCEL;
    int sheets = 0;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        if (!sheet)
            return;
        ++sheets;
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Project Properties"));
        CPropertyPage* summary = sheet->GetActivePage();
        EXPECT_EQ(quarntest::Control<QLabel>(summary, IDC_SUM_TITLE)->text(), QStringLiteral("Project site"));
        quarntest::Control<QPushButton>(summary, IDC_SUM_CLEAR)->click();
        sheet->Button(IDOK)->click();
    });
    doc->SetModifiedFlag(false);
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_PROJECT_PROPERTIES));
    EXPECT_EQ(sheets, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QuarnString(7092));
    EXPECT_EQ(doc->m_db.GetRecordCount(), 3);
    EXPECT_TRUE(doc->IsModified());

    // Answered OK, the database is cleared at once (its starting addresses stay), and Cancel
    // of the sheet does not bring the records back.
    boxAnswer = IDOK;
    SetModalDriver([&](QDialog* window) {
        auto* sheet = dynamic_cast<CPropertySheet*>(window);
        if (!sheet)
            return;
        CPropertyPage* summary = sheet->GetActivePage();
        quarntest::Control<QPushButton>(summary, IDC_SUM_CLEAR)->click();
        EXPECT_EQ(quarntest::Control<QLabel>(summary, IDC_SUM_COUNTS)->text(), QStringLiteral("0\n0\n0\n2\n2"));
        sheet->Button(IDCANCEL)->click();
    });
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_PROJECT_PROPERTIES));
    EXPECT_EQ(doc->m_db.GetRecordCount(), 2);
    EXPECT_EQ(doc->m_db.StartAddrs().GetCount(), 2);

    // While the project runs the command is still there.
    ASSERT_TRUE(doc->MoveRun(RunEvent::Start));
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_PROJECT_PROPERTIES));
    ASSERT_TRUE(doc->MoveRun(RunEvent::End));
    ASSERT_TRUE(doc->MoveRun(RunEvent::Finish));
}

TEST_F(PropCommand, TheWizardCommandMakesAndSavesTheProject)
{
    quarntest::TempDir dir("quarn-wizard");
    const std::string path = dir.File("example.kvd");
    ASSERT_TRUE(Start());
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_NEW_PROJECT_WIZARD));
    SetModalDriver([&](QDialog* window) {
        if (auto* files = qobject_cast<QFileDialog*>(window)) {
            files->selectFile(QString::fromStdString(path));
            QMetaObject::invokeMethod(files, "accept");
            return;
        }
        auto* wizard = dynamic_cast<CPropertySheet*>(window);
        ASSERT_NE(wizard, nullptr);
        wizard->Button(ID_WIZNEXT)->click();
        quarntest::Control<QLineEdit>(wizard->GetActivePage(), IDC_WIZ_ADDRESS)
            ->setText(QStringLiteral("www.example.com/docs/"));
        wizard->Button(ID_WIZNEXT)->click();
        wizard->Button(ID_WIZNEXT)->click();
        wizard->Button(ID_WIZFINISH)->click();
    });
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_NEW_PROJECT_WIZARD));
    CQuarnDoc* doc = app->GetDocument();
    EXPECT_EQ(doc->GetPathName().GetString(), path);
    EXPECT_STREQ(doc->GetTitle().GetString(), "example.kvd");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_STREQ(app->m_lastRunResult.GetString(), "saved");
    ASSERT_EQ(doc->m_db.StartAddrs().GetCount(), 1);
    EXPECT_EQ(doc->m_db.StartAddrs()[0].GetDepth(), 3);
    CQuarnDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument(path.c_str()));
    EXPECT_EQ(reloaded.m_db.StartAddrs().GetCount(), 1);
}
