// The Proxy Server dialog driven by control id: the enabling rule, a table of what OK accepts
// and refuses (the port 0 message, the address message for anything but a host name, ports
// outside 1 to 65535, texts that are no integer), the address trimmed and lower-cased, and
// Autoconfigure from the system's settings, whose values reach the application only on OK.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

#include "core/base/regutil.h"
#include "core/net/connmgr.h"
#include "core/net/proxydetect.h"
#include "platform/profile.h"
#include "tests/ui/uitest.h"
#include "ui/dialogres.h"
#include "ui/proxydlg.h"

namespace
{

using quarntest::Control;

// The table below stores pointers to these four arrays and later compares them with ==, which
// compares addresses and not text. A new row must therefore name one of these arrays; an equal
// literal written in the row could miss the checks on box type and focus.
const char kNoPort[] = "You must enter a port number for the proxy.  Common port numbers are 80 and 8080.  If you "
                       "are unsure of the port number, check your proxy documentation, or with your system "
                       "administrator.";
const char kBadAddress[] = "The proxy address must be a computer name or an ip number, such as 'proxy' or "
                           "'192.168.0.1'.  If you are unsure what to use as the proxy address, check your proxy "
                           "documentation, or with your system administrator.";
const char kRange[] = "Please enter an integer between 1 and 65535.";
const char kInteger[] = "Please enter an integer.";

class ProxyDialog : public quarntest::UiTest
{
protected:
    // The profile of the program, also for values written before it starts.
    void SetUp() override
    {
        UiTest::SetUp();
        SetProfileKey(QUARN_MAKER_KEY, QUARN_PRODUCT_NAME);
    }
    // Replaces the whole text of the edit. The bytes are read as UTF-8, so "caf\xc3\xa9" arrives
    // as four characters. setText also works on a disabled edit, which the rows with the proxy
    // turned off depend on.
    static void Type(CDialog* dialog, uint32_t id, const std::string& text)
    {
        if (auto* edit = Control<QLineEdit>(dialog, id))
            edit->setText(QString::fromUtf8(text.c_str()));
    }
    // Looks the control up as QAbstractButton, so one helper serves both check boxes and push
    // buttons. click() runs the handlers before it returns, so the result can be checked on the
    // next line; on a disabled button it does nothing.
    static void Click(CDialog* dialog, uint32_t id)
    {
        if (auto* button = Control<QAbstractButton>(dialog, id))
            button->click();
    }
};

TEST_F(ProxyDialog, EnablingFollowsTheUseBox)
{
    CProxyDlg dialog;
    dialog.m_port = 8080;
    dialog.Create();
    const uint32_t edits[] = {IDC_PROXY_ADDRESS, IDC_PROXY_PORT, IDC_PROXY_ACCOUNT, IDC_PROXY_PASSWORD};
    for (uint32_t id : edits)
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(dialog.GetDlgItem(IDC_PROXY_AUTOCONFIGURE)->isEnabled());
    Click(&dialog, IDC_PROXY_USE);
    // The member follows the click at once, without OK.
    EXPECT_EQ(dialog.m_useProxy, 1);
    for (uint32_t id : edits)
        EXPECT_TRUE(dialog.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(Control<QLineEdit>(&dialog, IDC_PROXY_PASSWORD)->echoMode(), QLineEdit::Password);
    Type(&dialog, IDC_PROXY_ADDRESS, "proxy.example");
    Type(&dialog, IDC_PROXY_ACCOUNT, "me");
    Type(&dialog, IDC_PROXY_PASSWORD, "secret");
    quarntest::SaveShot(&dialog, "proxy-server");
    Click(&dialog, IDC_PROXY_USE);
    for (uint32_t id : edits)
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(ProxyDialog, WhatOkAcceptsAndRefuses)
{
    // The null in box doubles as the flag for an accepted row. The field kept is compared only
    // when use is 1 and the row is accepted, so for the other rows its value has no effect.
    struct Case {
        int use;
        std::string address, port;
        const char* box;  // null: accepted
        std::string kept; // the address handed back
    } cases[] = {
        {0, "", "0", nullptr, ""},
        {0, "http://any thing/", "99999", nullptr, "http://any thing/"},
        {1, "proxy", "0", kNoPort, ""},
        {1, "http://proxy/", "0", kNoPort, ""}, // the port is looked at first
        {1, "  PROXY.Example.COM \t", "8080", nullptr, "proxy.example.com"},
        {1, "", "3128", nullptr, ""},
        {1, "192.168.0.1", "8080", nullptr, "192.168.0.1"},
        {1, "cache-2.net", "1", nullptr, "cache-2.net"},
        {1, "cache", "65535", nullptr, "cache"},
        {1, "http://proxy", "80", kBadAddress, ""},
        {1, "proxy:8080", "80", kBadAddress, ""},
        {1, "proxy/path", "80", kBadAddress, ""},
        {1, "my_proxy", "80", kBadAddress, ""},
        {1, "my proxy", "80", kBadAddress, ""},
        {1, "caf\xc3\xa9", "80", kBadAddress, ""},
        {1, "proxy", "65536", kRange, ""},
        {1, "proxy", "-1", kRange, ""},
        {1, "proxy", "-2147483648", kRange, ""},
        {1, "proxy", "abc", kInteger, ""},
        {1, "proxy", "99999999999", kInteger, ""},
        {1, "proxy", "", kInteger, ""},
    };
    // Both ends of the range are covered: 1 and 65535 pass, while 65536 and -1 get the range
    // message and 0 has a message of its own. -2147483648 still fits a 32-bit int and so fails on
    // range, whereas 99999999999 does not fit and is refused as no integer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " : " + c.port);
        // Emptied for each row, so that the count of one below means one box from this row's click
        // on OK.
        boxes.clear();
        CProxyDlg dialog;
        // Set before Create(), so the dialog opens with the proxy already on or off for this row.
        dialog.m_useProxy = c.use;
        dialog.Create();
        Type(&dialog, IDC_PROXY_ADDRESS, c.address);
        Type(&dialog, IDC_PROXY_PORT, c.port);
        Click(&dialog, IDOK);
        if (!c.box) {
            // The streamed text is evaluated only when the check fails, and then there is a first
            // box to show.
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), static_cast<int>(IDOK));
            if (c.use) {
                EXPECT_EQ(dialog.m_address, c.kept);
            }
            continue;
        }
        // Ends the whole test on a mismatch, since boxes[0] is read next; the remaining rows are
        // then not run.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box);
        EXPECT_TRUE(dialog.isVisible()); // stays open
        if (c.box == kNoPort || c.box == kBadAddress) {
            EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONWARNING);
        }
        const uint32_t focused = c.box == kBadAddress ? IDC_PROXY_ADDRESS : IDC_PROXY_PORT;
        EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(focused));
    }
    // Upper case is refused here, so text such as "PROXY.Example.COM" has to be lower-cased before
    // it is passed in.
    EXPECT_TRUE(CProxyDlg::IsHostName("abcdefghijklmnopqrstuvwxyz0123456789.-"));
    EXPECT_FALSE(CProxyDlg::IsHostName("A"));
}

TEST_F(ProxyDialog, AutoconfigureThenCancelChangesNothing)
{
    WriteProfileInt("Proxy", "Checked", 1); // no first-start detection
    WriteProfileInt("Proxy", "Use", 0);
    WriteProfileString("Proxy", "Server", "old.example");
    WriteProfileInt("Proxy", "Port", 81);
    WriteProfileString("Proxy", "Account", "kept");
    RegWriteDword(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyEnable", 1);
    // The list names a proxy per protocol. The http entry is the one expected in the dialog,
    // giving Cache.test and 3128, not f.test and 21.
    RegWriteString(HKEY_CURRENT_USER, PROXY_KEY_SYSTEM, "ProxyServer", "ftp=f.test:21;http=Cache.test:3128");
    quarntest::ScopedEnv noEnvironment("http_proxy");
    // The values above must be written before this call, which loads them into the application and
    // the connection manager.
    ASSERT_TRUE(Start());
    // Reads the global manager anew at each call, so the same check serves before, during and
    // after the dialog.
    auto managerIsOld = [] {
        return theConnectionManager.m_proxyServer == CString("old.example") && theConnectionManager.m_proxyPort == 81 &&
               theConnectionManager.m_useProxy == 0;
    };
    ASSERT_TRUE(managerIsOld());

    // Cancel has to come first: both passes expect the dialog to open with old.example and 81, and
    // OK replaces those values.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The driver works the dialog while ExecuteCommand below is still running. It captures by
        // reference, so it is taken out again before the locals of this pass go away.
        SetModalDriver([&](QDialog* window) {
            auto* dialog = dynamic_cast<CProxyDlg*>(window);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Proxy Server"));
            EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_ADDRESS)->text(), QStringLiteral("old.example"));
            EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_PORT)->text(), QStringLiteral("81"));
            Type(dialog, IDC_PROXY_ACCOUNT, "typed");
            Click(dialog, IDC_PROXY_AUTOCONFIGURE);
            // Still in the system's spelling; the lower-casing happens on OK.
            EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_ADDRESS)->text(), QStringLiteral("Cache.test"));
            EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_PORT)->text(), QStringLiteral("3128"));
            // The stored setting was off, so Autoconfigure itself ticks the box, and the edits
            // become enabled with it.
            EXPECT_TRUE(Control<QCheckBox>(dialog, IDC_PROXY_USE)->isChecked());
            EXPECT_TRUE(dialog->GetDlgItem(IDC_PROXY_PORT)->isEnabled());
            // The account typed meanwhile stays; the manager keeps its own settings.
            EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_ACCOUNT)->text(), QStringLiteral("typed"));
            EXPECT_TRUE(managerIsOld());
            quarntest::SaveShot(dialog, "proxy-server-autoconfigured");
            Click(dialog, ok ? IDOK : IDCANCEL);
            EXPECT_FALSE(dialog->isVisible());
        });
        Frame()->ExecuteCommand(ID_PROXY_SERVER);
        SetModalDriver(ModalDriver());
        EXPECT_TRUE(boxes.empty());
        if (!ok) {
            EXPECT_TRUE(managerIsOld());
            EXPECT_EQ(app->m_proxy.server, "old.example");
            EXPECT_EQ(app->m_proxy.port, 81);
            EXPECT_EQ(app->m_proxy.use, 0);
            EXPECT_EQ(app->m_proxy.account, "kept");
            EXPECT_EQ(GetProfileString("Proxy", "Server"), "old.example");
            // The default of 9 tells a stored 0 from a missing value.
            EXPECT_EQ(GetProfileInt("Proxy", "Use", 9), 0u);
        }
    }
    // OK: the detected proxy, lower-cased, goes to the application, the manager and the profile.
    EXPECT_EQ(app->m_proxy.server, "cache.test");
    EXPECT_EQ(app->m_proxy.port, 3128);
    EXPECT_EQ(app->m_proxy.use, 1);
    EXPECT_EQ(app->m_proxy.account, "typed");
    EXPECT_STREQ(theConnectionManager.m_proxyServer.GetString(), "cache.test");
    EXPECT_EQ(theConnectionManager.m_proxyPort, 3128);
    EXPECT_EQ(theConnectionManager.m_useProxy, 1);
    EXPECT_EQ(GetProfileString("Proxy", "Server"), "cache.test");
    EXPECT_EQ(GetProfileInt("Proxy", "Port", 0), 3128u);
}

TEST_F(ProxyDialog, StoredValuesAreReadAsTheyAre)
{
    WriteProfileInt("Proxy", "Checked", 1);
    WriteProfileInt("Proxy", "Use", 0);
    WriteProfileString("Proxy", "Server", "Odd_Name");
    // Above 65535 on purpose: loading does not clamp or reject it, and the number must not be cut
    // to 16 bits, which would give 4464.
    WriteProfileInt("Proxy", "Port", 70000);
    WriteProfileString("Proxy", "Password", "plain-old");
    ASSERT_TRUE(Start());
    EXPECT_EQ(app->m_proxy.port, 70000);
    // Counts the openings over both commands below: the first tries OK with the proxy on and then
    // cancels, the second presses OK with it off.
    int step = 0;
    SetModalDriver([&](QDialog* window) {
        auto* dialog = dynamic_cast<CDialog*>(window);
        EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_PORT)->text(), QStringLiteral("70000"));
        EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_ADDRESS)->text(), QStringLiteral("Odd_Name"));
        EXPECT_EQ(Control<QLineEdit>(dialog, IDC_PROXY_PASSWORD)->text(), QStringLiteral("plain-old"));
        if (step++ == 0) {
            // Turned on, the port is refused until it is one a proxy can have.
            Click(dialog, IDC_PROXY_USE);
            Click(dialog, IDOK);
            // Boxes add up within this test, so the second refusal is boxes[1]. With 70000 the
            // port check answers first; once 8080 passes, the address is reached, and Odd_Name
            // fails for its underscore even in lower case.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, kRange);
            Type(dialog, IDC_PROXY_PORT, "8080");
            Click(dialog, IDOK);
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text, kBadAddress);
            // Drops both the tick and the 8080, so the second opening shows 70000 again with the
            // proxy off.
            Click(dialog, IDCANCEL);
        } else {
            Click(dialog, IDOK); // off: taken as it stands
        }
        EXPECT_FALSE(dialog->isVisible());
    });
    Frame()->ExecuteCommand(ID_PROXY_SERVER);
    EXPECT_EQ(app->m_proxy.port, 70000);
    Frame()->ExecuteCommand(ID_PROXY_SERVER);
    SetModalDriver(ModalDriver());
    // With the proxy off, OK writes the port back unchecked and the address without lower-casing.
    EXPECT_EQ(GetProfileInt("Proxy", "Port", 0), 70000u);
    EXPECT_EQ(GetProfileString("Proxy", "Server"), "Odd_Name");
    // Starts as true so that the false expected below can only come from the call. The password
    // was written as plain text; after OK it reads back the same but is no longer reported as
    // plain.
    bool plain = true;
    EXPECT_EQ(GetProfileSecret("Proxy", "Password", &plain), "plain-old");
    EXPECT_FALSE(plain);
}

} // namespace
