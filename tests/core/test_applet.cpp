// Class-file exploration over hand-built fixtures and one class file as javac writes it.
#include "core/page/applet.h"

#include "core/base/url.h"
#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

CBuf Fixture(const std::string& name)
{
    std::string bytes = quarntest::ReadFile(quarntest::FixturePath("core/fixtures/applets/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return CBuf(bytes.data(), static_cast<int>(bytes.size()));
}

std::vector<std::string> Names(const CBuf& bytes, const char* fileName)
{
    CBufArray names;
    FindClassFileNames(bytes, fileName, names);
    std::vector<std::string> out;
    for (const CBuf& n : names)
        out.emplace_back(n.GetData(), static_cast<size_t>(n.GetLength()));
    return out;
}

using Strings = std::vector<std::string>;

TEST(AppletClasses, PackagePathFromTheFileName)
{
    EXPECT_EQ(std::string(GetClassPackagePath("pkg.sub.Main.class").GetText()), "pkg/sub/");
    EXPECT_EQ(std::string(GetClassPackagePath("pkg.Main.class").GetText()), "pkg/");
    EXPECT_TRUE(GetClassPackagePath("Main.class").IsEmpty());
    EXPECT_TRUE(GetClassPackagePath("Main").IsEmpty());
    EXPECT_TRUE(GetClassPackagePath(".Main.class").IsEmpty());
    EXPECT_TRUE(GetClassPackagePath("").IsEmpty());
    EXPECT_TRUE(GetClassPackagePath(nullptr).IsEmpty());
}

TEST(AppletClasses, ClassInNoPackageGivesItsDescriptorsOnly)
{
    EXPECT_EQ(Names(Fixture("nopkg.class"), "Main.class"),
              (Strings{"com/x/Util.class", "com/x/Other.class", "ab/C.class", "_under/Score.class"}));
}

TEST(AppletClasses, ClassInAPackageGivesDescriptorsThenPackageConstants)
{
    EXPECT_EQ(
        Names(Fixture("pkg.Main.class"), "pkg.Main.class"),
        (Strings{"pkg.Util.class", "other/Thing.class", "pkg.Res.class", "pkg.sub.Deep.class", "pkg.Icon.class"}));
}

TEST(AppletClasses, TheSameBytesUnderAnotherNameReportTheirOwnClass)
{
    // Only the class itself is left out: under another name pkg/Main is a class like any other.
    Strings names = Names(Fixture("pkg.Main.class"), "pkg.Other.class");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[2], "pkg.Main.class");
    // In no package the constants are not looked at, and descriptors keep their '/'.
    EXPECT_EQ(Names(Fixture("pkg.Main.class"), "Main.class"), (Strings{"pkg/Util.class", "other/Thing.class"}));
}

TEST(AppletClasses, HoverAppletAlwaysAddsItsSecondClass)
{
    EXPECT_EQ(Names(Fixture("fphover.class"), "fphover.class"), (Strings{"fphoverx.class"}));
    EXPECT_EQ(Names(CBuf(), "fphover.class"), (Strings{"fphoverx.class"}));
    EXPECT_TRUE(Names(Fixture("fphover.class"), "FPHover.class").empty());
}

TEST(AppletClasses, DamagedBytesGiveWhatIsWhole)
{
    // The constant before the overlong one ends where a UTF-8 tag follows, so it counts; the
    // overlong one and the descriptor without ';' give nothing.
    EXPECT_EQ(Names(Fixture("truncated.class"), "pkg.Main.class"), (Strings{"pkg.Ok.class"}));
    // Cut anywhere, the fixtures never give more than their whole form, and never a control byte.
    CBuf whole = Fixture("pkg.Main.class");
    for (int n = 0; n <= whole.GetLength(); ++n) {
        CBuf part(whole.GetData(), n);
        CBufArray names;
        FindClassFileNames(part, "pkg.Main.class", names);
        for (const CBuf& name : names)
            EXPECT_FALSE(name.HasControlChar()) << n;
        EXPECT_LE(names.GetCount(), 5) << n;
    }
}

TEST(AppletClasses, HostileFilesAreLinear)
{
    // Many 'L' before a far ';', and many UTF-8 tags with package prefixes: both walks must stay
    // one pass (a quadratic walk would take minutes here).
    std::string hostile(4 << 20, 'L');
    hostile += ';';
    CBuf a(hostile.data(), static_cast<int>(hostile.size()));
    Strings one = Names(a, "Main.class");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].size(), hostile.size() - 2 + 6);

    std::string tags;
    while (tags.size() < (4u << 20))
        tags += std::string("\x01\xff\xffpkg/", 8);
    CBuf b(tags.data(), static_cast<int>(tags.size()));
    EXPECT_TRUE(Names(b, "pkg.Main.class").empty());
}

TEST(AppletClasses, RealClassFileFromJavac)
{
    // javac puts class constants before method references, so only descriptors name classes
    // here; each is given as often as it occurs.
    EXPECT_EQ(Names(Fixture("javac/pkg.Main.class"), "pkg.Main.class"),
              (Strings{"pkg.Util.class", "pkg.Util.class", "pkg.Res.class", "com/other/Widget.class", "pkg.Res.class",
                       "com/other/Widget.class"}));
}

TEST(AppletClasses, LinksResolveAgainstTheClassAddress)
{
    CUrl cls("http://h.test/applets/pkg.Main.class", theDefaultUrl, false);
    CGrowArray<CUrl> links;
    FindClassFileLinks(Fixture("pkg.Main.class"), cls, links);
    std::vector<std::string> texts;
    for (const CUrl& u : links) {
        CBuf t = u.GetText();
        texts.emplace_back(t.GetText());
    }
    EXPECT_EQ(texts, (Strings{"http://h.test/applets/pkg.Util.class", "http://h.test/applets/other/Thing.class",
                              "http://h.test/applets/pkg.Res.class", "http://h.test/applets/pkg.sub.Deep.class",
                              "http://h.test/applets/pkg.Icon.class"}));

    CUrl plain("http://h.test/applets/Main.class", theDefaultUrl, false);
    CGrowArray<CUrl> more;
    FindClassFileLinks(Fixture("nopkg.class"), plain, more);
    ASSERT_GE(more.GetCount(), 1);
    EXPECT_STREQ(more[0].GetText().GetText(), "http://h.test/applets/com/x/Util.class");
}

TEST(AppletClasses, ControlCharacters)
{
    EXPECT_FALSE(CBuf("plain/Name").HasControlChar());
    EXPECT_FALSE(CBuf().HasControlChar());
    EXPECT_FALSE(CBuf("caf\xc3\xa9").HasControlChar()); // bytes from 0x80 up are not control bytes
    EXPECT_TRUE(CBuf("tab\there").HasControlChar());
    EXPECT_TRUE(CBuf("del\x7f").HasControlChar());
    EXPECT_TRUE(CBuf("nul", 4).HasControlChar());
    EXPECT_TRUE(CBuf("\x1f").HasControlChar());
}

} // namespace
