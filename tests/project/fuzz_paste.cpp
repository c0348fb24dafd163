// Pastes arbitrary clipboard content as a new starting address: a text and, when the input is long
// enough, a block in the starting-address format (whole or cut short), as any other program may
// leave them. Whatever is pasted, every starting address afterwards holds its texts' NULs and a
// boundary mode of at most 7 and names a record of the table; the one pasted has no password but
// one the text itself spelt out (a block made by no copy of this process carries none).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "project/quarndoc.h"

namespace
{

struct Clipboard : CDocClipboard {
    CBuf text, block;
    bool Put(const CBuf& t, const CBuf& b) override
    {
        text = t, block = b;
        return true;
    }
    bool HasText() override { return true; }
    bool Get(CBuf& t, CBuf& b) override
    {
        t = text, b = block;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the input: that many bytes of text (at most what there is), the rest
    // the block.
    const size_t textLength = std::min<size_t>(data[0], size - 1);
    static CQuarnDoc doc;
    static Clipboard clipboard;
    doc.SetClipboard(&clipboard);
    clipboard.text = CBuf(data + 1, static_cast<int>(textLength));
    clipboard.block = CBuf(data + 1 + textLength, static_cast<int>(size - 1 - textLength));
    doc.OnPasteStartingAddress();
    CActiveAddrDb active(doc.m_db);
    for (const CStartAddr& s : doc.m_db.StartAddrs()) {
        if (!s.IsTerminated() || s.GetBoundary() > 7 ||
            s.GetAddressIndex() >= static_cast<DWORD>(doc.m_db.GetRecordCount()))
            std::abort();
    }
    if (doc.m_lastStartAddr >= 0) {
        const char* password = doc.m_db.StartAddrs()[doc.m_lastStartAddr].GetPassword();
        const std::string text(reinterpret_cast<const char*>(data + 1), textLength);
        if (*password && text.find(password) == std::string::npos)
            std::abort();
    }
    if (doc.m_db.GetRecordCount() > 1000)
        doc.DeleteContents();
    return 0;
}
