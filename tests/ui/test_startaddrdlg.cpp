// The Starting Address Properties dialog, driven by control id under the offscreen platform: the
// captions and enable states that follow the typed address, what OK accepts, the data exchange,
// the account and password taken out of a typed address, and pictures of its states. Then the
// commands through the main window: New Starting Address with the dialog, Copy Url and Paste over
// the real clipboard, and the commands' states.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/dialog.h"
#include "platform/gui/modal.h"
#include "platform/gui/msgbox.h"
#include "project/quarndoc.h"
#include "project/stringtable.h"
#include "tests/support/gui/guitest.h"
#include "tests/ui/uitest.h"
#include "ui/pagetree.h"
#include "ui/resources.h"
#include "ui/startaddrdlg.h"
#include "ui/startcommands.h"

using quarntest::Control;

namespace
{

std::string Text(QWidget* w)
{
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().toStdString();
    return std::string();
}

class StartDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallQuarnResources();
        SetMessageBoxHook([this](const QString& text, unsigned int) {
            boxes.push_back(text.toStdString());
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook(MessageBoxHook());
        SetModalDriver(ModalDriver());
    }
    // Types the text into the address field as a user would replace it.
    static void Type(CStartAddrDlg& dlg, const char* text)
    {
        QLineEdit* edit = Control<QLineEdit>(&dlg, IDC_SA_ADDRESS);
        edit->setText(QString::fromUtf8(text));
        dlg.SendCommand(IDC_SA_ADDRESS, EN_CHANGE);
    }
    static std::string Caption(CStartAddrDlg& dlg, uint32_t id) { return Text(dlg.GetDlgItem(id)); }
    static bool Enabled(CStartAddrDlg& dlg, uint32_t id) { return dlg.GetDlgItem(id)->isEnabled(); }

    std::vector<std::string> boxes;
};

} // namespace

// The captions and enable states for what is typed (the '&' of a caption is its mnemonic, so an
// address's own '&' is doubled).
TEST_F(StartDialog, CaptionsFollowTheAddress)
{
    struct Row {
        const char* typed;
        const char* mode0;
        const char* mode1;
        const char* mode2;
        bool mode1On, mode3On, extOn;
    } rows[] = {
        {"a", "&addresses that begin with http://a/", "addresses that &begin with ...",
         "a&nywhere within the path of external links", false, true, false},
        {"www.example.com/d1/d2/file.htm", "&addresses that begin with http://www.example.com/d1/d2/",
         "addresses that &begin with http://www.example.com/", "a&nywhere within the path of external links", true,
         true, false},
        {"ftp://ftp.example.org/pub/x.zip", "&files from the directory ftp://ftp.example.org/pub/",
         "addresses that &begin with ftp://ftp.example.org/pub/", "&any files on the server ftp://ftp.example.org/",
         true, false, false},
        {"c:\\dir\\file.htm", "&files that begin with c:/dir/",
         "files on &drive c:", "a&nywhere within the path of external links", true, true, false},
        {"https://secure.test/x/", "&addresses that begin with https://secure.test/x/",
         "addresses that &begin with https://secure.test/", "a&nywhere within the path of external links", true, true,
         false},
        {"http://a&b.test/x&y/", "&addresses that begin with http://a&&b.test/x&&y/",
         "addresses that &begin with http://a&&b.test/", "a&nywhere within the path of external links", true, true,
         false},
        {"http://u:p@host.test/", "&addresses that begin with http://host.test/", "addresses that &begin with ...",
         "a&nywhere within the path of external links", false, true, false},
    };
    for (const Row& row : rows) {
        CStartAddrDlg dlg;
        dlg.m_addressEditable = true;
        dlg.Create();
        Type(dlg, row.typed);
        EXPECT_EQ(row.mode0, Caption(dlg, IDC_SA_BOUNDARY_FIRST)) << row.typed;
        EXPECT_EQ(row.mode1, Caption(dlg, IDC_SA_BOUNDARY_1)) << row.typed;
        EXPECT_EQ(row.mode2, Caption(dlg, IDC_SA_BOUNDARY_2)) << row.typed;
        EXPECT_EQ("files up to", Caption(dlg, IDC_SA_BOUNDARY_3)) << row.typed;
        EXPECT_EQ(row.mode1On, Enabled(dlg, IDC_SA_BOUNDARY_1)) << row.typed;
        EXPECT_EQ(!row.mode1On, dlg.m_placeholderShown) << row.typed;
        EXPECT_EQ(row.mode3On, Enabled(dlg, IDC_SA_BOUNDARY_3)) << row.typed;
        EXPECT_EQ(row.extOn, Enabled(dlg, IDC_SA_EXT_DEPTH)) << row.typed;
        EXPECT_TRUE(Enabled(dlg, IDC_SA_BOUNDARY_FIRST) && Enabled(dlg, IDC_SA_BOUNDARY_2) &&
                    Enabled(dlg, IDC_SA_DEPTH))
            << row.typed;
        EXPECT_EQ(row.typed, Text(dlg.GetDlgItem(IDC_SA_ADDRESS))) << row.typed; // the field keeps what was typed
        EXPECT_TRUE(boxes.empty()) << row.typed;
    }
}

// The external depth is for mode 3; an ftp address has no mode 3 and no external depth; a news
// address allows nothing but mode 0; mailto and gopher are refused while typing.
TEST_F(StartDialog, ModesAndSchemesThatCannotBeUsed)
{
    CStartAddrDlg dlg;
    dlg.m_addressEditable = true;
    dlg.Create();
    Type(dlg, "www.example.com/dir/");
    Control<QRadioButton>(&dlg, IDC_SA_BOUNDARY_3)->click();
    EXPECT_EQ(3, dlg.m_boundary);
    EXPECT_TRUE(Enabled(dlg, IDC_SA_EXT_DEPTH));
    Control<QRadioButton>(&dlg, IDC_SA_BOUNDARY_1)->click();
    EXPECT_EQ(1, dlg.m_boundary);
    EXPECT_FALSE(Enabled(dlg, IDC_SA_EXT_DEPTH));

    // Mode 3 chosen, then an address without it: no external depth either.
    Control<QRadioButton>(&dlg, IDC_SA_BOUNDARY_3)->click();
    Type(dlg, "ftp://ftp.example.org/pub/");
    EXPECT_EQ(3, dlg.m_boundary);
    EXPECT_FALSE(Enabled(dlg, IDC_SA_BOUNDARY_3));
    EXPECT_FALSE(Enabled(dlg, IDC_SA_EXT_DEPTH));
    Control<QRadioButton>(&dlg, IDC_SA_BOUNDARY_1)->click();
    // A depth out of range is told about at OK, not while the address is typed or a mode chosen.
    Control<QLineEdit>(&dlg, IDC_SA_DEPTH)->setText(QStringLiteral("70000"));
    Type(dlg, "www.example.com/dir/");
    Control<QRadioButton>(&dlg, IDC_SA_BOUNDARY_FIRST)->click();
    EXPECT_TRUE(boxes.empty());
    Control<QLineEdit>(&dlg, IDC_SA_DEPTH)->setText(QStringLiteral("3"));

    Type(dlg, "news:comp.lang.c");
    EXPECT_TRUE(dlg.IsDlgButtonChecked(IDC_SA_BOUNDARY_FIRST));
    for (uint32_t id : {IDC_SA_BOUNDARY_1, IDC_SA_BOUNDARY_2, IDC_SA_BOUNDARY_3})
        EXPECT_FALSE(dlg.IsDlgButtonChecked(id)) << id;
    for (uint32_t id : {IDC_SA_BOUNDARY_FIRST, IDC_SA_BOUNDARY_1, IDC_SA_BOUNDARY_2, IDC_SA_BOUNDARY_3, IDC_SA_DEPTH,
                        IDC_SA_EXT_DEPTH})
        EXPECT_FALSE(Enabled(dlg, id)) << id;
    EXPECT_EQ(0, dlg.m_boundary);
    // The captions stay those of the last address.
    EXPECT_EQ("&addresses that begin with http://www.example.com/dir/", Caption(dlg, IDC_SA_BOUNDARY_FIRST));
    quarntest::SaveShot(&dlg, "startaddr-news");

    for (const char* refused : {"gopher://gopher.test/", "mailto:joe@example.com"}) {
        boxes.clear();
        Type(dlg, refused);
        ASSERT_EQ(1u, boxes.size()) << refused;
        EXPECT_EQ(QuarnString(IDS_CANNOT_RETRIEVE_PROTOCOL), boxes[0]);
        EXPECT_EQ("", Text(dlg.GetDlgItem(IDC_SA_ADDRESS))) << refused;
        EXPECT_TRUE(dlg.m_address.IsEmpty());
        // The emptied field is an http address again: everything back on.
        EXPECT_EQ(SCHEME_HTTP, dlg.m_lastScheme) << refused;
        EXPECT_TRUE(Enabled(dlg, IDC_SA_BOUNDARY_3) && Enabled(dlg, IDC_SA_DEPTH)) << refused;
    }
    EXPECT_TRUE(dlg.m_account.IsEmpty()); // "mailto:joe@" is no account and password
}

// Typed in front of an at sign, an account and password fill their fields at once; the address
// keeps what was typed until OK, which shows it without them.
TEST_F(StartDialog, CredentialsInTheAddress)
{
    CStartAddrDlg dlg;
    dlg.m_addressEditable = true;
    dlg.Create();
    QLineEdit* address = Control<QLineEdit>(&dlg, IDC_SA_ADDRESS);
    Control<QLineEdit>(&dlg, IDC_SA_TITLE)->setText(QStringLiteral("typed before"));
    address->setFocus();
    QTest::keyClicks(address, QStringLiteral("http://bob:s3cret@www.example.com/"));
    EXPECT_EQ("bob", Text(dlg.GetDlgItem(IDC_SA_ACCOUNT)));
    EXPECT_EQ("s3cret", Text(dlg.GetDlgItem(IDC_SA_PASSWORD)));
    EXPECT_EQ("http://bob:s3cret@www.example.com/", Text(address));
    EXPECT_EQ("typed before", Text(dlg.GetDlgItem(IDC_SA_TITLE))); // other fields are left alone
    EXPECT_EQ(QLineEdit::Password, Control<QLineEdit>(&dlg, IDC_SA_PASSWORD)->echoMode());
    quarntest::SaveShot(&dlg, "startaddr-credentials");
    Control<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(QDialog::Accepted, dlg.result());
    EXPECT_EQ("http://www.example.com/", Text(address));
    EXPECT_STREQ("http://www.example.com/", dlg.m_address);
    EXPECT_STREQ("bob", dlg.m_account);
    EXPECT_STREQ("s3cret", dlg.m_password);
    EXPECT_STREQ("typed before", dlg.m_title);
}

// OK takes http, ftp and local drives, completed; anything else stays with message 7200.
TEST_F(StartDialog, OkAcceptsHttpFtpAndDrivesOnly)
{
    struct Row {
        const char* typed;
        bool accepted;
        const char* address;
    } rows[] = {
        {"www.example.com", true, "http://www.example.com"},
        {"  http://spaces.test/  ", true, "http://spaces.test/"},
        {"ftp://ftp.example.org/", true, "ftp://ftp.example.org/"},
        {"c:\\dir\\file.htm", true, "c:\\dir\\file.htm"},
        {"https://secure.test/", false, "https://secure.test/"},
        {"news:comp.lang.c", false, "news:comp.lang.c"},
        {"javascript:alert(1)", false, "http://javascript:alert(1)"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        CStartAddrDlg dlg;
        dlg.m_addressEditable = true;
        dlg.Create();
        Type(dlg, row.typed);
        Control<QPushButton>(&dlg, IDOK)->click();
        EXPECT_EQ(row.accepted, dlg.result() == QDialog::Accepted) << row.typed;
        EXPECT_EQ(row.accepted, boxes.empty()) << row.typed;
        if (!row.accepted) {
            ASSERT_EQ(1u, boxes.size()) << row.typed;
            EXPECT_EQ(QuarnString(IDS_CANNOT_RETRIEVE_PROTOCOL), boxes[0]);
            EXPECT_TRUE(dlg.isVisible()) << row.typed;
        }
        EXPECT_STREQ(row.address, dlg.m_address) << row.typed;
    }
}

// The preset values are shown, the ranges and lengths are kept, a mode the radios do not show
// survives OK, and an address given for editing is read-only.
TEST_F(StartDialog, DataExchange)
{
    CStartAddrDlg dlg;
    dlg.m_address = "http://site.test/dir/";
    dlg.m_title = "My site";
    dlg.m_account = "acc";
    dlg.m_password = "pw";
    dlg.m_boundary = 5; // by domain, from a project file
    dlg.m_depth = 9;
    dlg.m_extDepth = 2;
    dlg.Create();
    EXPECT_TRUE(Control<QLineEdit>(&dlg, IDC_SA_ADDRESS)->isReadOnly());
    EXPECT_EQ("http://site.test/dir/", Text(dlg.GetDlgItem(IDC_SA_ADDRESS)));
    EXPECT_EQ("My site", Text(dlg.GetDlgItem(IDC_SA_TITLE)));
    EXPECT_EQ("9", Text(dlg.GetDlgItem(IDC_SA_DEPTH)));
    EXPECT_EQ("2", Text(dlg.GetDlgItem(IDC_SA_EXT_DEPTH)));
    for (uint32_t id : {IDC_SA_BOUNDARY_FIRST, IDC_SA_BOUNDARY_1, IDC_SA_BOUNDARY_2, IDC_SA_BOUNDARY_3})
        EXPECT_FALSE(dlg.IsDlgButtonChecked(id));
    quarntest::SaveShot(&dlg, "startaddr-properties");

    Control<QLineEdit>(&dlg, IDC_SA_DEPTH)->setText(QStringLiteral("65501"));
    Control<QPushButton>(&dlg, IDOK)->click();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Please enter an integer between 0 and 65500.", boxes[0]);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(IDC_SA_DEPTH, dlg.LastFailedId());

    Control<QLineEdit>(&dlg, IDC_SA_DEPTH)->setText(QStringLiteral("65500"));
    Control<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(QDialog::Accepted, dlg.result());
    EXPECT_EQ(65500, dlg.m_depth);
    EXPECT_EQ(5, dlg.m_boundary);

    // The limits of typing: 62 bytes of account and password, 128 of title.
    CStartAddrDlg typed;
    typed.m_addressEditable = true;
    typed.Create();
    EXPECT_FALSE(Control<QLineEdit>(&typed, IDC_SA_ADDRESS)->isReadOnly());
    QLineEdit* account = Control<QLineEdit>(&typed, IDC_SA_ACCOUNT);
    account->setFocus();
    QTest::keyClicks(account, QString(70, QLatin1Char('a')));
    EXPECT_EQ(62, account->text().size());
    QLineEdit* title = Control<QLineEdit>(&typed, IDC_SA_TITLE);
    title->setFocus();
    QTest::keyClicks(title, QString(140, QLatin1Char('t')));
    EXPECT_EQ(128, title->text().size());
}

// Pictures of the dialog's states, looked at by hand: new and empty, an address with a path, an
// ftp address, a drive.
TEST_F(StartDialog, Pictures)
{
    struct Shot {
        const char* name;
        const char* typed;
    } shots[] = {
        {"startaddr-new", ""},
        {"startaddr-http", "www.example.com/docs/guide/index.html"},
        {"startaddr-ftp", "ftp://ftp.example.org/pub/linux/"},
        {"startaddr-drive", "d:\\web\\site\\index.htm"},
    };
    for (const Shot& shot : shots) {
        CStartAddrDlg dlg;
        dlg.m_addressEditable = true;
        dlg.Create();
        if (*shot.typed)
            Type(dlg, shot.typed);
        EXPECT_TRUE(quarntest::HasContent(quarntest::SaveShot(&dlg, shot.name))) << shot.name;
    }
}

// ---- Through the main window ----

class StartCommandsUi : public quarntest::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(Start());
        doc = app->GetDocument();
        ASSERT_NE(nullptr, doc);
        tree = CPageTree::Get();
        ASSERT_NE(nullptr, tree);
        doc->SetPathName(dir.File("site.kvd").c_str());
        QGuiApplication::clipboard()->clear();
    }
    // A root with its starting address, in the tree and selected there.
    int AddRoot(const char* address, BYTE boundary, const char* account, const char* password, const char* title)
    {
        CUrl url(address, theDefaultUrl, false);
        bool isNew = false;
        const int root = doc->m_db.Add(url, LINK_HREF, ADDR_NONE, &isNew);
        doc->m_db.StartAddrs().Add(CStartAddr(0, boundary, account, password, title, 6, 1, static_cast<DWORD>(root)));
        doc->ShowInTree(*doc->m_db.GetRecord(root), false, false);
        tree->SelectItem(tree->FindAddressItem(root));
        return root;
    }
    // The state of a command of the window's menus and tool bar.
    bool Enabled(uint32_t id)
    {
        Frame()->UpdateCommandUI();
        return Frame()->IsCommandEnabled(id);
    }
    // The state the commands' own target gives (also to one that only a context menu holds).
    bool TargetEnables(uint32_t id)
    {
        CStartCommands commands(doc);
        CCmdUI ui(id);
        return commands.OnUpdateCommand(ui) && ui.m_enabled;
    }

    quarntest::TempDir dir{"quarn-startui"};
    CPageTree* tree = nullptr;
    CQuarnDoc* doc = nullptr;
};

TEST_F(StartCommandsUi, NewStartingAddressThroughTheDialog)
{
    SetModalDriver([](QDialog* window) {
        auto* edit = Control<QLineEdit>(window, IDC_SA_ADDRESS);
        EXPECT_FALSE(edit->isReadOnly());
        edit->setText(QStringLiteral("www.example.com/start/"));
        static_cast<CDialog*>(window)->SendCommand(IDC_SA_ADDRESS, EN_CHANGE);
        Control<QLineEdit>(window, IDC_SA_TITLE)->setText(QStringLiteral("Example"));
        Control<QRadioButton>(window, IDC_SA_BOUNDARY_2)->click();
        Control<QPushButton>(window, IDOK)->click();
    });
    EXPECT_TRUE(Enabled(ID_NEW_STARTING_ADDRESS));
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_NEW_STARTING_ADDRESS));
    ASSERT_EQ(1, doc->m_db.StartAddrs().GetCount());
    EXPECT_STREQ("Example", doc->m_db.StartAddrs()[0].GetTitle());
    EXPECT_EQ(2, doc->m_db.StartAddrs()[0].GetBoundary());
    EXPECT_EQ(2, doc->m_lastBoundary);
    CUrl url("http://www.example.com/start/", theDefaultUrl, false);
    EXPECT_EQ(0, doc->m_db.Find(url));
    EXPECT_NE(nullptr, tree->FindAddressItem(0));
    EXPECT_EQ(QStringLiteral("Example"), CPageTree::ItemText(0));
    EXPECT_TRUE(TargetEnables(ID_DELETE_ADDRESS));
    doc->SetPathName("");
    EXPECT_FALSE(TargetEnables(ID_DELETE_ADDRESS)); // an unsaved project has no folder
    EXPECT_FALSE(Enabled(ID_RELINK_ALL));
    doc->SetPathName(dir.File("site.kvd").c_str());

    doc->MoveRun(RunEvent::Start);
    EXPECT_FALSE(Enabled(ID_NEW_STARTING_ADDRESS));
    EXPECT_FALSE(Enabled(ID_CLEAR_DATABASE));
    EXPECT_FALSE(Enabled(ID_RELINK_ALL));
    EXPECT_TRUE(Enabled(ID_STARTING_ADDRESS_PROPERTIES));
    EXPECT_TRUE(TargetEnables(ID_DELETE_ADDRESS));
    doc->MoveRun(RunEvent::End);
    doc->MoveRun(RunEvent::Finish);
}

// Copy Url and Paste over the system clipboard: the text beside the program's own block, whose
// password stays in this process.
TEST_F(StartCommandsUi, CopyAndPasteOverTheClipboard)
{
    AddRoot("http://site.test/", 2, "acc", "secret-pw", "Site");
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_EDIT_COPY));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(QStringLiteral("http://site.test/"), data->text());
    const QByteArray block = data->data(QString::fromLatin1(START_ADDRESS_MIME_TYPE));
    ASSERT_EQ(394, block.size());
    EXPECT_EQ(QByteArray(64, '\0'), block.mid(70, 64)); // what other programs see: no password
    EXPECT_EQ(QByteArray("acc"), block.mid(6, 3));
    EXPECT_TRUE(Enabled(ID_EDIT_PASTE));

    // Pasted as a new address with the block's values, the password back from this process.
    auto* changed = new QMimeData;
    changed->setText(QStringLiteral("http://other.test/x/\r\nsecond line"));
    changed->setData(QString::fromLatin1(START_ADDRESS_MIME_TYPE), block);
    QGuiApplication::clipboard()->setMimeData(changed);
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_EDIT_PASTE));
    ASSERT_EQ(2, doc->m_db.StartAddrs().GetCount());
    const CStartAddr& pasted = doc->m_db.StartAddrs()[1];
    EXPECT_STREQ("acc", pasted.GetAccount());
    EXPECT_STREQ("secret-pw", pasted.GetPassword());
    EXPECT_EQ(2, pasted.GetBoundary());
    EXPECT_EQ(6, pasted.GetDepth());
    CUrl other("http://other.test/x/", theDefaultUrl, false);
    EXPECT_EQ(static_cast<DWORD>(doc->m_db.Find(other)), pasted.GetAddressIndex());

    // Text alone (another program's): the last values, no account or password.
    QGuiApplication::clipboard()->setText(QStringLiteral("http://plain.test/"));
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_EDIT_PASTE));
    ASSERT_EQ(3, doc->m_db.StartAddrs().GetCount());
    EXPECT_STREQ("", doc->m_db.StartAddrs()[2].GetAccount());
    EXPECT_STREQ("", doc->m_db.StartAddrs()[2].GetPassword());
    EXPECT_EQ(doc->m_lastDepth, doc->m_db.StartAddrs()[2].GetDepth());
}

// Properties of the starting address of the page selected in the tree: the address read-only,
// the rest preset, and the tree shows the new title.
TEST_F(StartCommandsUi, PropertiesOfTheSelectedStartingAddress)
{
    const int root = AddRoot("http://site.test/", 1, "acc", "pw", "Old title");
    doc->m_db.StartAddrs()[0].SetLastRun(4321);
    EXPECT_EQ(root, tree->GetSelectedAddress());
    EXPECT_EQ(QStringLiteral("Old title"), CPageTree::ItemText(root));
    std::string shownAddress, shownTitle;
    bool readOnly = false;
    SetModalDriver([&](QDialog* window) {
        auto* address = Control<QLineEdit>(window, IDC_SA_ADDRESS);
        shownAddress = address->text().toStdString();
        readOnly = address->isReadOnly();
        auto* title = Control<QLineEdit>(window, IDC_SA_TITLE);
        shownTitle = title->text().toStdString();
        quarntest::SaveShot(window, "startaddr-properties-window");
        title->setText(QStringLiteral("New title"));
        Control<QPushButton>(window, IDOK)->click();
    });
    EXPECT_TRUE(Enabled(ID_STARTING_ADDRESS_PROPERTIES));
    EXPECT_TRUE(Frame()->ExecuteCommand(ID_STARTING_ADDRESS_PROPERTIES));
    EXPECT_EQ("http://site.test/", shownAddress);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ("Old title", shownTitle);
    EXPECT_STREQ("New title", doc->m_db.StartAddrs()[0].GetTitle());
    EXPECT_STREQ("pw", doc->m_db.StartAddrs()[0].GetPassword());
    EXPECT_EQ(4321u, doc->m_db.StartAddrs()[0].GetLastRun());
    EXPECT_EQ(QStringLiteral("New title"), CPageTree::ItemText(root));
}
