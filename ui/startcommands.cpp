/*
 * Turns command ids into calls on the document, and carries a starting address to and from the
 * system clipboard as plain text plus a block of its own format. OnCommand carries out a command
 * and OnUpdateCommand gives its enabled state; both cover the same ids, so a new command needs a
 * case in each. Both return false for an id they do not know, or when there is no document, so the
 * caller can tell that the command was not handled here.
 */
#include "ui/startcommands.h"

#include <string>

#include "platform/gui/clipboard.h"
#include "project/quarndoc.h"
#include "ui/resources.h"

// Put and Get both name the block by this type, so a block stored under another name would not be
// found again.
const char START_ADDRESS_MIME_TYPE[] = "application/x-quarn-start-address";

namespace
{

std::string Bytes(const CBuf& b)
{
    return std::string(b.GetData(), static_cast<size_t>(b.GetLength()));
}

} // namespace

bool CStartClipboard::Put(const CBuf& text, const CBuf& block)
{
    return clipboard::PutTextAndBlock(Bytes(text), START_ADDRESS_MIME_TYPE, Bytes(block));
}

bool CStartClipboard::HasText()
{
    return clipboard::HasText();
}

bool CStartClipboard::Get(CBuf& text, CBuf& block)
{
    std::string t, b;
    if (!clipboard::GetTextAndBlock(t, START_ADDRESS_MIME_TYPE, b))
        return false;
    // The caller's buffers are assigned only after the clipboard was read, so they keep their
    // contents when Get returns false.
    text = CBuf(t.data(), static_cast<int>(t.size()));
    block = CBuf(b.data(), static_cast<int>(b.size()));
    return true;
}

bool CStartCommands::OnCommand(uint32_t id)
{
    if (!m_doc)
        return false;
    switch (id) {
    case ID_NEW_STARTING_ADDRESS:
        m_doc->OnNewStartingAddress();
        return true;
    case ID_STARTING_ADDRESS_PROPERTIES:
        m_doc->OnEditStartingAddress();
        return true;
    case ID_EDIT_COPY:
        m_doc->OnCopyUrl();
        return true;
    case ID_EDIT_PASTE:
        m_doc->OnPasteStartingAddress();
        return true;
    case ID_ENABLE_ALL_STARTING:
        m_doc->OnEnableAllStartingAddresses();
        return true;
    case ID_DISABLE_ALL_STARTING:
        m_doc->OnDisableAllStartingAddresses();
        return true;
    case ID_DISABLE_ADDRESS:
        m_doc->OnDisableAddress();
        return true;
    case ID_ENABLE_ADDRESS:
        m_doc->OnEnableAddress();
        return true;
    case ID_DELETE_ADDRESS:
        m_doc->OnDeleteAddress();
        return true;
    case ID_SHOW_ONLY_NEW:
        m_doc->OnShowOnlyNewFiles();
        return true;
    case ID_CLEAR_DATABASE:
        m_doc->OnClearDatabase();
        return true;
    case ID_RELINK_ALL:
        m_doc->OnRelinkAllFiles();
        return true;
    default:
        return false;
    }
}

bool CStartCommands::OnUpdateCommand(CCmdUI& ui)
{
    if (!m_doc)
        return false;
    switch (ui.m_nID) {
    case ID_NEW_STARTING_ADDRESS:
    case ID_CLEAR_DATABASE:
        // These two are unavailable during a run.
        ui.Enable(!m_doc->IsRunning());
        return true;
    case ID_STARTING_ADDRESS_PROPERTIES:
    case ID_EDIT_COPY:
    case ID_ENABLE_ALL_STARTING:
    case ID_DISABLE_ALL_STARTING:
    case ID_DISABLE_ADDRESS:
    case ID_ENABLE_ADDRESS:
        ui.Enable(true);
        return true;
    case ID_EDIT_PASTE:
        ui.Enable(m_doc->CanPasteStartingAddress());
        return true;
    case ID_DELETE_ADDRESS:
        ui.Enable(m_doc->HasProjectFolder());
        return true;
    case ID_SHOW_ONLY_NEW:
        ui.Enable(true);
        // The check mark is read from the document each time, so it cannot drift from the flag.
        ui.SetCheck(m_doc->m_showOnlyNew ? 1 : 0);
        return true;
    case ID_RELINK_ALL:
        // Relinking needs both: no run under way and a project folder.
        ui.Enable(!m_doc->IsRunning() && m_doc->HasProjectFolder());
        return true;
    default:
        return false;
    }
}
