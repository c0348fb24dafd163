// The seven pages of the Project Properties sheet. Each exchanges its controls with the sheet's
// values through the transfer table (ui/proptransfer.h) and keeps its enabling rules: applied when
// it is initialised and after each click of the control a rule depends on, once the controls have
// been read. Two pages carry buttons that act on the project at once (Clear Project Database,
// Relink now); what they do stays done when the sheet is cancelled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/propsheet.h"
#include "ui/categories.h"
#include "ui/proptransfer.h"

class CQuarnDoc;

// What the pages reach of the project: the document and its two commands that the buttons run.
struct CPropSheetContext {
    CQuarnDoc* doc = nullptr;
    std::function<void()> clearDatabase; // the Clear Project Database command (asks its own question)
    std::function<void()> relinkAll;     // the Relink all files command
};

class CSettingsPage : public CPropertyPage
{
public:
    CSettingsPage(uint32_t templateId, CPropValues& values, CPropSheetContext& context);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    // The page's enabling rules from the state of its controls.
    virtual void ApplyEnabling() {}
    // Reads every control into the values, then applies the rules.
    void ReadAndEnable();
    // Whether the check box or radio button is ticked now.
    bool Ticked(uint32_t id) const { return IsDlgButtonChecked(id) != 0; }
    XferValue& Value(uint32_t control) { return m_values.Value(TemplateId(), control); }

    CPropValues& m_values;
    CPropSheetContext& m_context;
};

// File Retrieval: the retrieval mode, the size limit, the category list and four check boxes.
class CPropPage1 : public CSettingsPage
{
public:
    CPropPage1(CPropValues& values, CPropSheetContext& context);
    bool OnInitDialog() override;
    CCategoryEditor& Categories() { return m_editor; }

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;

private:
    CCategoryEditor m_editor;
};

// Exploration.
class CPropPage2 : public CSettingsPage
{
public:
    CPropPage2(CPropValues& values, CPropSheetContext& context);

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;
};

// Exclusions.
class CPropPage3 : public CSettingsPage
{
public:
    CPropPage3(CPropValues& values, CPropSheetContext& context);
};

// Summary: the project's title, counts and last run, autosave, and Clear Project Database.
class CPropPage4 : public CSettingsPage
{
public:
    CPropPage4(CPropValues& values, CPropSheetContext& context);
    bool OnInitDialog() override;

    std::string m_title;   // "Project %s"
    std::string m_counts;  // five numbers, one per line
    std::string m_lastRun; // the last run's date, or that it never ran

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;
};

// Advanced.
class CPropPage5 : public CSettingsPage
{
public:
    CPropPage5(CPropValues& values, CPropSheetContext& context);

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;
};

// Browsing/Mirroring: the linkage options, the replicate warning and Relink now.
class CPropPage6 : public CSettingsPage
{
public:
    CPropPage6(CPropValues& values, CPropSheetContext& context);

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;

private:
    void OnReplicate();
    void OnRelinkNow();
};

// Netiquette: the manners of the run and the agent identity.
class CPropPage7 : public CSettingsPage
{
public:
    CPropPage7(CPropValues& values, CPropSheetContext& context);

protected:
    bool OnCommand(uint32_t id, int code) override;
    void ApplyEnabling() override;
};

// The Summary page's texts for the document: "Project %s" with its title, the counts (pages read,
// files retrieved, bytes received, address records, starting addresses) and the last run.
std::string SummaryTitleText(const CQuarnDoc& doc);
std::string SummaryCountsText(CQuarnDoc& doc);
std::string SummaryLastRunText(const CQuarnDoc& doc);
