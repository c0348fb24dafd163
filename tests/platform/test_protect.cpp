/*
 * Checks the sealing of secrets with a key file kept in the store folder: a sealed value must open
 * again under the same key, while plain text passes through unchanged. The fixture gives each test
 * its own store, so a test can watch the key file appear, delete it or fill it with bad bytes. The
 * last test seals in child processes and opens the results here, which works only if they all used
 * one key.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/protect.h"
#include "platform/registry.h"
#include "tests/platform/privateconfig.h"
#include "tests/platform/regtool.h"
#include "tests/support/testenv.h"

namespace
{

class ProtectTest : public testing::Test
{
protected:
    PrivateConfig m_private;
    // Built from m_private, so it must stay declared after it: members are initialised in
    // declaration order.
    const std::string m_keyFile = m_private.Store() + "/protect.key";
};

TEST_F(ProtectTest, RoundTripWithARandomKeyMadeOnFirstUse)
{
    struct stat st;
    ASSERT_NE(lstat(m_keyFile.c_str(), &st), 0);
    // The explicit length 4 keeps the bytes after the embedded NUL, which a plain C string would
    // drop.
    const std::string secrets[] = {"hunter2", "", std::string("a\0b\xff", 4), std::string(5000, 'p')};
    for (const std::string& secret : secrets) {
        std::string stored, back = "junk";
        ASSERT_TRUE(ProtectSecret(secret, stored));
        EXPECT_TRUE(IsProtectedSecret(stored));
        EXPECT_EQ(stored.find('\0'), std::string::npos);
        // An empty secret is found in any string and a very short one could turn up by chance, so
        // only the longer ones are searched for.
        if (secret.size() > 3) {
            EXPECT_EQ(stored.find(secret), std::string::npos);
        }
        ASSERT_TRUE(UnprotectSecret(stored, back));
        EXPECT_EQ(back, secret);
    }
    ASSERT_EQ(lstat(m_keyFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // The key stays; each sealing uses a new nonce.
    const std::string key = quarntest::ReadFile(m_keyFile);
    std::string one, two;
    ASSERT_TRUE(ProtectSecret("same", one));
    ASSERT_TRUE(ProtectSecret("same", two));
    EXPECT_NE(one, two);
    EXPECT_EQ(quarntest::ReadFile(m_keyFile), key);
}

TEST_F(ProtectTest, PlainTextIsReadAsItIs)
{
    for (const std::string& plain : {std::string("secret"), std::string(""), std::string("qprot")}) {
        std::string back;
        EXPECT_FALSE(IsProtectedSecret(plain));
        EXPECT_TRUE(UnprotectSecret(plain, back));
        EXPECT_EQ(back, plain);
    }
    // Reading asks for no key.
    struct stat st;
    EXPECT_NE(lstat(m_keyFile.c_str(), &st), 0);
}

TEST_F(ProtectTest, DamagedOrForeignValuesGiveEmpty)
{
    std::string stored;
    ASSERT_TRUE(ProtectSecret("correct horse", stored));
    std::string flipped = stored;
    // Index 12 lies past the seven characters of "qprot1:", so the prefix stays intact and the
    // sealed part is hit. Choosing between 'A' and 'B' makes sure the character really changes.
    flipped[12] = flipped[12] == 'A' ? 'B' : 'A';
    const std::string damaged[] = {
        "qprot1:",     stored.substr(0, stored.size() - 4),     flipped, stored + "AAAA", stored + "!",
        "qprot1:%%%%", stored.substr(0, 7) + stored.substr(11),
    };
    for (const std::string& bad : damaged) {
        // Starting from "junk" shows that a failed call clears the output instead of leaving it
        // alone.
        std::string back = "junk";
        EXPECT_FALSE(UnprotectSecret(bad, back)) << bad;
        EXPECT_EQ(back, "") << bad;
    }
    // A new key (the old one lost) cannot open what the old one sealed.
    ASSERT_EQ(unlink(m_keyFile.c_str()), 0);
    std::string other, back = "junk";
    ASSERT_TRUE(ProtectSecret("x", other));
    EXPECT_FALSE(UnprotectSecret(stored, back));
    EXPECT_EQ(back, "");
}

TEST_F(ProtectTest, ABrokenKeyFileIsNeverReplaced)
{
    ASSERT_TRUE(RegStoreCreateKey(HKEY_CURRENT_USER, "")); // makes the store's folders
    // Five bytes instead of 32: sealing must fail and leave them there, since a fresh key would
    // make earlier sealed values unreadable.
    ASSERT_TRUE(quarntest::WriteFile(m_keyFile, "short"));
    std::string stored = "junk", back = "junk";
    EXPECT_FALSE(ProtectSecret("pw", stored));
    EXPECT_EQ(stored, "");
    EXPECT_EQ(quarntest::ReadFile(m_keyFile), "short");
    EXPECT_FALSE(UnprotectSecret("qprot1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", back));
    EXPECT_EQ(back, "");
}

// Processes that all need the key first at the same moment end up sharing one.
TEST_F(ProtectTest, ProcessesMakingTheKeyAtOnceShareIt)
{
    for (int round = 0; round < 5; ++round) {
        // The result is ignored because in the first round there is no key file yet.
        unlink(m_keyFile.c_str());
        std::vector<pid_t> pids;
        for (int i = 0; i < 4; ++i)
            pids.push_back(StartTool({"protect", "Secrets", "pw" + std::to_string(i)}));
        for (pid_t pid : pids) {
            ASSERT_GT(pid, 0);
            EXPECT_EQ(WaitTool(pid), 0);
        }
        // One key file is left by now, so a process that had sealed with a key of its own would
        // show up here as a value that does not open.
        for (int i = 0; i < 4; ++i) {
            std::string name = "pw" + std::to_string(i), plain;
            RegValue v;
            ASSERT_TRUE(RegStoreRead(HKEY_CURRENT_USER, "Secrets", name, v));
            EXPECT_TRUE(IsProtectedSecret(v.data));
            EXPECT_TRUE(UnprotectSecret(v.data, plain)) << round << " " << name;
            EXPECT_EQ(plain, name);
        }
    }
}

} // namespace
