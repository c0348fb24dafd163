// The New Project Wizard (command 33006): four steps that choose the kind of project, its
// starting address (or a list of file addresses), what to retrieve, and a closing page. The steps
// only gather the choices (CWizardChoices); Finish applies them once to the new project
// (ApplyWizardChoices), so that going back and forth neither writes settings twice nor adds a
// second starting address, and Cancel leaves the new project as it was.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>

#include "platform/gui/propsheet.h"
#include "ui/categories.h"

class CQuarnDoc;

enum WizardKind : int {
    WIZ_BROWSABLE_COPY = 0,
    WIZ_DUPLICATE_SITE = 1,
    WIZ_FILE_SEARCH = 2,
    WIZ_EXPLORE_LINKED = 3,
    WIZ_KNOWN_FILES = 4,
    WIZ_KEYWORD_SEARCH = 5,
};

// What the steps gather.
struct CWizardChoices {
    int32_t kind = WIZ_BROWSABLE_COPY; // step 1
    std::string address;               // step 2: the starting address (kinds other than 4)
    std::string addressList;           // step 2: one file address per line (kind 4)
    uint32_t depth = 3;                // step 2
    int32_t fileChoice = 3;            // step 3: 0 to 3, Everything at first
    FileCategoryList categories;       // step 3, kind 2
    std::string account;               // step 3
    std::string password;              // step 3
    std::string keywords;              // step 3, kind 5
};

// Writes the kind's settings into the project (every category place cleared first) and adds its
// starting address, or for kind 4 each address of the list with depth 0, through the document's
// add-starting-address operation, which reports its own failures.
void ApplyWizardChoices(CQuarnDoc& doc, const CWizardChoices& choices);
// The addresses of a kind 4 list: every CR and LF ends a line; empty lines are left out.
std::vector<std::string> WizardAddressLines(const std::string& list);

class CWizSheet;

class CWizPage : public CPropertyPage
{
public:
    CWizPage(uint32_t templateId, CWizSheet& sheet);
    bool OnInitDialog() override;

protected:
    CWizSheet& m_wizard;
    CWizardChoices& Choices();
};

// Step 1: the kind of project.
class CWizPage1 : public CWizPage
{
public:
    explicit CWizPage1(CWizSheet& sheet);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
};

// Step 2: the starting address and its depth, or the list of file addresses.
class CWizPage2 : public CWizPage
{
public:
    explicit CWizPage2(CWizSheet& sheet);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;
};

// Step 3: what to retrieve, by kind, and the site's account.
class CWizPage3 : public CWizPage
{
public:
    explicit CWizPage3(CWizSheet& sheet);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    CCategoryEditor& Categories() { return m_editor; }

protected:
    bool OnCommand(uint32_t id, int code) override;

private:
    CCategoryEditor m_editor;
};

// Step 4: the closing page.
class CWizPage4 : public CWizPage
{
public:
    explicit CWizPage4(CWizSheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    int OnWizardBack() override;
};

class CWizSheet : public CPropertySheet
{
public:
    explicit CWizSheet(QWidget* parent = nullptr);
    ~CWizSheet() override;

    CWizardChoices m_choices;
    // Every step's heading: the font of step 1's heading at 10 points, bold.
    QFont m_titleFont;
    CWizPage1 m_page1;
    CWizPage2 m_page2;
    CWizPage3 m_page3;
    CWizPage4 m_page4;
};

// The frame's wizard: runs it with step 2's depth at 3 and, on Finish, applies the choices to the
// document. True for Finish, with step 2's address text.
bool RunNewProjectWizard(CQuarnDoc& doc, std::string& address);
