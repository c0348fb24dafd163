// The run's state machine, its queues and relinking pairs, the pattern lists compiled at Start
// and the texts that replace links in stored pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/url.h"
#include "project/linkpairs.h"
#include "project/pagetext.h"
#include "project/quarndoc.h"
#include "project/runqueue.h"
#include "project/runstate.h"

namespace
{

std::string Text(const CBuf& b)
{
    return b.GetLength() ? std::string(b.GetData(), static_cast<size_t>(b.GetLength())) : std::string();
}

// Drives a state machine to the given state through its own events.
CRunState StateAt(RunState target)
{
    CRunState s;
    switch (target) {
    case RunState::Idle:
        break;
    case RunState::Running:
        s.Apply(RunEvent::Start);
        break;
    case RunState::Paused:
        s.Apply(RunEvent::Start), s.Apply(RunEvent::Pause);
        break;
    case RunState::Stopping:
        s.Apply(RunEvent::Start), s.Apply(RunEvent::Stop);
        break;
    case RunState::Aborting:
        s.Apply(RunEvent::Start), s.Apply(RunEvent::Abort);
        break;
    case RunState::Ending:
        s.Apply(RunEvent::Start), s.Apply(RunEvent::End);
        break;
    case RunState::WaitingRestart:
        s.Apply(RunEvent::Start), s.Apply(RunEvent::End), s.Apply(RunEvent::FinishToWait);
        break;
    }
    EXPECT_EQ(target, s.Get());
    return s;
}

} // namespace

// Every move of a run, and every event refused in each state.
TEST(RunState, EveryTransition)
{
    using S = RunState;
    using E = RunEvent;
    const S X = static_cast<S>(0xFF); // refused: the state stays
    struct Row {
        S from;
        E event;
        S to;
    };
    const Row rows[] = {
        {S::Idle, E::Start, S::Running},
        {S::Idle, E::Pause, X},
        {S::Idle, E::Stop, X},
        {S::Idle, E::Abort, X},
        {S::Idle, E::End, S::Ending},
        {S::Idle, E::Cancel, X},
        {S::Idle, E::Finish, X},
        {S::Running, E::Start, X},
        {S::Running, E::Pause, S::Paused},
        {S::Running, E::Stop, S::Stopping},
        {S::Running, E::Abort, S::Aborting},
        {S::Running, E::End, S::Ending},
        {S::Paused, E::Pause, S::Running},
        {S::Paused, E::Stop, S::Stopping},
        {S::Paused, E::Abort, S::Aborting},
        {S::Paused, E::Start, X},
        {S::Stopping, E::Abort, S::Aborting}, // Abort while stopping is allowed
        {S::Stopping, E::Pause, X},
        {S::Stopping, E::Stop, X},
        {S::Aborting, E::Stop, X}, // Stop after Abort is refused
        {S::Aborting, E::Abort, X},
        {S::Aborting, E::Pause, X},
        {S::Aborting, E::End, S::Ending},
        {S::Ending, E::End, X}, // the end does not nest
        {S::Ending, E::Start, X},
        {S::Ending, E::Finish, S::Idle},
        {S::Ending, E::FinishToWait, S::WaitingRestart},
        {S::WaitingRestart, E::Start, S::Running},
        {S::WaitingRestart, E::Cancel, S::Idle},
        {S::WaitingRestart, E::Abort, X},
        {S::WaitingRestart, E::Stop, X},
    };
    for (const Row& r : rows) {
        CRunState s = StateAt(r.from);
        const bool applied = s.Apply(r.event);
        SCOPED_TRACE(testing::Message() << "from " << int(r.from) << " event " << int(r.event));
        EXPECT_EQ(r.to != X, applied);
        EXPECT_EQ(r.to != X ? r.to : r.from, s.Get());
    }
}

TEST(RunState, RunningCoversStartToTheClearingOfTheRun)
{
    CRunState s;
    EXPECT_FALSE(s.IsRunning());
    s.Apply(RunEvent::Start);
    EXPECT_TRUE(s.IsRunning());
    s.Apply(RunEvent::Stop);
    EXPECT_TRUE(s.IsRunning());
    EXPECT_TRUE(s.IsWindingDown());
    s.Apply(RunEvent::End);
    EXPECT_TRUE(s.IsRunning()); // the end of a run under way is still that run
    EXPECT_FALSE(s.IsWindingDown());
    s.Apply(RunEvent::SuspendRun);
    EXPECT_FALSE(s.IsRunning());
    s.Apply(RunEvent::ResumeRun);
    EXPECT_TRUE(s.IsRunning());
    s.Apply(RunEvent::Finish);
    EXPECT_FALSE(s.IsRunning());

    // The end of a Start that began no run is no run.
    CRunState idle;
    idle.Apply(RunEvent::End);
    EXPECT_FALSE(idle.IsRunning());
    EXPECT_TRUE(idle.IsEnding());
}

// Files join at the end (taken next), pages at the front; both ends stay cheap, and the counts by
// server follow every change.
TEST(RunQueue, BothEndsPositionsAndServerCounts)
{
    CRunQueue q;
    q.PushBack(1, 7);
    q.PushFront(2, 7);
    q.PushBack(3, 9);
    q.PushFront(4, 9);
    ASSERT_EQ(4, q.GetCount());
    EXPECT_EQ(std::vector<DWORD>({4, 2, 1, 3}), (std::vector<DWORD>{q[0], q[1], q[2], q[3]}));
    EXPECT_EQ(2, q.CountKey(7));
    EXPECT_EQ(2, q.CountKey(9));
    EXPECT_EQ(1, q.Find(2));
    EXPECT_EQ(-1, q.Find(5));
    q.RemoveAt(1);
    q.RemoveAt(0);
    q.RemoveAt(9); // outside: nothing
    EXPECT_EQ(2, q.GetCount());
    EXPECT_EQ(1, q.CountKey(7));
    EXPECT_EQ(1, q.CountKey(9));
    EXPECT_EQ(1u, q[0]);

    CRunQueue other;
    other.TakeOver(q);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(0, q.CountKey(7));
    EXPECT_EQ(2, other.GetCount());
    EXPECT_EQ(1, other.CountKey(9));
    other.Clear();
    EXPECT_TRUE(other.Keys().empty());

    // Many pages at the front and files at the end keep their order.
    CRunQueue big;
    for (DWORD i = 0; i < 10000; ++i) {
        big.PushFront(i, 1);
        big.PushBack(100000 + i, 2);
    }
    ASSERT_EQ(20000, big.GetCount());
    EXPECT_EQ(9999u, big[0]);
    EXPECT_EQ(0u, big[9999]);
    EXPECT_EQ(100000u, big[10000]);
    EXPECT_EQ(109999u, big[19999]);
    EXPECT_EQ(10000, big.CountKey(1));
}

TEST(LinkPairs, TakenByTargetWithThePagesLeft)
{
    CLinkPairs pairs;
    pairs.Add(5, 1);
    pairs.Add(3, 1);
    pairs.Add(3, 1); // no duplicates
    pairs.Add(3, 2);
    EXPECT_EQ(3, pairs.GetCount());
    EXPECT_EQ(2, pairs.CountPage(3));
    std::vector<DWORD> pages;
    pairs.TakeTarget(1, pages);
    EXPECT_EQ(std::vector<DWORD>({3, 5}), pages);
    EXPECT_EQ(1, pairs.CountPage(3));
    EXPECT_EQ(0, pairs.CountPage(5));
    EXPECT_FALSE(pairs.Contains(3, 1));
    EXPECT_TRUE(pairs.Contains(3, 2));
    pages.clear();
    pairs.TakeTarget(1, pages);
    EXPECT_TRUE(pages.empty());
    pairs.Clear();
    EXPECT_TRUE(pairs.IsEmpty());
}

// The four lists of a run, from the settings as Start compiles them.
TEST(RunPatterns, ListsAreCompiledAsTheSettingsSay)
{
    CQuarnDoc doc;
    CProjectSettings& s = doc.m_settings;
    s.SetText(PS_CATEGORIES, "Images\t*.gif; index.*", 0);
    s.SetNumber(PS_CATEGORY_MIN_KB, 1, 0);
    s.SetNumber(PS_CATEGORY_MAX_KB, 2, 0);
    s.SetText(PS_CATEGORIES, "no tab here", 1);
    s.SetText(PS_CATEGORIES, "Empty\t", 2);
    s.SetText(PS_CATEGORIES, "All\t*", 3);
    s.SetText(PS_EXCLUDED_NAMES, "a?c.zip");
    s.SetText(PS_EXCLUDED_ADDRESSES, "*cgi*\r\nhttp://x.test/private/");
    s.SetKeywords("car;*boat*");
    s.SetFlag(PS_KEYWORDS_WHOLE_WORDS, true);
    doc.BuildPatternLists();

    // The category text's part after its TAB, split at ";"; texts without one give nothing.
    ASSERT_EQ(3, doc.m_categoryList.GetCount());
    EXPECT_EQ(1024u, doc.m_categoryList[0].minSize);
    EXPECT_EQ(2048u, doc.m_categoryList[1].maxSize);
    EXPECT_EQ(0u, doc.m_categoryList[2].maxSize);
    struct Case {
        const CPatternList* list;
        int entry;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {&doc.m_categoryList, 0, "logo.gif", true}, // *.gif: any name that ends in .gif
        {&doc.m_categoryList, 0, "LOGO.GIF", true},
        {&doc.m_categoryList, 0, "logo.gif.txt", false},
        {&doc.m_categoryList, 1, "index.html.bak", true}, // index.*: any name that begins so
        {&doc.m_categoryList, 1, "myindex.htm", false},
        {&doc.m_categoryList, 2, "anything", true},    // "*" alone: every name
        {&doc.m_excludedTypeList, 0, "abc.zip", true}, // ? is one character; the whole name
        {&doc.m_excludedTypeList, 0, "abbc.zip", false},
        {&doc.m_excludedTypeList, 0, "xabc.zip", false},
        {&doc.m_addressPatternList, 0, "http://x.test/cgi-bin/a", true},
        {&doc.m_addressPatternList, 1, "http://x.test/private/a.htm", true},
        {&doc.m_addressPatternList, 1, "http://y.test/?http://x.test/private/", false}, // from the start
        {&doc.m_keywordList, 0, " car ", true},
        {&doc.m_keywordList, 0, " carpet ", false},
        {&doc.m_keywordList, 1, " boat ", true}, // the runs around a keyword are dropped
    };
    ASSERT_EQ(1, doc.m_excludedTypeList.GetCount());
    ASSERT_EQ(2, doc.m_addressPatternList.GetCount());
    ASSERT_EQ(2, doc.m_keywordList.GetCount());
    for (const Case& c : cases)
        EXPECT_EQ(c.matches, (*c.list)[c.entry].MatchName(c.text)) << c.text;

    // Keywords as whole words, with and without case.
    EXPECT_TRUE(doc.MatchesKeywords(CBuf("a red car.")));
    EXPECT_FALSE(doc.MatchesKeywords(CBuf("a red carpet.")));
    EXPECT_TRUE(doc.MatchesKeywords(CBuf("a red CAR.")));
    s.SetFlag(PS_KEYWORDS_CASE, true);
    EXPECT_FALSE(doc.MatchesKeywords(CBuf("a red CAR.")));
    doc.m_keywordList.Clear();
    EXPECT_FALSE(doc.MatchesKeywords(CBuf("a red car.")));
}

// What a server puts into an address cannot end the attribute, script string or comment of the
// page the text is written into; a local path names the stored file.
TEST(PageText, AddressesAndPathsAreWrittenSafely)
{
    CUrl hostile("http://u:pw@evil.test/a\"b'c<d>e f.htm", theDefaultUrl, false);
    EXPECT_EQ("http://evil.test/a%22b%27c%3Cd%3Ee%20f.htm", Text(pagetext::AddressText(hostile)));

    EXPECT_EQ("sub/a%25b%23c%3Fd%27%22%3C%3E%20%C3%A9.htm",
              Text(pagetext::LocalLinkText(CBuf("sub/a%b#c?d'\"<> \xc3\xa9.htm"))));
    EXPECT_EQ("../x.htm", Text(pagetext::LocalLinkText(CBuf("../x.htm"))));

    EXPECT_EQ("a\\\\b\\'c\\x22d\\x3C/script\\x0A", Text(pagetext::JsString("a\\b'c\"d</script\n")));
    EXPECT_EQ("javascript:go('a%2527')", Text(pagetext::JavascriptLink(CBuf("javascript:go('a%27')"))));
    EXPECT_EQ("javascript:x('%3C%22')", Text(pagetext::JavascriptLink(CBuf("javascript:x('<\"')"))));
    EXPECT_EQ("javascript:x('a%26apos;b%26#39;')",
              Text(pagetext::JavascriptLink(CBuf("javascript:x('a&apos;b&#39;')"))));
}
