// The Project Properties sheet (command 32771): seven pages over the open project's settings,
// loaded afresh at every opening and stored on OK in the order of ApplyProperties.
#pragma once

#include "ui/proppages.h"
#include "ui/proptransfer.h"

class CPropSheet : public CPropertySheet
{
public:
    // The pages filled from the document's settings, the Summary's texts from the document.
    explicit CPropSheet(CPropSheetContext context, QWidget* parent = nullptr);
    ~CPropSheet() override;

    CPropSheetContext m_context;
    CPropValues m_values;
    // Constructed in this order, added in the order of the tabs: Summary, File Retrieval,
    // Browsing/Mirroring, Exploration, Exclusions, Netiquette, Advanced.
    CPropPage1 m_page1;
    CPropPage2 m_page2;
    CPropPage3 m_page3;
    CPropPage4 m_page4;
    CPropPage5 m_page5;
    CPropPage6 m_page6;
    CPropPage7 m_page7;
};

// The command: the sheet built, run modally and, on OK, applied. True when OK applied every step
// (false for Cancel and for a renaming cancelled part-way).
bool RunProjectProperties(CPropSheetContext context);
