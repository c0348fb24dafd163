// Loads project files from arbitrary bytes: every input is loaded or rejected, and a loaded
// project can be walked, shown and saved again without reading outside what was loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/archive.h"
#include "project/quarndoc.h"
#include "tests/project/fakedoc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static docfake::FakeHost host;
    static docfake::FakeTree tree;
    static docfake::FakeFileList list;
    static CQuarnDoc doc;
    doc.SetHost(&host);
    doc.SetTree(&tree);
    doc.SetFileList(&list);
    host.runMessages.clear();
    host.infos.clear();
    host.progress.clear();

    std::vector<BYTE> bytes(data, data + size);
    CMemFile file(bytes.data(), bytes.size(), 0);
    bool loaded = false;
    {
        CArchive ar(&file, CArchive::load);
        loaded = doc.Serialize(ar);
    }
    if (!loaded) {
        // Rejected: nothing of the file may stay behind.
        if (doc.m_db.GetRecordCount() != 0 || !doc.GetPathName().IsEmpty())
            __builtin_trap();
        return 0;
    }
    // Walk what was loaded: texts, chains, the selection and the file list glue.
    for (int i = 0; i < doc.m_db.GetRecordCount(); ++i) {
        CAddrRec& rec = *doc.m_db.GetRecord(i);
        rec.GetUrlText();
        rec.GetTypeName();
        rec.IsEnabled();
        rec.GetContentClass(true);
        tree.selected = i;
        tree.open = (i & 1) != 0;
        doc.ShowInFileList(rec);
    }
    if (doc.m_db.GetRecordCount() > 0) {
        tree.selected = 0;
        doc.CollectSelection(true);
    }
    doc.m_settings.GetKeywords();
    doc.m_settings.GetUserAgent();
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    doc.DeleteContents();
    return 0;
}
