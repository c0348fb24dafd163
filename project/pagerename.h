// Moving stored files when the browser-compatible file-name option (settings +2938) changes: the
// option decides whether pages, GIF and JPEG images get the extension of their type appended, so
// a change gives those files new local names, and links written with the new names would miss
// the old files. The files move first and the option follows, so that links and files never part.
#pragma once

class CQuarnDoc;

// Moves every stored file whose local path under the current option differs from its path under
// newValue, then sets the option to newValue. A file moves only to a free name (an existing one
// is never replaced: that file is skipped), and a file that is not there is skipped; records
// without a local-file number (nothing was ever stored for them) are left out.
//
// A progress window of the document's host (caption 7071, a bar, no percentage, shown after
// 500 ms) runs from 0 to the number of records in steps of 32. A counter starts at that number
// and goes down by one per record; whenever its value before the decrement is a multiple of 32
// the window's Cancel is polled. Cancel moves every file already moved back to its old name, in
// reverse order, and leaves the option as it was: false. True when the option took newValue
// (also when it already had it, which moves nothing).
bool RenameForBrowserNames(CQuarnDoc& doc, bool newValue);
