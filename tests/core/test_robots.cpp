/*
 * Checks the robots.txt parser by comparing its whole output, as text, with an expected list of
 * disallowed path prefixes. The tests go through one helper, which copies the input into a buffer,
 * has it parsed in place and reads the result back from that same buffer. The list holds one
 * prefix per line, each closed by \n, in file order. A table covers single rules, and two further
 * tests vary the line ends and the size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/buf.h"
#include "core/net/robots.h"

namespace
{

std::string Parsed(const std::string& file)
{
    CBuf body(file.data(), static_cast<int>(file.size()));
    ParseRobotsTxt(body);
    // The terminator is required only when something is left. As an EXPECT it does not stop the
    // helper, so the list is still compared.
    if (!body.IsEmpty()) {
        EXPECT_TRUE(body.IsTerminated());
    }
    // The explicit length keeps a stray NUL in the result visible to the comparison; "" stands in
    // if the buffer has no data pointer.
    return std::string(body.GetData() ? body.GetData() : "", static_cast<size_t>(body.GetLength()));
}

struct RobotsCase {
    const char* what;
    std::string file;
    std::string prefixes;
};

TEST(RobotsTest, DisallowedPrefixesOfTheRecordsThatApply)
{
    // An empty Disallow value still yields an empty line, so two of them give "\n\n". The
    // control-byte literal is split after \x01 because the following "ab" would otherwise be read
    // as more hex digits. The NUL row passes its length, 13 + 1 + 12 + 1 = 27, since construction
    // from a plain C string would stop at the first NUL.
    const std::vector<RobotsCase> cases = {
        {"star record only",
         "User-agent: *\nDisallow: /cgi-bin/\nDisallow: /tmp/\n\nUser-agent: otherbot\nDisallow: /\n",
         "/cgi-bin/\n/tmp/\n"},
        {"other robot first", "User-agent: otherbot\nDisallow: /\n\nUser-agent: *\nDisallow: /x/\n", "/x/\n"},
        {"product word in capitals", "User-agent: TARNWICK-Quarn/1.0\nDisallow: /mine/\n", "/mine/\n"},
        {"star inside a line", "user-agent: any*\nDISALLOW: /a\n", "/a\n"},
        {"user agent with a blank", "User Agent: *\nDisallow: /b\n", "/b\n"},
        {"comment cut, blanks trimmed", "User-agent: *\nDisallow:   /private   # keep out\n", "/private\n"},
        {"no blank after the colon", "User-agent: *\nDisallow:/x\n", "/x\n"},
        {"empty value", "User-agent: *\nDisallow:\nDisallow: # nothing\n", "\n\n"},
        {"allow and unknown lines ignored", "User-agent: *\nAllow: /a\nCrawl-delay: 5\nSitemap: /s\nDisallow: /d\n",
         "/d\n"},
        {"no user agent yet", "Disallow: /early\nUser-agent: *\nDisallow: /late\n", "/late\n"},
        {"the last user-agent line governs", "User-agent: *\nUser-agent: otherbot\nDisallow: /z\n", ""},
        {"tab and control bytes dropped",
         "User-agent: *\nDisallow:\t/t\x01"
         "ab\x7f\t\n",
         "/tab\n"},
        {"high bytes kept", "User-agent: *\nDisallow: /caf\xc3\xa9/\n", "/caf\xc3\xa9/\n"},
        {"leading blank is not a directive", "User-agent: *\n Disallow: /indented\n", ""},
        {"empty file", "", ""},
        {"no final line end", "User-agent: *\nDisallow: /end", "/end\n"},
        {"NUL splits lines", std::string("User-agent: *\0Disallow: /n\0", 27), "/n\n"},
    };
    for (const RobotsCase& c : cases)
        EXPECT_EQ(Parsed(c.file), c.prefixes) << c.what;
}

TEST(RobotsTest, LineEndsOfEveryKindGiveTheSameList)
{
    const char* lines[] = {"# robots",
                           "User-agent: otherbot",
                           "Disallow: /",
                           "",
                           "User-agent: *",
                           "Disallow: /cgi-bin/",
                           "Disallow: /tmp/ # temp",
                           "Disallow:"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string file;
        for (const char* line : lines)
            file += std::string(line) + end;
        // The last \n comes from the empty Disallow. For a one-character line end, end[1] is the
        // string's terminator, so a lone \r is reported as "13 0".
        EXPECT_EQ(Parsed(file), "/cgi-bin/\n/tmp/\n\n")
            << "line end " << static_cast<int>(end[0]) << " " << static_cast<int>(end[1]);
    }
}

TEST(RobotsTest, LargeFileKeepsEveryPrefixInOrder)
{
    std::string file = "User-agent: *\r\n";
    std::string expected;
    // Numbered prefixes, /d0/ to /d4999/, make a lost, repeated or swapped entry show up in the
    // comparison.
    for (int i = 0; i < 5000; ++i) {
        file += "Disallow: /d" + std::to_string(i) + "/\r\n";
        expected += "/d" + std::to_string(i) + "/\n";
    }
    EXPECT_EQ(Parsed(file), expected);
}

} // namespace
