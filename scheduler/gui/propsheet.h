// The "Project Schedule" sheet and its pages: "Project" (which project file, enabled or not),
// "Schedule" (when it runs) and "Parameters" (how the main program runs it). The pages exchange
// the sheet's values (CScheduleSheetValues), which the document moves to and from an item.
#pragma once

#include <functional>

#include "platform/gui/propsheet.h"
#include "scheduler/dynstring.h"
#include "scheduler/schedulesheet.h"
#include "scheduler/timevalue.h"

class CPropPage1 : public CPropertyPage
{
public:
    explicit CPropPage1(CScheduleSheetValues& values);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // Has the main program make a new project (New...); false when it could not be started.
    std::function<bool(CDynString& project)> m_newProject;

protected:
    bool OnCommand(uint32_t id, int code) override;

private:
    void OnBrowse();
    void OnNew();
    void ShowEnabledCaption();
    CScheduleSheetValues& m_values;
    std::string m_path;
};

class CPropPage2 : public CPropertyPage
{
public:
    explicit CPropPage2(CScheduleSheetValues& values);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    // The moment the checks of leaving the page compare with (the current time unless set).
    std::function<CTimeValue()> m_now;

protected:
    bool OnCommand(uint32_t id, int code) override;

private:
    // Shows the chosen kind's group and hides the other five.
    void ShowGroups(int kind);
    int CheckedKind() const;
    CScheduleSheetValues& m_values;
};

class CPropPage3 : public CPropertyPage
{
public:
    CPropPage3(CScheduleSheetValues& values, const CStrRef& entryNames);
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    bool OnCommand(uint32_t id, int code) override;

private:
    // Time limit, autoconnect and disconnect are enabled unless the run command is relink.
    void EnableDependent();
    CScheduleSheetValues& m_values;
    CDynString m_entryNames;
};

class CPropSheet : public CPropertySheet
{
public:
    explicit CPropSheet(const CStrRef& entryNames, QWidget* parent = nullptr);

    CScheduleSheetValues m_values;
    CPropPage1 m_page1;
    CPropPage2 m_page2;
    CPropPage3 m_page3;
};
