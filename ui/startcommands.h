// The starting-address and selection commands as the main window routes them to the document
// (New Starting Address, Properties, Copy Url, Paste, Enable and Disable, the two for all
// starting addresses, Delete, Show Only New Files, Clear Database, Relink all files), with their
// enabled and checked states; and the clipboard through which Copy Url and Paste go.
#pragma once

#include "platform/gui/frame.h"
#include "project/docviews.h"

class CQuarnDoc;

// The starting-address block's format on the clipboard.
extern const char START_ADDRESS_MIME_TYPE[];

class CStartClipboard : public CDocClipboard
{
public:
    bool Put(const CBuf& text, const CBuf& block) override;
    bool HasText() override;
    bool Get(CBuf& text, CBuf& block) override;
};

class CStartCommands : public CCmdTarget
{
public:
    explicit CStartCommands(CQuarnDoc* doc) : m_doc(doc) {}
    bool OnCommand(uint32_t id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CQuarnDoc* m_doc;
};
