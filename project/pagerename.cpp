/*
 * Works out each stored file's path under the old and the new value of one naming option and
 * renames the files whose paths differ. Both paths come from copies of the settings, so the
 * document's own option stays as it was until the loop has ended. Completed moves are listed so
 * that a cancel can undo them.
 */
#include "project/pagerename.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/fileops.h"
#include "project/localname.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"

namespace
{

const UINT IDS_RENAMING_FILES = 7071;
const int kPollEvery = 32;

struct Move {
    CBuf from;
    CBuf to;
};

} // namespace

bool RenameForBrowserNames(CQuarnDoc& doc, bool newValue)
{
    const bool oldValue = doc.m_settings.GetFlag(PS_BROWSER_NAMES);
    if (oldValue == newValue)
        return true;

    // Read-only naming under each value: no number is given out and no counter moves.
    CProjectSettings before = doc.m_settings;
    CProjectSettings after = doc.m_settings;
    after.SetFlag(PS_BROWSER_NAMES, newValue);
    CLocalNamer oldNames(before, doc.m_db);
    CLocalNamer newNames(after, doc.m_db);
    // With no project folder nothing can be moved, yet the loop still runs and the option is still
    // set.
    const CString folder = doc.GetProjectFolder();

    const int count = doc.m_db.GetRecordCount();
    std::unique_ptr<CDocProgress> progress;
    if (CDocHost* host = doc.GetHost())
        progress = host->CreateProgress(CString(QuarnString(IDS_RENAMING_FILES)), true, false, 500);
    if (progress) {
        progress->SetRange(0, count);
        progress->SetStep(kPollEvery);
    }

    std::vector<Move> moved;
    int left = count;
    for (int i = 0; i < count; ++i) {
        CAddrRec* rec = doc.m_db.GetRecord(i);
        if (rec && rec->GetLocalFile() != 0 && !folder.IsEmpty()) {
            CBuf from = localname::LocalPath(folder, oldNames.RelativePath(*rec));
            CBuf to = localname::LocalPath(folder, newNames.RelativePath(*rec));
            // Only a successful move is listed, so an undo never touches a file that was skipped
            // here.
            if (!from.IsEmpty() && !to.IsEmpty() && !to.Equals(from.GetText()) &&
                fileops::MoveNoReplace(from.GetText(), to.GetText()))
                moved.push_back({from, to});
        }
        // The decrement stands first so that it happens on every pass. With 70 records the window
        // is polled when left is 64 and 32, that is at i = 6 and 38.
        if (left-- % kPollEvery != 0 || !progress)
            continue;
        if (progress->CheckCancel()) {
            // A later file may have taken a name that an earlier move freed, so the last move has
            // to be undone first.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                fileops::MoveNoReplace(it->to.GetText(), it->from.GetText());
            return false;
        }
        progress->StepIt();
    }
    doc.m_settings.SetFlag(PS_BROWSER_NAMES, newValue);
    return true;
}
