/*
 * Builds the Project Properties sheet around one set of values that its seven pages share, and
 * hands that set to ApplyProperties when the dialog ends with OK. The constructor loads the
 * document's settings into the set before it adds the pages, so they start from the stored state.
 * Any other ending applies nothing here.
 */
#include "ui/propsheet.h"

#include "platform/gui/resource.h"
#include "project/quarndoc.h"
#include "ui/propids.h"

CPropSheet::CPropSheet(CPropSheetContext context, QWidget* parent)
    : CPropertySheet(LoadResString(IDS_PROJECT_PROPERTIES), parent), m_context(std::move(context)),
      m_page1(m_values, m_context), m_page2(m_values, m_context), m_page3(m_values, m_context),
      m_page4(m_values, m_context), m_page5(m_values, m_context), m_page6(m_values, m_context),
      m_page7(m_values, m_context)
{
    if (CQuarnDoc* doc = m_context.doc) {
        m_values.Load(doc->m_settings);
        m_page4.m_title = SummaryTitleText(*doc);
        m_page4.m_counts = SummaryCountsText(*doc);
        m_page4.m_lastRun = SummaryLastRunText(*doc);
    }
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(&m_page4), static_cast<CPropertyPage*>(&m_page1),
                                static_cast<CPropertyPage*>(&m_page6), static_cast<CPropertyPage*>(&m_page2),
                                static_cast<CPropertyPage*>(&m_page3), static_cast<CPropertyPage*>(&m_page7),
                                static_cast<CPropertyPage*>(&m_page5)})
        AddPage(page);
}

CPropSheet::~CPropSheet() = default;

bool RunProjectProperties(CPropSheetContext context)
{
    if (!context.doc)
        return false;
    // The context is moved into the sheet, so from here on the document is reached through
    // sheet.m_context.
    CPropSheet sheet(std::move(context));
    if (sheet.DoModal() != IDOK)
        return false;
    return ApplyProperties(*sheet.m_context.doc, sheet.m_values);
}
