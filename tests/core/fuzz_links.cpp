// Any bytes as a downloaded class file, as script text and as a PARAM tag. Never crashes, never
// reads past the input; class names never hold a control byte and always end in ".class"; every
// script link points at a quote inside the text.
#include "core/base/buf.h"
#include "core/base/url.h"
#include "core/page/applet.h"
#include "core/page/scriptlinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const int n = static_cast<int>(size);
    // An exact-size copy, so that any read past the input is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);

    // The first byte picks the class's file name, so package paths are reached too.
    static const char* const kNames[] = {"Main.class", "pkg.Main.class", "a.b.C.class", "fphover.class", "x"};
    const char* fileName = kNames[size ? data[0] % 5 : 0];
    CBuf classFile(bytes.get(), n);
    CBufArray names;
    FindClassFileNames(classFile, fileName, names);
    for (const CBuf& name : names) {
        Check(!name.HasControlChar());
        Check(name.EndsWith(".class"));
    }
    // Resolved against an address with the same file name, every name gives at most one link.
    CBuf addressText("http://h.test/applets/");
    addressText.Append(fileName);
    CUrl classAddress(addressText.GetText(), theDefaultUrl, false);
    CGrowArray<CUrl> links;
    FindClassFileLinks(classFile, classAddress, links);
    Check(links.GetCount() <= names.GetCount());

    CUrl base("http://h.test/dir/page.html", theDefaultUrl, false);
    CGrowArray<CScriptLink> found;
    FindScriptLinks(bytes.get(), n, base, found);
    for (const CScriptLink& link : found) {
        Check(link.offset >= 0 && link.offset < n);
        Check(bytes[link.offset] == '\'' || bytes[link.offset] == '"');
        Check(link.kind == SCRIPT_LINK_PAGE || link.kind == SCRIPT_LINK_IMAGE);
    }

    int value = FindParamValue(bytes.get(), n);
    Check(value == -1 || (value >= 5 && value <= n));
    CBuf text(bytes.get(), n);
    int kind = GetParamValueKind(bytes.get(), n, text.GetText());
    Check(kind == 0 || kind == 2 || kind == 15 || kind == 20);
    return 0;
}
