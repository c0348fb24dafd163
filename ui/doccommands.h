// The project document's commands as the frame routes them: saving, the configuration files, and
// the run's commands. The document itself knows nothing of command ids.
#pragma once

#include "platform/gui/frame.h"

class CMainFrame;
class CQuarnDoc;

class CDocCommands : public CCmdTarget
{
public:
    CDocCommands(CQuarnDoc* doc, CMainFrame* frame) : m_doc(doc), m_frame(frame) {}
    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Save As: asks for a name and saves there.
    bool SaveProjectAs();
    // Project Properties (32771): the sheet over the project's settings, applied on OK.
    void OnProjectProperties();

private:
    CQuarnDoc* m_doc;
    CMainFrame* m_frame;
};
