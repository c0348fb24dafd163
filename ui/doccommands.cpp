/*
 * Turns command ids into calls on the project document and tells the menus which of those commands
 * are enabled or checked. OnCommand and OnUpdateCommand cover the same ids, so a new command needs
 * a case in both. Their result says whether the id was recognised here, not whether the work
 * succeeded. Without a document both decline everything.
 */
#include "ui/doccommands.h"

#include "project/quarndoc.h"
#include "project/runstrings.h"
#include "project/stringtable.h"
#include "ui/mainframe.h"
#include "ui/propsheet.h"
#include "ui/resources.h"

bool CDocCommands::SaveProjectAs()
{
    // A project that has never been saved has no path, so its title is offered as the file name.
    CString path = m_doc->GetPathName().IsEmpty() ? m_doc->GetTitle() : m_doc->GetPathName();
    if (!m_frame ||
        !m_frame->AskFileName(true, "Save As", "Tarnwick Quarn Project (*.kvd)|*.kvd||", PROJECT_FILE_EXT, path))
        return false;
    // The new path is taken over only after the write succeeded; a failed save leaves the document
    // tied to its former file.
    if (!m_doc->OnSaveDocument(path))
        return false;
    m_doc->SetPathName(path);
    m_frame->UpdateTitle();
    return true;
}

bool CDocCommands::OnCommand(uint32_t id)
{
    if (!m_doc)
        return false;
    switch (id) {
    case ID_FILE_SAVE:
        m_doc->SaveProject();
        if (m_frame)
            m_frame->UpdateTitle();
        return true;
    case ID_FILE_SAVE_AS:
        // A cancelled or failed Save As still counts as handled.
        SaveProjectAs();
        return true;
    case ID_SAVE_CONFIGURATION:
        m_doc->OnSaveProjectConfiguration();
        return true;
    case ID_LOAD_CONFIGURATION:
        m_doc->OnLoadProjectConfiguration();
        return true;
    case ID_PROJECT_START:
        m_doc->OnProjectStart();
        return true;
    case ID_PROJECT_PAUSE:
        m_doc->OnProjectPause();
        return true;
    case ID_PROJECT_STOP:
        m_doc->OnProjectStop();
        return true;
    case ID_PROJECT_ABORT:
        m_doc->OnProjectAbort();
        return true;
    case ID_PROJECT_RUN_SEQUENTIALLY:
        m_doc->OnProjectRunSequentially();
        return true;
    case ID_UPDATE_NOW:
        m_doc->OnUpdateNow();
        return true;
    case ID_RETRIEVE_NOW:
        m_doc->OnRetrieveNow();
        return true;
    case ID_ABORT_RETRIEVAL:
        m_doc->OnAbortRetrieval();
        return true;
    case ID_PROJECT_PROPERTIES:
        OnProjectProperties();
        return true;
    default:
        // The thread panes share one range of ids, and the document receives the id itself to tell
        // them apart.
        if (id >= ID_THREAD_FIRST && id <= ID_THREAD_LAST) {
            m_doc->OnThreadPane(id);
            return true;
        }
        return false;
    }
}

void CDocCommands::OnProjectProperties()
{
    CQuarnDoc* doc = m_doc;
    CPropSheetContext context;
    // The callbacks below capture the local pointer by value, so they depend on the document but
    // not on this object.
    context.doc = doc;
    // The page buttons run the document's own commands, as the menu would.
    context.clearDatabase = [doc]() { doc->OnClearDatabase(); };
    context.relinkAll = [doc]() { doc->OnRelinkAllFiles(); };
    RunProjectProperties(context);
}

bool CDocCommands::OnUpdateCommand(CCmdUI& ui)
{
    if (!m_doc)
        return false;
    switch (ui.m_nID) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_SAVE_CONFIGURATION:
    case ID_PROJECT_PROPERTIES:
        ui.Enable(true);
        return true;
    case ID_LOAD_CONFIGURATION:
        // The configuration cannot be replaced while a run is using it.
        ui.Enable(!m_doc->IsRunning());
        return true;
    case ID_PROJECT_START:
    case ID_PROJECT_RUN_SEQUENTIALLY:
    case ID_PROJECT_PAUSE:
    case ID_PROJECT_STOP:
    case ID_PROJECT_ABORT:
        // The document decides both states, so the menu follows the run without a copy of its
        // state here.
        ui.Enable(m_doc->IsCommandEnabled(ui.m_nID));
        ui.SetCheck(m_doc->IsCommandChecked(ui.m_nID) ? 1 : 0);
        return true;
    case ID_UPDATE_NOW:
    case ID_RETRIEVE_NOW:
    case ID_ABORT_RETRIEVAL:
        ui.Enable(true);
        return true;
    default:
        if (ui.m_nID >= ID_THREAD_FIRST && ui.m_nID <= ID_THREAD_LAST) {
            ui.Enable(true);
            return true;
        }
        return false;
    }
}
