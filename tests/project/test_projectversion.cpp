// Order of the project file version tags.
#include <gtest/gtest.h>

#include "project/projectversion.h"

TEST(ProjectVersion, OrderOfTheTable)
{
    struct Case {
        DWORD a, b;
        bool before;
    } cases[] = {
        {0xBABA1000, 0xBABA1000, false}, // equal
        {0xBABECAFE, 0x0D0EE1ED, true},
        {0x0D0EE1ED, 0xBABECAFE, false},
        {0xBABEF00D, 0xBAB0F00D, true},
        {0xBAB0F00D, 0xBABEF00D, false},
        {0xFEEDBEAD, 0xBABA1000, true},
        {0xBABA1000, 0xFEEDBEAD, false},
        // An unknown tag is never reached: the walk meets the known one first.
        {0x12345678, 0xBABA1000, false},
        {0xBABA1000, 0x12345678, true},
        {0x12345678, 0x87654321, true}, // neither found
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProjectVersionBefore(c.a, c.b), c.before) << std::hex << c.a << " " << c.b;
}

TEST(ProjectVersion, KnownTags)
{
    for (DWORD tag : ProjectFileVersions)
        EXPECT_TRUE(IsKnownProjectVersion(tag));
    EXPECT_FALSE(IsKnownProjectVersion(0));
    EXPECT_FALSE(IsKnownProjectVersion(0xBABA1001));
}
