/*
 * Checks how the HTTP proxy is found from stored settings and from the http_proxy variable. The
 * tests write values to the store, call DetectProxySettings with a mode and compare the on/off
 * flag, host and port it returns. Mode 1 reads the system settings, mode 2 the Navigator ones, and
 * mode 0 chooses between sources. The variable counts only when the chosen source names no server.
 * The last tests cover the copy of the result into a connection manager and the parsing of the
 * variable's text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/regutil.h"
#include "core/net/connmgr.h"
#include "core/net/proxydetect.h"
#include "tests/platform/privateconfig.h"

namespace
{

// Each test starts from an empty store and without the http_proxy variable.
class ProxyDetectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = getenv("http_proxy");
        // The flag tells a variable that was set but empty from one that was not set, so TearDown
        // can restore either state. The text is copied because unsetenv may invalidate the pointer
        // from getenv.
        m_hadEnv = old != nullptr;
        if (old)
            m_oldEnv = old;
        unsetenv("http_proxy");
    }
    void TearDown() override
    {
        if (m_hadEnv)
            setenv("http_proxy", m_oldEnv.c_str(), 1);
        else
            unsetenv("http_proxy");
    }
    // A null server leaves the stored ProxyServer value as it is, while an empty string overwrites
    // it. A failed ASSERT here returns from this helper only, so the calling test goes on.
    static void System(DWORD enable, const char* server)
    {
        ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyEnable", enable), 1);
        if (server) {
            ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyServer", server), 1);
        }
    }

    PrivateConfig m_private;
    bool m_hadEnv = false;
    std::string m_oldEnv;
};

struct SystemCase {
    DWORD enable;
    const char* server;
    bool useProxy;
    const char* host;
    int port;
};

TEST_F(ProxyDetectTest, SystemSettingsTakeTheEntryThatServesHttp)
{
    // Host and port are expected even when the proxy is off: enable 0 with "ftp=f:21;http=h:3128"
    // still gives h and 3128. Entries for other protocols are passed over, so "socks=s:1080"
    // leaves the defaults, an empty host and port 80.
    const std::vector<SystemCase> cases = {
        {1, "proxy:8080", true, "proxy", 8080},
        {1, "ftp=f:21;http=h:3128", true, "h", 3128},
        {0, "ftp=f:21;http=h:3128", false, "h", 3128},
        {1, "socks=s:1080", false, "", 80},
        {1, "HTTP=Upper:81;FTP=f:21", true, "Upper", 81},
        {1, "plain", true, "plain", 80},
        {1, " spaced :8000", true, "spaced", 8000},
        {1, "a:1;b:2", true, "b", 2}, // the last entry taken wins
        {1, "http=h:3128;https=s:443;gopher=g:70", true, "h", 3128},
        {1, "", false, "", 80},
        {7, "x.test:9", true, "x.test", 9}, // any non-zero enable is on
    };
    for (const SystemCase& c : cases) {
        System(c.enable, c.server);
        for (int mode : {0, 1}) {
            const CProxyFound found = DetectProxySettings(mode);
            EXPECT_EQ(found.useProxy, c.useProxy) << c.server << " mode " << mode;
            EXPECT_STREQ(found.server, c.host) << c.server << " mode " << mode;
            EXPECT_EQ(found.port, c.port) << c.server << " mode " << mode;
        }
    }
}

TEST_F(ProxyDetectTest, NothingStoredLeavesTheProxyOff)
{
    for (int mode : {0, 1, 2}) {
        const CProxyFound found = DetectProxySettings(mode);
        EXPECT_FALSE(found.useProxy) << mode;
        EXPECT_STREQ(found.server, "") << mode;
        EXPECT_EQ(found.port, 80) << mode;
    }
}

TEST_F(ProxyDetectTest, NavigatorSettingsTurnTheProxyOn)
{
    // Only the port is stored, which shows that host and port are read independently and that the
    // host alone decides whether the proxy is on.
    ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Port", 3129), 1);
    CProxyFound found = DetectProxySettings(2);
    EXPECT_FALSE(found.useProxy); // without HTTP_Proxy the proxy stays off
    EXPECT_STREQ(found.server, "");
    EXPECT_EQ(found.port, 3129); // the stored port is still read
    // The same for the system settings: an entry without a host still gives its port.
    System(1, "http=:3130");
    found = DetectProxySettings(1);
    EXPECT_FALSE(found.useProxy);
    EXPECT_STREQ(found.server, "");
    EXPECT_EQ(found.port, 3130);

    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Proxy", "nav.test"), 1);
    found = DetectProxySettings(2);
    EXPECT_TRUE(found.useProxy);
    EXPECT_STREQ(found.server, "nav.test");
    EXPECT_EQ(found.port, 3129);

    ASSERT_TRUE(RegStoreDeleteValue(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Port"));
    EXPECT_EQ(DetectProxySettings(2).port, 80);
}

TEST_F(ProxyDetectTest, ChoosingModeFindsNoBrowserCommandAndReadsTheSystemSettings)
{
    // No file types live in the store here, so mode 0 always reads the system settings.
    ASSERT_EQ(RegWriteString(HKEY_CURRENT_USER, PROXY_KEY_NAVIGATOR, "HTTP_Proxy", "nav.test"), 1);
    // Both sources now hold a server, so the host in the result shows which one mode 0 read.
    System(1, "sys.test:3128");
    const CProxyFound found = DetectProxySettings(0);
    EXPECT_STREQ(found.server, "sys.test");
    EXPECT_EQ(found.port, 3128);
}

TEST_F(ProxyDetectTest, EnvironmentStandsBehindAnEmptySource)
{
    // The account part and the closing slash must be dropped, leaving only the host and port 3128.
    setenv("http_proxy", "http://user:pw@envproxy.test:3128/", 1);
    for (int mode : {0, 1, 2}) {
        const CProxyFound found = DetectProxySettings(mode);
        EXPECT_TRUE(found.useProxy) << mode;
        EXPECT_STREQ(found.server, "envproxy.test") << mode;
        EXPECT_EQ(found.port, 3128) << mode;
    }
    // A stored server wins, also when the store turns it off.
    System(0, "stored.test:81");
    // http_proxy is still set here, so falling back to it would give envproxy.test with the proxy
    // on.
    CProxyFound found = DetectProxySettings(1);
    EXPECT_FALSE(found.useProxy);
    EXPECT_STREQ(found.server, "stored.test");
    EXPECT_EQ(found.port, 81);
}

TEST_F(ProxyDetectTest, ManagerTakesTheResultAndKeepsItsAccount)
{
    CConnectionManager manager;
    // Old values are filled in first, so the checks after the first call prove that finding
    // nothing resets the flag, server and port instead of leaving them.
    manager.m_useProxy = 1;
    manager.m_proxyServer = "old.test";
    manager.m_proxyPort = 9999;
    manager.m_proxyAccount = "me";
    manager.m_proxyPassword = "pw";
    manager.DetectProxy(0);
    EXPECT_EQ(manager.m_useProxy, 0);
    EXPECT_STREQ(manager.m_proxyServer, "");
    EXPECT_EQ(manager.m_proxyPort, 80);

    System(1, "ftp=f:21;http=new.test:3128");
    manager.DetectProxy(0);
    EXPECT_EQ(manager.m_useProxy, 1);
    EXPECT_STREQ(manager.m_proxyServer, "new.test");
    EXPECT_EQ(manager.m_proxyPort, 3128);
    EXPECT_STREQ(manager.m_proxyAccount, "me");
    EXPECT_STREQ(manager.m_proxyPassword, "pw");
}

struct EnvCase {
    const char* text;
    bool taken;
    const char* host;
    int port;
};

TEST_F(ProxyDetectTest, EnvironmentTexts)
{
    const std::vector<EnvCase> cases = {
        {"http://p.test:8080", true, "p.test", 8080},
        {"HTTP://P.test:8080/", true, "P.test", 8080},
        {"p.test:3128", true, "p.test", 3128},
        {"p.test", true, "p.test", 80},
        {"http://p.test/", true, "p.test", 80},
        {"http://p.test:/", true, "p.test", 80},
        {"http://a:b@c@p.test:1/", true, "p.test", 1},
        {"  http://p.test:2  ", true, "p.test", 2},
        {"socks5://s.test:1080", false, "", 80},
        {"https://s.test:443", false, "", 80},
        {"", false, "", 80},
        {"http://", false, "", 80},
        {"http://:8080", false, "", 80},
        {"http://user@", false, "", 80},
    };
    for (const EnvCase& c : cases) {
        // A new object for each text, so a refused one shows the defaults and not the values of
        // the case before.
        CProxyFound found;
        EXPECT_EQ(ParseProxyEnvironment(c.text, found), c.taken) << c.text;
        EXPECT_EQ(found.useProxy, c.taken) << c.text;
        EXPECT_STREQ(found.server, c.host) << c.text;
        EXPECT_EQ(found.port, c.port) << c.text;
    }
    CProxyFound found;
    EXPECT_FALSE(ParseProxyEnvironment(nullptr, found));
}

} // namespace
