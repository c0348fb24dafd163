// CPatternList: splitting texts into items, translating items into patterns, the bounds, word
// mode, the item of stars alone, ownership of the regex objects and copies.
#include "core/base/patternlist.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The pattern sets of starting addresses: content types skipped, anchored, ".*", slashes.
CPatternOptions SetOptions()
{
    CPatternOptions o;
    o.skipContentTypes = true;
    return o;
}

// Lists built at a run's start: printable runs, backslashes kept, split at ";" only.
CPatternOptions TypeOptions()
{
    CPatternOptions o;
    o.lineBreaks = "";
    o.itemBreaks = ";";
    o.runText = "[ -~]*";
    o.slashes = false;
    return o;
}

CPatternOptions AddressOptions()
{
    CPatternOptions o = TypeOptions();
    o.lineBreaks = "\r\n";
    o.itemBreaks = "";
    o.anchor = PATTERN_ANCHOR_START;
    return o;
}

CPatternOptions KeywordOptions(bool words)
{
    CPatternOptions o = TypeOptions();
    o.anchor = PATTERN_ANCHOR_TRIM;
    o.wordMode = words;
    return o;
}

CPatternOptions WordOptions()
{
    CPatternOptions o;
    o.anchor = PATTERN_ANCHOR_NONE;
    o.wordMode = true;
    return o;
}

struct TranslateCase {
    const char* item;
    CPatternOptions options;
    const char* pattern; // null: no entry
};

TEST(PatternListTest, TranslationTable)
{
    const CPatternOptions def;
    CPatternOptions none;
    none.anchor = PATTERN_ANCHOR_NONE;
    const TranslateCase cases[] = {
        {"*.gif", def, "\\.gif$"},
        {"index.*", def, "^index\\."},
        {"a?b*d", def, "^a.b.*d$"},
        {"mime: text/*", def, "^text/"},
        {"MIME:text/*", def, "^text/"},
        {"mime: text/*", SetOptions(), nullptr},
        {"Mime:image/gif", SetOptions(), nullptr},
        {"  a.b \t", def, "^a\\.b$"},
        {"   ", def, nullptr},
        {"mime:   ", def, nullptr},
        {"dir\\file.*", def, "^dir/file\\."},
        {"dir\\file.*", TypeOptions(), "^dir\\file\\."},
        {"*", def, "^"},
        {"**", def, "^"},
        {" * ", SetOptions(), "^"},
        {"mime:*", def, "^"},
        {"*", TypeOptions(), "^"},
        {"*", AddressOptions(), "^"},
        {"*", KeywordOptions(true), "^"},
        {"*", none, "^"},
        {"*.gif", TypeOptions(), "\\.gif$"},
        {"index.*", TypeOptions(), "^index\\."},
        {"*.*", TypeOptions(), "\\."},
        {"*cgi*", AddressOptions(), "^[ -~]*cgi[ -~]*"},
        {"http://a.b/*", AddressOptions(), "^http://a\\.b/[ -~]*"},
        {"car", KeywordOptions(true), "[^a-zA-Z]car[^0-9a-zA-Z]"},
        {"*car*", KeywordOptions(true), "[^a-zA-Z]car[^0-9a-zA-Z]"},
        {"*car*", KeywordOptions(false), "car"},
        {"c?r", KeywordOptions(false), "c.r"},
        {"cat", WordOptions(), "[^a-zA-Z]cat[^0-9a-zA-Z]"},
        {"*x", none, ".*x"},
        {"x*", none, "x.*"},
        {"c++", def, "^c++$"}, // other bytes pass through as they are
    };
    for (const TranslateCase& c : cases) {
        SCOPED_TRACE(std::string("item \"") + c.item + "\"");
        CBuf pattern;
        bool made =
            CPatternList::TranslateItem(c.item, static_cast<int>(std::string(c.item).size()), c.options, pattern);
        ASSERT_EQ(made, c.pattern != nullptr);
        if (made) {
            EXPECT_STREQ(pattern.GetText(), c.pattern);
        }
    }
}

TEST(PatternListTest, SplitsItemsAndLines)
{
    CPatternList list;
    EXPECT_EQ(list.Compile(""), 0);
    EXPECT_EQ(list.Compile(nullptr), 0);
    EXPECT_EQ(list.Compile(" ;\t\r\n ;;"), 0);

    // CR LF, LF, CR, TAB and ";" all separate; blank and empty items give nothing.
    EXPECT_EQ(list.Compile("*.a;*.b\t*.c\r\n*.d\n\n*.e\r  \r;; \t ;*.f"), 6);
    ASSERT_EQ(list.GetCount(), 6);
    const char* names[] = {"x.a", "x.b", "x.c", "x.d", "x.e", "x.f"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.FindName(names[i]), i) << names[i];
    EXPECT_EQ(list.FindName("x.g"), -1);

    // Content types skipped: the plain items of the same line still count.
    EXPECT_EQ(list.Compile("mime:image/*;*.gif\tMIME: text/*", SetOptions()), 1);
    EXPECT_TRUE(list[0].MatchName("a.gif"));
    EXPECT_FALSE(list[0].MatchName("image/gif"));
    // Not skipped: the prefix goes and the content type is matched.
    EXPECT_EQ(list.Compile("mime:image/*;*.gif"), 2);
    EXPECT_EQ(list.FindName("image/png"), 0);

    // Lists split at line breaks only keep ";" inside an item, and the other way round.
    EXPECT_EQ(list.Compile("*a;b*\r\n*c", AddressOptions()), 2);
    EXPECT_EQ(list.Compile("*a;b*\r\n*c", TypeOptions()), 2);
    EXPECT_EQ(list.Compile("x\r\ny;z", TypeOptions()), 2);
}

TEST(PatternListTest, AnchoredNames)
{
    CPatternList list;
    ASSERT_EQ(list.Compile("index.*"), 1);
    EXPECT_TRUE(list[0].MatchName("INDEX.HTM"));
    EXPECT_TRUE(list[0].MatchName("index.html"));
    EXPECT_FALSE(list[0].MatchName("myindex.htm"));
    ASSERT_EQ(list.Compile("*.gif"), 1);
    EXPECT_TRUE(list[0].MatchName("a.GIF"));
    EXPECT_FALSE(list[0].MatchName("a.gifx"));
    EXPECT_FALSE(list[0].MatchName("gif"));
    // A name without a dot is tried with one appended: "*." means "no extension".
    ASSERT_EQ(list.Compile("*."), 1);
    EXPECT_TRUE(list[0].MatchName("README"));
    EXPECT_FALSE(list[0].MatchName("read.me"));
    ASSERT_EQ(list.Compile("a?c"), 1);
    EXPECT_FALSE(list[0].MatchName("abc")); // matched as "abc."
    ASSERT_EQ(list.Compile("a?c.*"), 1);
    EXPECT_TRUE(list[0].MatchName("aXc.txt"));
    EXPECT_FALSE(list[0].MatchName("ac.txt"));
    // Printable runs do not cross control bytes.
    ASSERT_EQ(list.Compile("a*z.*", TypeOptions()), 1);
    EXPECT_TRUE(list[0].MatchName("a-b z.x"));
    EXPECT_FALSE(list[0].MatchName("a\tz.x"));
}

TEST(PatternListTest, WordMode)
{
    struct {
        const char* text;
        bool match;
    } cases[] = {
        {"a cat, a dog", true}, {"(cat)", true}, {" CAT ", true},   {"cats", false},
        {"bobcat", false},      {"cat", false},  {"cat9 x", false}, {" cat", true}, // matched as " cat."
    };
    CPatternList list;
    ASSERT_EQ(list.Compile("cat", WordOptions()), 1);
    CPatternList keywords;
    ASSERT_EQ(keywords.Compile("*cat*", KeywordOptions(true)), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(list[0].MatchName(c.text), c.match);
        EXPECT_EQ(keywords[0].MatchName(c.text), c.match);
    }
    // A keyword list may match with case: the flag of an entry's regex is switched.
    keywords[0].regex->SetIgnoreCase(false);
    EXPECT_FALSE(keywords[0].MatchName(" CAT "));
    EXPECT_TRUE(keywords[0].MatchName(" cat "));
}

// An item of nothing but stars matches every text, in every mode.
TEST(PatternListTest, StarAloneMatchesEverything)
{
    const CPatternOptions modes[] = {CPatternOptions(),    SetOptions(),          TypeOptions(), AddressOptions(),
                                     KeywordOptions(true), KeywordOptions(false), WordOptions()};
    const char* texts[] = {"", "x", "a.b", "README", "\t\x01\xFF", "a very long name with blanks.html"};
    for (const CPatternOptions& mode : modes) {
        for (const char* item : {"*", " * ", "***"}) {
            CPatternList list;
            ASSERT_EQ(list.Compile(item, mode), 1);
            ASSERT_EQ(list[0].regex->GetStatus(), REGEX_OK);
            for (const char* text : texts) {
                EXPECT_TRUE(list[0].MatchName(text)) << "item \"" << item << "\" text \"" << text << "\"";
                EXPECT_GE(list[0].regex->Match(text), 0);
            }
        }
    }
    // Stars among other items do not change the others.
    CPatternList list;
    ASSERT_EQ(list.Compile("*.gif;*"), 2);
    EXPECT_EQ(list.FindName("a.gif"), 0);
    EXPECT_EQ(list.FindName("a.png"), 1);
}

TEST(PatternListTest, BoundsAndAppend)
{
    CPatternOptions o = TypeOptions();
    o.minSize = 1024;
    o.maxSize = 4096;
    CPatternList list(0, 32);
    ASSERT_EQ(list.Compile("*.htm;*.html", o), 2);
    o.minSize = 0;
    o.maxSize = 10 * 1024;
    EXPECT_EQ(list.Append("*.gif", o), 3);
    EXPECT_EQ(list.Append(nullptr, o), 3);
    const struct {
        uint32_t minSize, maxSize;
    } want[] = {{1024, 4096}, {1024, 4096}, {0, 10240}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].minSize, want[i].minSize);
        EXPECT_EQ(list[i].maxSize, want[i].maxSize);
        EXPECT_TRUE(list[i].regex->GetIgnoreCase());
    }
    EXPECT_EQ(list.FindName("A.GIF"), 2);
    EXPECT_EQ(list.FindName("a.HTML"), 1);
    // Compile starts over.
    EXPECT_EQ(list.Compile("*.png"), 1);
    EXPECT_EQ(list[0].minSize, 0u);
}

// Patterns that do not compile still get an entry, which never matches.
TEST(PatternListTest, BadPatternsNeverMatch)
{
    CPatternList list;
    std::string longItem(300, 'a');
    std::string text = "+x;c++;" + longItem + ";*.ok";
    ASSERT_EQ(list.Compile(text.c_str()), 4);
    EXPECT_EQ(list[0].regex->GetStatus(), REGEX_TOO_BIG); // "^+x$": a closure after the anchor
    EXPECT_EQ(list[1].regex->GetStatus(), REGEX_TOO_BIG);
    EXPECT_EQ(list[2].regex->GetStatus(), REGEX_TOO_BIG);
    EXPECT_FALSE(list[0].MatchName("+x"));
    EXPECT_FALSE(list[1].MatchName("c++"));
    EXPECT_FALSE(list[2].MatchName((longItem + ".").c_str()));
    EXPECT_EQ(list.FindName("a.ok"), 3);

    // An entry without a regex answers false.
    CPatternEntry empty{};
    empty.regex = nullptr;
    EXPECT_FALSE(empty.MatchName("x"));
    CPatternEntry made("\\.x$", 0, 0);
    EXPECT_TRUE(made.MatchName("a.X"));
    EXPECT_FALSE(made.MatchName(nullptr));
    delete made.regex;
}

// The list owns its regex objects: recompiling, removing and destroying delete them (the
// address sanitizer's leak check counts them), and copies own regexes of their own.
TEST(PatternListTest, OwnershipAndCopies)
{
    CPatternList list(0, 16);
    ASSERT_EQ(list.Compile("*.a;*.b;*.c"), 3);
    CPatternList copy(list);
    EXPECT_EQ(copy.GetGrowStep(), 16u);
    ASSERT_EQ(copy.GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(copy[i].regex, list[i].regex);

    CPatternList assigned;
    assigned = list;
    const CPatternList& self = assigned;
    assigned = self;
    ASSERT_EQ(assigned.GetCount(), 3);
    EXPECT_EQ(assigned.GetGrowStep(), 16u);

    // A copy made before the recompile keeps working.
    ASSERT_EQ(list.Compile("*.z"), 1);
    EXPECT_EQ(copy.FindName("x.b"), 1);
    EXPECT_EQ(assigned.FindName("x.c"), 2);
    EXPECT_EQ(list.FindName("x.b"), -1);

    // Bad patterns copy with their status.
    list.Compile("a**b");
    CPatternList badCopy = list;
    EXPECT_EQ(badCopy[0].regex->GetStatus(), list[0].regex->GetStatus());

    copy.RemoveAt(1);
    ASSERT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.FindName("x.c"), 1);
    copy.RemoveAt(0, 10);
    EXPECT_EQ(copy.GetCount(), 0);
    copy.RemoveAt(5);

    CPatternList moved(std::move(assigned));
    EXPECT_EQ(moved.GetCount(), 3);
    CPatternList taker;
    taker.Compile("*.q");
    taker.Attach(moved);
    EXPECT_EQ(taker.GetCount(), 3);
    EXPECT_EQ(moved.GetCount(), 0);
    taker = std::move(badCopy);
    EXPECT_EQ(taker.GetCount(), 1);
    taker.Free();
    EXPECT_EQ(taker.GetCount(), 0);
    taker.Clear();

    CPatternList sized(4, 0, 2);
    EXPECT_EQ(sized.GetCount(), 2);
    EXPECT_EQ(sized[0].regex, nullptr);
    EXPECT_FALSE(sized[1].MatchName("x"));
}

TEST(PatternListTest, ManyItems)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "*." + std::to_string(i) + ";";
    CPatternList list;
    ASSERT_EQ(list.Compile(text.c_str()), 1000);
    EXPECT_EQ(list.FindName("x.999"), 999);
    EXPECT_EQ(list.FindName("x.12"), 12);
}

} // namespace
