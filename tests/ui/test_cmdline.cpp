// The command line: which parameters are flags, what each switch sets (only its first letter
// counts, a number or text follows it directly), and the project to open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testenv.h"
#include "ui/cmdline.h"

namespace
{

CQuarnCommandLineInfo Parse(const std::vector<std::string>& params)
{
    std::vector<const char*> argv{"quarn"};
    for (const std::string& p : params)
        argv.push_back(p.c_str());
    CQuarnCommandLineInfo info;
    ParseCommandLine(info, static_cast<int>(argv.size()), argv.data());
    return info;
}

struct Case {
    std::vector<std::string> params;
    int32_t runMode;
    int wizard, relink, exitWhenDone, scheduled;
    int32_t slot, timeLimit;
    int disconnect;
    const char* dialEntry;
    const char* file;
};

TEST(CommandLine, SwitchesAsATable)
{
    const Case cases[] = {
        // params                               run wiz rel exit sch slot  time dis entry file
        {{}, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/r"}, 1, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"-u"}, 2, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/C"}, 3, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/n"}, 4, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/r", "/n"}, 4, 0, 0, 0, 0, 0, 0, 0, "", ""}, // the last run mode wins
        {{"/S3"}, 0, 0, 0, 1, 1, 3, 0, 0, "", ""},
        {{"-s3"}, 0, 0, 0, 1, 1, 3, 0, 0, "", ""},
        {{"/schedule3"}, 0, 0, 0, 1, 1, 0, 0, 0, "", ""}, // the number must follow the letter
        {{"/s-2"}, 0, 0, 0, 1, 1, -2, 0, 0, "", ""},
        {{"/s 7"}, 0, 0, 0, 1, 1, 7, 0, 0, "", ""}, // leading blanks are part of the number
        {{"/s255", "/w"}, 0, 1, 0, 1, 1, 255, 0, 0, "", ""},
        {{"/t"}, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/t0"}, 0, 0, 0, 0, 0, 0, 0, 0, "", ""},
        {{"/t45"}, 0, 0, 0, 0, 0, 0, 45, 0, "", ""},
        {{"/l"}, 0, 0, 1, 1, 0, 0, 0, 0, "", ""},
        {{"/w", "/l"}, 0, 1, 1, 1, 0, 0, 0, 0, "", ""},
        {{"/e"}, 0, 0, 0, 1, 0, 0, 0, 0, "", ""},
        {{"/d"}, 0, 0, 0, 0, 0, 0, 0, 1, "", ""},
        {{"/aMy Dial-up"}, 0, 0, 0, 0, 0, 0, 0, 0, "My Dial-up", ""},
        {{"/x", "/zz", "/9"}, 0, 0, 0, 0, 0, 0, 0, 0, "", ""}, // other letters are ignored
        // Flags of the platform's own are matched by their first letter too.
        {{"/dde"}, 0, 0, 0, 0, 0, 0, 0, 1, "", ""},
        {{"/Embedding"}, 0, 0, 0, 1, 0, 0, 0, 0, "", ""},
        {{"/Automation"}, 0, 0, 0, 0, 0, 0, 0, 0, "utomation", ""},
        {{"/Unregister"}, 2, 0, 0, 0, 0, 0, 0, 0, "", ""},
        // The scheduler's own form of a run.
        {{"-s7", "-r", "-aWork", "-d", "-t30", "site.kvd"}, 1, 0, 0, 1, 1, 7, 30, 1, "Work", "site.kvd"},
        {{"one.kvd", "printer"}, 0, 0, 0, 0, 0, 0, 0, 0, "", "one.kvd"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& p : c.params)
            name += "[" + p + "]";
        SCOPED_TRACE(name);
        const CQuarnCommandLineInfo info = Parse(c.params);
        EXPECT_EQ(info.m_runMode, c.runMode);
        EXPECT_EQ(info.m_wizard, c.wizard);
        EXPECT_EQ(info.m_relink, c.relink);
        EXPECT_EQ(info.m_exitWhenDone, c.exitWhenDone);
        EXPECT_EQ(info.m_scheduled, c.scheduled);
        EXPECT_EQ(info.m_slot, c.slot);
        EXPECT_EQ(info.m_timeLimit, c.timeLimit);
        EXPECT_EQ(info.m_disconnect, c.disconnect);
        EXPECT_EQ(info.m_dialEntry, c.dialEntry);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_nShellCommand, *c.file ? CCommandLineInfo::FileOpen : CCommandLineInfo::FileNew);
    }
}

TEST(CommandLine, SecondPlainParameterIsThePrinter)
{
    const CQuarnCommandLineInfo info = Parse({"one.kvd", "printer", "third"});
    EXPECT_EQ(info.m_strFileName, "one.kvd");
    EXPECT_EQ(info.m_strPrinterName, "printer");
}

TEST(CommandLine, SlashFlagsAndAbsolutePaths)
{
    quarntest::TempDir dir("quarn-cmdline");
    ASSERT_TRUE(quarntest::WriteFile(dir.File("site.kvd"), "x"));
    // An absolute path is a file; so is a "/name" that exists (the root's own entries).
    EXPECT_FALSE(IsCommandLineFlag(dir.File("site.kvd").c_str()));
    EXPECT_FALSE(IsCommandLineFlag("/home/nobody/missing.kvd"));
    EXPECT_FALSE(IsCommandLineFlag("/tmp"));
    EXPECT_TRUE(IsCommandLineFlag("/s3"));
    EXPECT_TRUE(IsCommandLineFlag("-s3"));
    EXPECT_TRUE(IsCommandLineFlag("-/a/b"));
    EXPECT_FALSE(IsCommandLineFlag("-"));
    EXPECT_FALSE(IsCommandLineFlag("/"));
    EXPECT_FALSE(IsCommandLineFlag("site.kvd"));
    const std::string path = dir.File("site.kvd");
    const CQuarnCommandLineInfo info = Parse({"/s4", path, "/r"});
    EXPECT_EQ(info.m_slot, 4);
    EXPECT_EQ(info.m_runMode, 1);
    EXPECT_EQ(info.m_strFileName, path);
}

TEST(CommandLine, DecimalPrefix)
{
    EXPECT_EQ(DecimalPrefix("12abc"), 12);
    EXPECT_EQ(DecimalPrefix("  +8"), 8);
    EXPECT_EQ(DecimalPrefix("-3"), -3);
    EXPECT_EQ(DecimalPrefix("x1"), 0);
    EXPECT_EQ(DecimalPrefix(""), 0);
    EXPECT_EQ(DecimalPrefix("99999999999"), INT32_MAX);
    EXPECT_EQ(DecimalPrefix("-99999999999"), INT32_MIN);
}

} // namespace
