// ctest-label: thread
// CRegex: compile status, matching rules and quirks, the size budget, hostile patterns, and a
// comparison with a plain backtracking matcher written straight from the matching rules.
#include "core/base/regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A NUL-terminated copy in a block of exactly its size, so the address sanitizer sees any read
// past the terminator.
class ExactText
{
public:
    explicit ExactText(const std::string& s) : m_block(new char[s.size() + 1])
    {
        std::memcpy(m_block, s.data(), s.size());
        m_block[s.size()] = 0;
    }
    ~ExactText() { delete[] m_block; }
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;
    const char* Get() const { return m_block; }

private:
    char* m_block;
};

struct Result {
    int offset;
    int length;
};

Result MatchOn(const CRegex& re, const std::string& text, int start)
{
    ExactText t(text);
    Result r;
    r.length = 12345;
    r.offset = re.MatchEx(t.Get(), &r.length, start);
    return r;
}

struct MatchCase {
    const char* pattern;
    bool ignoreCase;
    std::string text;
    int start;
    int offset;
    int length;
    int status;
};

const bool IC = true;
const bool CS = false;

// Pattern, flags, text, start -> offset, length, status.
const MatchCase kMatchCases[] = {
    // Closures: greedy with backtracking for * and +; ? never gives back.
    {"ab*d", CS, "ad", 0, 0, 2, 0},
    {"ab*d", CS, "abd", 0, 0, 3, 0},
    {"ab*d", CS, "xabbbd", 0, 1, 5, 0},
    {"ab+d", CS, "ad", 0, -1, 0, 0},
    {"ab+d", CS, "abbd", 0, 0, 4, 0},
    {"a?ab", CS, "ab", 0, -1, 0, 0},
    {"a?ab", CS, "aab", 0, 0, 3, 0},
    {"a*ab", CS, "aab", 0, 0, 3, 0},
    {"a*ab", CS, "ab", 0, 0, 2, 0},
    {"ab?", CS, "a", 0, 0, 1, 0},
    {"ab?", CS, "abb", 0, 0, 2, 0},
    {".*b", CS, "abab", 0, 0, 4, 0},
    {"a.*", CS, "xa\nb", 0, 1, 1, 0},
    {"b+", CS, "aabbbc", 0, 2, 3, 0},
    {"a*", CS, "b", 0, 0, 0, 0},
    {"x*y", CS, "aaay", 0, 3, 1, 0},
    // Classes: ranges, negation, members after a range that ends in ].
    {"[^\"]+", CS, "ab\"c", 0, 0, 2, 0},
    {"[a-]x]", CS, "x", 0, 0, 1, 0},
    {"[a-]x]", CS, "_", 0, 0, 1, 0},
    {"[a-]x]", CS, "]", 0, -1, 0, 0},
    {"[a-]x]", CS, "-", 0, -1, 0, 0},
    {"[-a]", CS, "-", 0, 0, 1, 0},
    {"[^-a]", CS, "-a!", 0, 2, 1, 0},
    {"[z-a]", CS, "a", 0, -1, 0, 0}, // a reversed range lacks its lower end
    {"[z-a]", CS, "b", 0, 0, 1, 0},
    {"[z-a]", CS, "z", 0, 0, 1, 0},
    {"[a-c]+", CS, "xxabcd", 0, 2, 3, 0},
    {"[]", CS, "]", 0, -1, 0, 0},
    {"[^]", CS, "\n", 0, 0, 1, 0},
    {"[\\t]", CS, "a\tb", 0, 1, 1, 0},
    {"[\\]]", CS, "a]", 0, 1, 1, 0},
    {"[^a]", CS, "aA", 0, 1, 1, 0},
    {"[A-Z]", IC, "x", 0, 0, 1, 0},
    {"[A-Z]", CS, "x", 0, -1, 0, 0},
    // Anchors: ^ holds at the start offset; $ at a newline or the end; elsewhere they are literals.
    {"^b", CS, "abc", 1, 1, 1, 0},
    {"^b", CS, "abc", 0, -1, 0, 0},
    {"^", CS, "abc", 2, 2, 0, 0},
    {"$", CS, "abc", 0, -1, 0, 0},
    {"$", CS, "ab\ncd", 0, 2, 0, 0},
    {"d$", CS, "abd", 0, 2, 1, 0},
    {"d$", CS, "abdx", 0, -1, 0, 0},
    {"b$", CS, "ab\nb", 0, 1, 1, 0},
    {"^^a", CS, "^a", 0, 0, 2, 0},
    {"a^", CS, "a^", 0, 0, 2, 0},
    {"a$b", CS, "a$b", 0, 0, 3, 0},
    {"a$*", CS, "a$$", 0, 0, 3, 0},
    {"a$\nzzz", CS, "xa", 0, 1, 1, 0}, // the pattern ends at its newline; $ before it is an anchor
    {"ab\ncd", CS, "abx", 0, 0, 2, 0},
    // Empty texts: only ^, $ and ^$ match them.
    {"$", CS, "", 0, 0, 0, 0},
    {"^", CS, "", 0, 0, 0, 0},
    {"^$", CS, "", 0, 0, 0, 0},
    {"a*", CS, "", 0, -1, 0, 0},
    {"$", CS, "abc", 3, 3, 0, 0},
    {"a*", CS, "abc", 3, -1, 0, 0},
    // Any byte but a newline; never the terminator.
    {".", CS, "\n", 0, -1, 0, 0},
    {"a.", CS, "a", 0, -1, 0, 0},
    {"a.", CS, "a\nab", 0, 2, 2, 0},
    // Literals and letter case.
    {"ABC", IC, "xabc", 0, 1, 3, 0},
    {"ABC", CS, "xabc", 0, -1, 0, 0},
    {"\xC4", IC, "\xE4", 0, -1, 0, 0}, // only ASCII letters fold
    {"a", CS, "aXa", 1, 2, 1, 0},
    // Escapes.
    {"\\b\\e\\f\\n\\r\\s\\t", CS, "\b\x1b\f\n\r \t", 0, 0, 7, 0},
    {"\\B\\E\\F\\N\\R\\S\\T", CS, "\b\x1b\f\n\r \t", 0, 0, 7, 0},
    {"\\^A\\^a\\^[", CS, "\x01\x01\x1b", 0, 0, 3, 0},
    {"\\x41\\x4a", CS, "AJ", 0, 0, 2, 0},
    {"\\x414", CS, "\x14", 0, 0, 1, 0}, // three digits at most, low 8 bits kept
    {"\\x41g", CS, "Ag", 0, 0, 2, 0},
    {"\\101\\0610", CS, "A10", 0, 0, 3, 0},
    {"\\.", CS, "ab.c", 0, 2, 1, 0},
    {"\\.", CS, "abc", 0, -1, 0, 0},
    {"\\\\", CS, "a\\b", 0, 1, 1, 0},
    {"\\*a", CS, "b*a", 0, 1, 2, 0},
    {"\\X41", CS, "X41", 0, 0, 3, 0}, // only a lower-case x starts a hex escape
    // Start offsets.
    {"a", CS, "abc", 4, -1, 0, 0},
    {"a", CS, "abc", -1, -1, 0, 0},
    // Compile failures never match.
    {"*a", CS, "*a", 0, -1, 0, 1},
    {"+a", CS, "a", 0, -1, 0, 1},
    {"?a", CS, "a", 0, -1, 0, 1},
    {"\na", CS, "a", 0, -1, 0, 1},
    {"", CS, "a", 0, -1, 0, 1},
    {"a**", CS, "aa", 0, -1, 0, 3},
    {"a+?", CS, "aa", 0, -1, 0, 3},
    {"^*a", CS, "a", 0, -1, 0, 3},
    {"ab$", CS, "ab", 0, 0, 2, 0},
};

TEST(RegexTest, MatchTable)
{
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\" start " +
                     std::to_string(c.start));
        CRegex re(c.pattern, c.ignoreCase);
        EXPECT_EQ(re.GetStatus(), c.status);
        Result r = MatchOn(re, c.text, c.start);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(re.Match(c.text.c_str(), c.start), c.offset);
    }
}

TEST(RegexTest, NullTextsAndPatterns)
{
    CRegex re("a");
    int length = 7;
    EXPECT_EQ(re.MatchEx(nullptr, &length, 0), -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(re.Match(nullptr), -1);
    EXPECT_EQ(re.MatchEx("a", nullptr, 0), 0);

    CRegex none(nullptr);
    EXPECT_EQ(none.GetStatus(), REGEX_EMPTY);
    EXPECT_EQ(none.Match("a"), -1);
    CRegex fresh;
    EXPECT_EQ(fresh.GetStatus(), REGEX_EMPTY);
    EXPECT_EQ(fresh.Match(""), -1);
}

// A pattern byte equal to an internal item code is a literal byte and nothing more.
TEST(RegexTest, CodeBytesAreLiterals)
{
    const unsigned char codes[] = {0xDE, 0xA4, 0xAE, 0xDB, 0xAA, 0xAB, 0xBF};
    for (unsigned char code : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        std::string pattern = std::string("a") + static_cast<char>(code) + "b";
        CRegex re(pattern.c_str());
        ASSERT_EQ(re.GetStatus(), REGEX_OK);
        EXPECT_EQ(MatchOn(re, std::string("xa") + static_cast<char>(code) + "b", 0).offset, 1);
        EXPECT_EQ(MatchOn(re, "ab", 0).offset, -1);   // not a closure or an anchor
        EXPECT_EQ(MatchOn(re, "axb", 0).offset, -1);  // not any character
        EXPECT_EQ(MatchOn(re, "aaab", 0).offset, -1); // not a repetition of a
        // As the first byte, too (where an anchor code would have changed the meaning).
        std::string lead(1, static_cast<char>(code));
        CRegex first(lead.c_str());
        EXPECT_EQ(MatchOn(first, "x" + lead, 0).offset, 1);
        EXPECT_EQ(MatchOn(first, "xy", 0).offset, -1);
        // Inside a class it is a member like any other byte.
        std::string cls = "[" + lead + "]";
        CRegex member(cls.c_str());
        EXPECT_EQ(MatchOn(member, "ab" + lead, 0).offset, 2);
        EXPECT_EQ(MatchOn(member, "ab", 0).offset, -1);
    }
    // An escaped NUL is a literal that no NUL-terminated text can hold: it does not end the
    // program early.
    CRegex nul("ab\\x00c");
    EXPECT_EQ(nul.GetStatus(), REGEX_OK);
    EXPECT_EQ(nul.Match("abc"), -1);
    EXPECT_EQ(nul.Match("ab"), -1);
}

// Classes hold all 256 byte values: a high byte is not the same member as the byte 0x80 below.
TEST(RegexTest, ClassesCoverAllBytes)
{
    CRegex high("[\xE1]");
    EXPECT_EQ(high.Match("a"), -1);
    EXPECT_EQ(high.Match("x\xE1"), 1);
    CRegex low("[a]");
    EXPECT_EQ(low.Match("\xE1"), -1);
    CRegex range("[\x80-\xFF]+");
    int length = 0;
    EXPECT_EQ(range.MatchEx("@A\xC0\xFF\x80z", &length, 0), 2);
    EXPECT_EQ(length, 3);
    CRegex notHigh("[^\x80-\xFF]");
    EXPECT_EQ(notHigh.Match("\xC1\xC2!"), 2);
    CRegex hexRange("[\\x80\\xff]");
    EXPECT_EQ(hexRange.Match("\x7f\x00", 0), -1);
    EXPECT_EQ(hexRange.Match("\x7f\xff"), 1);
}

// With ignore case the case is folded into the set before it is negated.
TEST(RegexTest, IgnoreCaseFoldsBeforeNegation)
{
    struct {
        const char* pattern;
        const char* text;
        int offset;
    } cases[] = {
        {"[^a]", "a", -1},     {"[^a]", "A", -1},       {"[^a]", "Ab", 1}, {"[^A]", "a", -1},
        {"[^a-z]+", "Qz!", 2}, {"[^0-9a-z]", "Z9", -1}, {"[a]", "A", 0},   {"[B-D]", "c", 0},
        {"[^x-z]", "XYz@", 3}, {"[^\xE4]", "\xC4", 0}, // folding is ASCII only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        CRegex re(c.pattern, true);
        EXPECT_EQ(re.Match(c.text), c.offset);
    }
    // The flag may change after compiling; both forms of the set are kept.
    CRegex re("[^a]", true);
    EXPECT_EQ(re.Match("A"), -1);
    re.SetIgnoreCase(false);
    EXPECT_EQ(re.Match("A"), 0);
    EXPECT_EQ(re.Match("a"), -1);
    re.SetIgnoreCase(true);
    EXPECT_EQ(re.Match("aA"), -1);
}

// The budget: 255 bytes of program, 1 per item and closure, 17 per class.
TEST(RegexTest, ProgramBudget)
{
    struct {
        std::string pattern;
        int status;
    } cases[] = {
        {std::string(255, 'a'), REGEX_OK},
        {std::string(256, 'a'), REGEX_TOO_BIG},
        {std::string(300, 'a'), REGEX_TOO_BIG},
        {std::string(254, 'a') + "*", REGEX_OK},
        {std::string(255, 'a') + "*", REGEX_TOO_BIG},
        {std::string(254, 'a') + "$", REGEX_OK},
        {std::string(255, 'a') + "$", REGEX_TOO_BIG},
        {std::string(238, 'a') + "[b]", REGEX_OK},
        {std::string(239, 'a') + "[b]", REGEX_TOO_BIG},
        {std::string(238, 'a') + "[b]x", REGEX_TOO_BIG},
        {"^" + std::string(253, 'a') + "$", REGEX_OK},
        {std::string(255, 'a') + "\n" + std::string(100, 'b'), REGEX_OK}, // only the first line counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.size());
        CRegex re(c.pattern.c_str());
        EXPECT_EQ(re.GetStatus(), c.status);
    }
    std::string fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen += "[ab]";
    CRegex classes(fifteen.c_str());
    EXPECT_EQ(classes.GetStatus(), REGEX_OK);
    EXPECT_EQ(MatchOn(classes, "xx" + std::string(15, 'b'), 0).offset, 2);
    EXPECT_EQ(CRegex((fifteen + "a").c_str()).GetStatus(), REGEX_TOO_BIG);
    EXPECT_EQ(CRegex((fifteen + "[a]").c_str()).GetStatus(), REGEX_TOO_BIG);

    // The longest program still matches, and a pattern over the budget never does.
    CRegex longest(std::string(255, 'a').c_str());
    EXPECT_EQ(MatchOn(longest, "b" + std::string(255, 'a'), 0).offset, 1);
    EXPECT_EQ(MatchOn(longest, std::string(254, 'a'), 0).offset, -1);
    CRegex tooLong(std::string(300, 'a').c_str());
    EXPECT_EQ(MatchOn(tooLong, std::string(300, 'a'), 0).offset, -1);
}

// Hostile patterns: nothing is read past the pattern's NUL, and the status says what happened.
TEST(RegexTest, HostilePatternEnds)
{
    struct {
        std::string pattern;
        int status;
        std::string text;
        int offset;
        int length;
    } cases[] = {
        {"a\\", REGEX_OK, "xa\\", 1, 2},                                  // a trailing backslash is a backslash
        {"\\", REGEX_OK, "\\", 0, 1},     {"[abc", REGEX_OK, "xc", 1, 1}, // an unclosed class ends with the pattern
        {"[^abc", REGEX_OK, "ab!", 2, 1}, {"[", REGEX_OK, "a", -1, 0},      {"[^", REGEX_OK, "a", 0, 1},
        {"[a-", REGEX_OK, "-", 0, 1}, // a '-' at the very end is a member
        {"[a-", REGEX_OK, "b", -1, 0},    {"[a\\", REGEX_OK, "\\", 0, 1},   {"\\^", REGEX_OK, "x^", 1, 1},
        {"a\\x", REGEX_OK, "a", -1, 0}, // \x without digits is a NUL byte
        {"\\1", REGEX_OK, "\x01", 0, 1},  {"[\\x", REGEX_OK, "a", -1, 0},   {"[\\^", REGEX_OK, "^", 0, 1},
        {"a]", REGEX_OK, "a]", 0, 2},     {"a\\\n", REGEX_OK, "a\n", 0, 2}, // an escaped newline is a byte, the raw one
                                                                            // ends the pattern
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("pattern \"" + c.pattern + "\"");
        ExactText pattern(c.pattern);
        CRegex re(pattern.Get());
        EXPECT_EQ(re.GetStatus(), c.status);
        Result r = MatchOn(re, c.text, 0);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.length, c.length);
    }
}

TEST(RegexTest, CopiesAndRecompiles)
{
    CRegex re("b+", true);
    CRegex copy(re);
    EXPECT_EQ(copy.GetStatus(), REGEX_OK);
    EXPECT_TRUE(copy.GetIgnoreCase());
    re.Compile("z");
    EXPECT_EQ(re.Match("abz"), 2);
    int length = 0;
    EXPECT_EQ(copy.MatchEx("aBbz", &length, 0), 1);
    EXPECT_EQ(length, 2);

    CRegex assigned;
    assigned = copy;
    EXPECT_EQ(assigned.Match("xB"), 1);
    assigned = CRegex("**");
    EXPECT_EQ(assigned.GetStatus(), REGEX_EMPTY);
    EXPECT_EQ(assigned.Match("**"), -1);
    const CRegex& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetStatus(), REGEX_EMPTY);

    // A failing compile leaves the object never matching; a later good one works again.
    EXPECT_EQ(re.Compile("a**"), REGEX_TOO_BIG);
    EXPECT_EQ(re.Match("aaa"), -1);
    EXPECT_EQ(re.Compile("a"), REGEX_OK);
    EXPECT_EQ(re.Match("ba"), 1);
}

// Matching keeps its state on the stack: one object serves several threads at once.
TEST(RegexTest, SharedBetweenThreads)
{
    const CRegex re("[^\"]+\"x", true);
    std::string text(2000, 'a');
    text += "\"X";
    std::vector<int> results(4, -2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            int last = 0;
            for (int i = 0; i < 50; ++i)
                last = re.Match(text.c_str(), t);
            results[t] = last;
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(results[t], t);
}

// Patterns that make a backtracking matcher take exponential time finish at once here.
TEST(RegexTest, NoRunawayBacktracking)
{
    std::string pattern;
    for (int i = 0; i < 60; ++i)
        pattern += "a*";
    pattern += "b";
    CRegex re(pattern.c_str());
    ASSERT_EQ(re.GetStatus(), REGEX_OK);
    std::string text(20000, 'a');
    EXPECT_EQ(re.Match(text.c_str()), -1);
    text += "b";
    int length = 0;
    EXPECT_EQ(re.MatchEx(text.c_str(), &length, 0), 0);
    EXPECT_EQ(length, 20001);
}

// ---- A backtracking matcher straight from the matching rules, for comparison ----

enum RefKind { REF_BOL, REF_EOL, REF_ANY, REF_SET };
enum RefClosure { REF_ONCE, REF_STAR, REF_PLUS, REF_QUEST };

struct RefItem {
    RefKind kind;
    RefClosure closure;
    bool set[256];
};

bool RefOne(const RefItem& item, const unsigned char* s, int pos)
{
    unsigned char b = s[pos];
    if (b == 0)
        return false;
    return item.kind == REF_ANY ? b != '\n' : item.set[b];
}

// Returns the exclusive end of a match of items[i..] at pos, or -1.
int RefMatchHere(const std::vector<RefItem>& items, size_t i, const unsigned char* s, int pos)
{
    if (i == items.size())
        return pos;
    const RefItem& item = items[i];
    if (item.kind == REF_BOL)
        return pos == 0 ? RefMatchHere(items, i + 1, s, pos) : -1;
    if (item.kind == REF_EOL)
        return (s[pos] == '\n' || s[pos] == 0) ? RefMatchHere(items, i + 1, s, pos) : -1;
    switch (item.closure) {
    case REF_STAR:
    case REF_PLUS: {
        int p = pos;
        if (item.closure == REF_PLUS) {
            if (!RefOne(item, s, p))
                return -1;
            ++p;
        }
        int low = p;
        while (RefOne(item, s, p))
            ++p;
        for (int q = p; q >= low; --q) {
            int r = RefMatchHere(items, i + 1, s, q);
            if (r >= 0)
                return r;
        }
        return -1;
    }
    case REF_QUEST:
        return RefMatchHere(items, i + 1, s, RefOne(item, s, pos) ? pos + 1 : pos);
    default:
        return RefOne(item, s, pos) ? RefMatchHere(items, i + 1, s, pos + 1) : -1;
    }
}

Result RefSearch(const std::vector<RefItem>& items, const std::string& text, int start)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str()) + start;
    if (*s == 0) {
        bool ok = (items.size() == 1 && items[0].kind <= REF_EOL) ||
                  (items.size() == 2 && items[0].kind == REF_BOL && items[1].kind == REF_EOL);
        return ok ? Result{start, 0} : Result{-1, 0};
    }
    for (int p = 0; s[p]; ++p) {
        int end = RefMatchHere(items, 0, s, p);
        if (end >= 0)
            return Result{start + p, end - p};
    }
    return Result{-1, 0};
}

// Builds a random pattern of the small alphabet together with its items.
std::string RandomPattern(std::mt19937& rng, bool ignoreCase, std::vector<RefItem>& items)
{
    std::string pattern;
    items.clear();
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    if (pick(4) == 0) {
        pattern += "^";
        items.push_back(RefItem{REF_BOL, REF_ONCE, {}});
    }
    int atoms = 1 + pick(6);
    for (int a = 0; a < atoms; ++a) {
        RefItem item{REF_SET, REF_ONCE, {}};
        switch (pick(6)) {
        case 0:
            pattern += "a";
            item.set[int('a')] = true;
            item.set[int('A')] = ignoreCase;
            break;
        case 1:
            pattern += "b";
            item.set[int('b')] = true;
            item.set[int('B')] = ignoreCase;
            break;
        case 2:
            pattern += ".";
            item.kind = REF_ANY;
            break;
        case 3:
            pattern += "[ab]";
            item.set[int('a')] = item.set[int('b')] = true;
            item.set[int('A')] = item.set[int('B')] = ignoreCase;
            break;
        case 4:
            pattern += "[^a]";
            for (int c = 0; c < 256; ++c)
                item.set[c] = c != 'a' && !(ignoreCase && c == 'A');
            break;
        default:
            pattern += "A";
            item.set[int('A')] = true;
            item.set[int('a')] = ignoreCase;
            break;
        }
        switch (pick(5)) {
        case 0:
            pattern += "*";
            item.closure = REF_STAR;
            break;
        case 1:
            pattern += "+";
            item.closure = REF_PLUS;
            break;
        case 2:
            pattern += "?";
            item.closure = REF_QUEST;
            break;
        default:
            break;
        }
        items.push_back(item);
    }
    if (pick(4) == 0) {
        pattern += "$";
        items.push_back(RefItem{REF_EOL, REF_ONCE, {}});
    }
    return pattern;
}

TEST(RegexTest, AgreesWithBacktracking)
{
    std::mt19937 rng(20261218);
    const char alphabet[] = {'a', 'b', 'A', '\n', 'c'};
    std::vector<RefItem> items;
    for (int round = 0; round < 20000; ++round) {
        bool ignoreCase = (round & 1) != 0;
        std::string pattern = RandomPattern(rng, ignoreCase, items);
        std::string text;
        int length = static_cast<int>(rng() % 11);
        for (int i = 0; i < length; ++i)
            text += alphabet[rng() % sizeof alphabet];
        int start = static_cast<int>(rng() % (length + 1));
        CRegex re(pattern.c_str(), ignoreCase);
        ASSERT_EQ(re.GetStatus(), REGEX_OK) << pattern;
        Result want = RefSearch(items, text, start);
        Result got = MatchOn(re, text, start);
        ASSERT_EQ(got.offset, want.offset) << "pattern \"" << pattern << "\" text \"" << text << "\" start " << start;
        ASSERT_EQ(got.length, want.length) << "pattern \"" << pattern << "\" text \"" << text << "\" start " << start;
    }
}

// Random bytes as patterns and texts, in blocks of exactly their size: any read past a pattern
// or a text shows under the address sanitizer.
TEST(RegexTest, RandomBytesStayInBounds)
{
    std::mt19937 rng(7);
    const char special[] = {'[', ']', '^', '$', '-', '\\', '*', '+', '?', '.', 'x', '0', 'a', '\n', '\xAA', '\xDB'};
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, text;
        int pl = 1 + static_cast<int>(rng() % 12), tl = static_cast<int>(rng() % 12);
        for (int i = 0; i < pl; ++i) {
            char c = rng() % 3 ? special[rng() % sizeof special] : static_cast<char>(1 + rng() % 255);
            pattern += c;
        }
        for (int i = 0; i < tl; ++i)
            text += static_cast<char>(1 + rng() % 255);
        ExactText p(pattern);
        CRegex re(p.Get(), (round & 1) != 0);
        int start = static_cast<int>(rng() % (tl + 2));
        Result r = MatchOn(re, text, start);
        if (r.offset >= 0) {
            EXPECT_GE(r.offset, start);
            EXPECT_LE(r.offset + r.length, tl);
        } else {
            EXPECT_EQ(r.length, 0);
        }
    }
}

} // namespace
