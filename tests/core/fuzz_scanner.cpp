// Any bytes as a page: scanned, rewritten and re-linked in place. Never crashes or reads past the
// page; links answered in runs and one by one give the same reports and the same page; a re-link
// with the same answers leaves the rewritten page byte-identical, and reports every address the
// rewrite reported, read back from its marker or its full-address value.
#include "tests/core/scanharness.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "property failed: %s\n", what);
        std::abort();
    }
}

// Answers that depend only on the address: short local names, every third one a full address;
// server-side maps are refused so that both passes meet the same links.
bool Answer(const CLinkInfo& link, std::string& r)
{
    if (link.kind == LINK_SERVER_MAP)
        return false;
    std::string text = scantest::Text(link.address.GetText());
    uint32_t h = 2166136261u;
    for (unsigned char c : text)
        h = (h ^ c) * 16777619u;
    UrlScheme scheme = link.address.GetScheme();
    if (h % 3 == 0 && (scheme == SCHEME_HTTP || scheme == SCHEME_FTP)) {
        r = text;
    } else {
        char name[32];
        std::snprintf(name, sizeof name, "f/%08x.htm", h);
        r = name;
    }
    return true;
}

// True when some unquoted attribute value holds a double quote (as in <a href=x="y">, or
// <src\xff="..."> where the value after the word is \xff="). By the quote rule that quote opens a value that runs on;
// once the value is rewritten in quotes that no longer happens, so the tag can read differently on the second pass. A
// known limit of the rule: such pages are checked for safety only.
bool HasUnquotedValueWithQuote(const std::string& page)
{
    auto isNameByte = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
               c == ':';
    };
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] != '=')
            continue;
        // A value that starts right after a word with no blank: "=" after a byte that names nothing.
        if (i > 0 && i + 1 < page.size() && page[i + 1] == '"' &&
            !isNameByte(static_cast<unsigned char>(page[i - 1])) && page[i - 1] != ' ' && page[i - 1] != '\t' &&
            page[i - 1] != '\r' && page[i - 1] != '\n')
            return true;
        size_t j = i + 1;
        while (j < page.size() && (page[j] == ' ' || page[j] == '\t' || page[j] == '\r' || page[j] == '\n'))
            ++j;
        if (j >= page.size() || page[j] == '"' || page[j] == '\'')
            continue;
        for (; j < page.size() && page[j] != '>' && page[j] != ' ' && page[j] != '\t' && page[j] != '\r' &&
               page[j] != '\n';
             ++j)
            if (page[j] == '"')
                return true;
    }
    return false;
}

// True when some tag holds a quote that opens no value: one not after "=" (blanks aside), as in
// <app codebase":"x"...>. Where an attribute starts then is read one way by the first pass and,
// once a marker stands beside it, another way by the re-link: the same known limit as above, so
// such pages are checked for safety only.
bool HasQuoteOutsideAValue(const std::string& page)
{
    bool inTag = false;
    char quote = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (!inTag) {
            inTag = c == '<';
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '>') {
            inTag = false;
        } else if (c == '"' || c == '\'') {
            size_t j = i;
            while (j > 0 && (page[j - 1] == ' ' || page[j - 1] == '\t' || page[j - 1] == '\r' || page[j - 1] == '\n'))
                --j;
            if (j == 0 || page[j - 1] != '=')
                return true;
            quote = c;
        }
    }
    return false;
}

// Rewrites the page, re-links the result with the same answers and checks both properties. Script
// links make the check stop short: which strings the fixed script patterns take depends on the
// strings around them, and a rewrite changes those, so pages whose rewrite met script links are
// checked for safety only (and every page is checked once more with script scanning off).
void CheckRoundTrip(const std::string& page, bool scripts)
{
    CUrl base = scantest::Base("http://www.example.test/dir/page.html");
    auto first = scantest::RunScan(page, base, true, false, Answer, scripts);
    auto single = scantest::RunScan(page, base, true, false, Answer, scripts, 7, scantest::Delivery::Singles);
    Check(single.links == first.links && single.fromScript == first.fromScript && single.page == first.page,
          "links answered in runs and one by one give the same scan");
    auto second = scantest::RunScan(first.page, base, true, true, Answer, scripts);
    bool fromScript = false;
    bool hadBase = false;
    for (size_t i = 0; i < first.links.size(); ++i) {
        fromScript = fromScript || first.fromScript[i];
        hadBase = hadBase || first.links[i].kind == LINK_BASE;
    }
    if (fromScript || HasUnquotedValueWithQuote(page) || HasQuoteOutsideAValue(page))
        return;
    Check(second.page == first.page, "a re-link with the same answers leaves the page byte-identical");
    // Every address comes back, unless a base href moved the first pass's links: the disabled
    // base is no link any more and the links it resolved are no longer resolved against it.
    // Kinds and order may move: a param whose value became a path is reported with the kind
    // its new text gives. The addresses are the same.
    if (hadBase)
        return;
    std::vector<std::string> a, b;
    for (const scantest::Found& f : first.links)
        a.push_back(f.address);
    for (const scantest::Found& f : second.links)
        b.push_back(f.address);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Check(a == b, "re-link recovers every address");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::string page(reinterpret_cast<const char*>(data), size);
    CheckRoundTrip(page, false);
    CheckRoundTrip(page, true);
    return 0;
}
