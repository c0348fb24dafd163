// CRegex: compiling patterns into item programs and matching them.
#include "core/base/regex.h"

#include "platform/ascii.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace
{

// The program's size budget: 255 bytes of items plus the terminator, counted as the classic
// byte-coded form would take them (1 per item or closure, 17 per class), whatever we store.
const int REGEX_PROGRAM_BYTES = 256;
const int REGEX_CLASS_BYTES = 17;

enum RegexItemKind : uint8_t { ITEM_BOL, ITEM_EOL, ITEM_ANY, ITEM_CLASS, ITEM_LITERAL };
enum RegexClosure : uint8_t { CLOSE_NONE, CLOSE_STAR, CLOSE_PLUS, CLOSE_QUEST };

} // namespace

// Items are stored apart from the bytes they stand for, so a pattern byte can never be taken
// for an item code, and classes can hold all 256 byte values.
struct CRegexProgram {
    enum { MAX_ITEMS = REGEX_PROGRAM_BYTES - 1, MAX_CLASSES = (REGEX_PROGRAM_BYTES - 1) / REGEX_CLASS_BYTES };
    struct Item {
        uint8_t kind;
        uint8_t closure;
        uint8_t value; // the literal byte, or the class index
    };
    // Each class twice: as written, and with letter case folded in before any negation.
    struct Set {
        uint8_t exact[32];
        uint8_t folded[32];
    };
    int count;      // items used
    int bytes;      // budget used
    int classCount; // sets used
    Item items[MAX_ITEMS];
    Set sets[MAX_CLASSES];
};

namespace
{

typedef CRegexProgram::Item RegexItem;

inline void SetBit(uint8_t* bits, unsigned b)
{
    bits[b >> 3] |= static_cast<uint8_t>(1u << (b & 7));
}
inline bool TestBit(const uint8_t* bits, unsigned b)
{
    return (bits[b >> 3] >> (b & 7)) & 1u;
}

inline bool IsOctal(unsigned char c)
{
    return c >= '0' && c <= '7';
}

// Reads one pattern character with its escape; p moves past it, never past the pattern's NUL.
unsigned char RegexParseChar(const unsigned char*& p)
{
    unsigned char c = *p;
    if (c != '\\') {
        ++p;
        return c;
    }
    ++p;
    c = *p;
    if (c == 0)
        return '\\'; // a trailing backslash stands for itself
    switch (ToLower(c)) {
    case 'b':
        ++p;
        return 8;
    case 'e':
        ++p;
        return 27;
    case 'f':
        ++p;
        return 12;
    case 'n':
        ++p;
        return 10;
    case 'r':
        ++p;
        return 13;
    case 's':
        ++p;
        return 32;
    case 't':
        ++p;
        return 9;
    default:
        break;
    }
    if (c == '^') {
        if (p[1] == 0) {
            ++p;
            return '^'; // nothing to control: the caret itself
        }
        unsigned char v = static_cast<unsigned char>(ToUpper(p[1]) - 0x40);
        p += 2;
        return v;
    }
    if (c == 'x') {
        ++p;
        unsigned v = 0;
        for (int i = 0; i < 3 && HexValue(*p) >= 0; ++i, ++p)
            v = v * 16 + static_cast<unsigned>(HexValue(*p));
        return static_cast<unsigned char>(v);
    }
    if (IsOctal(c)) {
        // Up to three octal digits, starting with the one after the backslash.
        unsigned v = 0;
        for (int i = 0; i < 3 && IsOctal(*p); ++i, ++p)
            v = v * 8 + (*p - '0');
        return static_cast<unsigned char>(v);
    }
    ++p;
    return c;
}

// Reads a class from just after its '['; returns the position after its ']' (or the pattern's end).
const unsigned char* RegexCompileClass(CRegexProgram::Set& set, const unsigned char* p)
{
    bool negate = false;
    if (*p == '^') {
        negate = true;
        ++p;
    }
    uint8_t raw[32] = {};
    bool first = true;
    while (*p && *p != ']') {
        if (*p == '-' && !first && p[1] != 0) {
            // A range between the raw bytes around the '-'; the lower end was set when it was read
            // (so a reversed range lacks it), and a ']' right after the '-' is taken as the end.
            unsigned a = p[-1], b = p[1];
            unsigned lo = a < b ? a : b, hi = a < b ? b : a;
            for (unsigned v = lo + 1; v <= hi; ++v)
                SetBit(raw, v);
            p += 2;
        } else if (*p == '-') {
            SetBit(raw, '-'); // first in the class, or last in the pattern
            ++p;
        } else {
            SetBit(raw, RegexParseChar(p));
        }
        first = false;
    }
    if (*p == ']')
        ++p;

    uint8_t folded[32];
    std::memcpy(folded, raw, sizeof folded);
    for (unsigned c = 'a'; c <= 'z'; ++c) {
        if (TestBit(raw, c) || TestBit(raw, c - 32)) {
            SetBit(folded, c);
            SetBit(folded, c - 32);
        }
    }
    for (int i = 0; i < 32; ++i) {
        set.exact[i] = negate ? static_cast<uint8_t>(~raw[i]) : raw[i];
        set.folded[i] = negate ? static_cast<uint8_t>(~folded[i]) : folded[i];
    }
    return p;
}

int RegexCompile(const char* pattern, CRegexProgram* prog)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    if (*p == 0 || *p == '\n' || *p == '*' || *p == '+' || *p == '?')
        return REGEX_EMPTY;
    if (!prog)
        return REGEX_NO_STORAGE;
    prog->count = 0;
    prog->bytes = 0;
    prog->classCount = 0;

    const int budget = REGEX_PROGRAM_BYTES - 1;
    while (*p && *p != '\n') {
        if (prog->bytes >= budget)
            return REGEX_TOO_BIG;
        RegexItem item = {ITEM_LITERAL, CLOSE_NONE, 0};
        switch (*p) {
        case '$':
            if (p[1] == 0 || p[1] == '\n')
                item.kind = ITEM_EOL;
            else
                item.value = '$';
            ++p;
            break;
        case '*':
        case '+':
        case '?': {
            // The closure goes onto the item before it (there always is one: the first
            // character cannot be a closure).
            RegexItem& prev = prog->items[prog->count - 1];
            if (prev.kind == ITEM_BOL || prev.kind == ITEM_EOL || prev.closure != CLOSE_NONE)
                return REGEX_TOO_BIG;
            prev.closure = *p == '*' ? CLOSE_STAR : *p == '+' ? CLOSE_PLUS : CLOSE_QUEST;
            prog->bytes += 1;
            ++p;
            continue;
        }
        case '.':
            item.kind = ITEM_ANY;
            ++p;
            break;
        case '[':
            if (prog->bytes + REGEX_CLASS_BYTES > budget)
                return REGEX_TOO_BIG;
            item.kind = ITEM_CLASS;
            item.value = static_cast<uint8_t>(prog->classCount);
            p = RegexCompileClass(prog->sets[prog->classCount++], p + 1);
            prog->items[prog->count++] = item;
            prog->bytes += REGEX_CLASS_BYTES;
            continue;
        case '^':
            if (prog->count == 0)
                item.kind = ITEM_BOL;
            else
                item.value = '^';
            ++p;
            break;
        default:
            item.value = RegexParseChar(p);
            break;
        }
        prog->items[prog->count++] = item;
        prog->bytes += 1;
    }
    return REGEX_OK;
}

// One run of a program over one text. Rather than backtracking, it follows every way the
// program can go at once, in the order backtracking would try them (a Pike machine), so it gives
// the same leftmost, greedy match in time linear in the text, with no allocation.
class CRegexRun
{
public:
    CRegexRun(const CRegexProgram& prog, const unsigned char* text, bool ignoreCase)
        : m_prog(prog), m_text(text), m_ignoreCase(ignoreCase)
    {
        std::memset(m_mark, 0, sizeof m_mark[0] * static_cast<size_t>(2 * prog.count + 1));
    }

    // Leftmost match at or after the text's start; the end is exclusive.
    bool Search(size_t& matchStart, size_t& matchEnd)
    {
        List* cur = &m_lists[0];
        List* next = &m_lists[1];
        cur->n = 0;
        const int matchState = 2 * m_prog.count;
        const bool anchored = m_prog.count > 0 && m_prog.items[0].kind == ITEM_BOL;
        bool found = false;
        for (size_t pos = 0;; ++pos) {
            unsigned char b = m_text[pos];
            // A new attempt at each byte of the text, below every attempt that started earlier.
            if (!found && b != 0 && (pos == 0 || !anchored))
                Add(*cur, 0, 0, pos, pos, pos + 1);
            if (cur->n == 0 && (found || anchored))
                break;
            next->n = 0;
            for (int k = 0; k < cur->n; ++k) {
                const Thread& t = cur->t[k];
                if (t.state == matchState) {
                    // Every attempt after this one ranks lower: drop them.
                    found = true;
                    matchStart = t.start;
                    matchEnd = pos;
                    break;
                }
                int i = t.state >> 1;
                const RegexItem& item = m_prog.items[i];
                if (!MatchOne(item, b))
                    continue;
                if ((t.state & 1) || item.closure == CLOSE_PLUS)
                    Add(*next, i, 1, pos + 1, t.start, pos + 2);
                else
                    Add(*next, i + 1, 0, pos + 1, t.start, pos + 2);
            }
            if (b == 0)
                break;
            List* swap = cur;
            cur = next;
            next = swap;
        }
        return found;
    }

private:
    struct Thread {
        size_t start;
        int state; // 2 * item + 1 inside a closure's loop; 2 * count is the match
    };
    struct List {
        int n;
        Thread t[2 * CRegexProgram::MAX_ITEMS + 2];
    };

    // One consuming item against one byte; nothing matches the terminating NUL.
    bool MatchOne(const RegexItem& item, unsigned char b) const
    {
        if (b == 0)
            return false;
        switch (item.kind) {
        case ITEM_ANY:
            return b != '\n';
        case ITEM_CLASS: {
            const CRegexProgram::Set& set = m_prog.sets[item.value];
            return TestBit(m_ignoreCase ? set.folded : set.exact, b);
        }
        case ITEM_LITERAL:
            return b == item.value || (m_ignoreCase && ToLower(b) == ToLower(item.value));
        default:
            return false;
        }
    }

    // Adds the threads for entering item i (phase 1: inside its closure loop) at pos, following
    // anchors and skipped closures at once; a state already in this list ranks higher and stays.
    void Add(List& list, int i, int phase, size_t pos, size_t start, size_t gen)
    {
        unsigned char b = m_text[pos];
        for (;;) {
            if (i == m_prog.count) {
                Push(list, 2 * i, start, gen);
                return;
            }
            const RegexItem& item = m_prog.items[i];
            if (item.closure == CLOSE_STAR)
                phase = 1;
            int state = 2 * i + phase;
            if (m_mark[state] == gen)
                return;
            m_mark[state] = gen;
            if (item.kind == ITEM_BOL || item.kind == ITEM_EOL) {
                bool holds = item.kind == ITEM_BOL ? pos == 0 : (b == '\n' || b == 0);
                if (!holds)
                    return;
            } else if (phase == 1) {
                // Another round of the loop ranks above leaving it here.
                list.t[list.n++] = Thread{start, state};
            } else if (item.closure == CLOSE_QUEST) {
                // Taken when it can be, and then never given back.
                if (MatchOne(item, b)) {
                    list.t[list.n++] = Thread{start, state};
                    return;
                }
            } else {
                list.t[list.n++] = Thread{start, state};
                return;
            }
            ++i;
            phase = 0;
        }
    }

    void Push(List& list, int state, size_t start, size_t gen)
    {
        if (m_mark[state] == gen)
            return;
        m_mark[state] = gen;
        list.t[list.n++] = Thread{start, state};
    }

    const CRegexProgram& m_prog;
    const unsigned char* m_text;
    bool m_ignoreCase;
    size_t m_mark[2 * CRegexProgram::MAX_ITEMS + 2]; // list generation that holds each state
    List m_lists[2];
};

// An empty text is matched only by "$", "^" and "^$".
bool RegexMatchesEmpty(const CRegexProgram& prog)
{
    if (prog.count == 1)
        return prog.items[0].kind == ITEM_BOL || prog.items[0].kind == ITEM_EOL;
    return prog.count == 2 && prog.items[0].kind == ITEM_BOL && prog.items[1].kind == ITEM_EOL;
}

} // namespace

CRegex::CRegex() : m_ignoreCase(false), m_program(nullptr), m_status(REGEX_EMPTY)
{
}

CRegex::CRegex(const char* pattern, bool ignoreCase)
    : m_ignoreCase(ignoreCase), m_program(nullptr), m_status(REGEX_EMPTY)
{
    Compile(pattern);
}

CRegex::CRegex(const CRegex& other) : m_ignoreCase(other.m_ignoreCase), m_program(nullptr), m_status(other.m_status)
{
    if (other.m_program) {
        m_program = new (std::nothrow) CRegexProgram(*other.m_program);
        if (!m_program && m_status == REGEX_OK)
            m_status = REGEX_NO_STORAGE;
    }
}

CRegex& CRegex::operator=(const CRegex& other)
{
    if (this == &other)
        return *this;
    m_ignoreCase = other.m_ignoreCase;
    m_status = other.m_status;
    if (!other.m_program) {
        delete m_program;
        m_program = nullptr;
        return *this;
    }
    if (!m_program)
        m_program = new (std::nothrow) CRegexProgram;
    if (m_program)
        *m_program = *other.m_program;
    else if (m_status == REGEX_OK)
        m_status = REGEX_NO_STORAGE;
    return *this;
}

CRegex::~CRegex()
{
    delete m_program;
}

int CRegex::Compile(const char* pattern)
{
    if (!m_program)
        m_program = new (std::nothrow) CRegexProgram;
    m_status = RegexCompile(pattern, m_program);
    return m_status;
}

int CRegex::Match(const char* text, int start) const
{
    return MatchEx(text, nullptr, start);
}

int CRegex::MatchEx(const char* text, int* length, int start) const
{
    if (length)
        *length = 0;
    if (m_status != REGEX_OK || !m_program || !text || start < 0)
        return -1;
    if (strnlen(text, static_cast<size_t>(start)) < static_cast<size_t>(start))
        return -1; // the start lies past the text's end
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text) + start;
    if (*s == 0)
        return RegexMatchesEmpty(*m_program) ? start : -1;

    CRegexRun run(*m_program, s, m_ignoreCase);
    size_t from = 0, to = 0;
    if (!run.Search(from, to))
        return -1;
    if (length)
        *length = static_cast<int>(to - from);
    return start + static_cast<int>(from);
}
