#include "ui/doccommands.h"

#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "ui/mainframe.h"
#include "ui/resources.h"

bool CDocCommands::SaveProjectAs()
{
    CString path = m_doc->GetPathName().IsEmpty() ? m_doc->GetTitle() : m_doc->GetPathName();
    if (!m_frame ||
        !m_frame->AskFileName(true, "Save As", "Tarnwick Quarn Project (*.kvd)|*.kvd||", PROJECT_FILE_EXT, path))
        return false;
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
        SaveProjectAs();
        return true;
    case ID_SAVE_CONFIGURATION:
        m_doc->OnSaveProjectConfiguration();
        return true;
    case ID_LOAD_CONFIGURATION:
        m_doc->OnLoadProjectConfiguration();
        return true;
    default:
        return false;
    }
}

bool CDocCommands::OnUpdateCommand(CCmdUI& ui)
{
    if (!m_doc)
        return false;
    switch (ui.m_nID) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_SAVE_CONFIGURATION:
        ui.Enable(true);
        return true;
    case ID_LOAD_CONFIGURATION:
        ui.Enable(!m_doc->IsRunning());
        return true;
    default:
        return false;
    }
}
