/*
 * Runs three small dialogs: a picture window with the version drawn on it, a support window that
 * shows version and system facts and opens the web page or a mail, and one that edits a single
 * number. The picture window loads its bitmap and palette in OnInitDialog, and paintEvent draws
 * from these members, so loading has to come first.
 */
#include "ui/smalldlgs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>

#include "platform/gui/ddx.h"
#include "platform/gui/desktop.h"
#include "platform/gui/guitext.h"
#include "platform/gui/msgbox.h"
#include "project/stringtable.h"
#include "ui/aboutpicture.h"
#include "ui/dialogres.h"
#include "ui/messages.h"

namespace
{

enum : UINT {
    IDS_NO_BROWSER = 7177,
    IDS_NO_MAIL_PROGRAM = 7179,
};

} // namespace

// ---- About ----

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(IDD_ABOUTBOX, parent)
{
    // No caption: the picture is the whole window.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

CAboutDlg::~CAboutDlg()
{
    // Releases the palette that OnInitDialog created from the picture.
    m_palette.DeleteObject();
}

bool CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::vector<BYTE>& bitmap = AboutBitmap();
    // Only a pointer and a size are kept, so the picture's bytes must outlive the dialog.
    m_bitmap = bitmap.data();
    m_bitmapSize = bitmap.size();
    CreateDibPalette(m_bitmap, m_bitmapSize, m_palette);
    // The window is the picture's size, its button in the picture's corner.
    const int width = DibWidth(m_bitmap, m_bitmapSize);
    const int height = DibHeight(m_bitmap, m_bitmapSize);
    // A picture without a usable size leaves the template's layout as it is.
    if (width > 0 && height > 0) {
        setFixedSize(width, height);
        if (QWidget* ok = GetDlgItem(IDOK))
            ok->move(width - ok->width() - 12, height - ok->height() - 12);
    }
    // Centring comes after the resize because rect() must already have the final size.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect whole(0, 0, DibWidth(m_bitmap, m_bitmapSize), DibHeight(m_bitmap, m_bitmapSize));
    // Source and target are the same rectangle, so the picture is drawn unscaled. Without a
    // palette a null pointer is passed.
    PaintDib(painter, whole, m_bitmap, m_bitmapSize, whole, m_palette.IsAttached() ? &m_palette : nullptr);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QString version = BytesToDisplay(GetVersionString().GetString());
    painter.drawText(QRect(VERSION_X, VERSION_Y, width() - VERSION_X, height() - VERSION_Y),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, version);
}

// ---- Technical Support ----

CTechSupportDlg::CTechSupportDlg(QWidget* parent) : CDialog(IDD_TECH_SUPPORT, parent)
{
}

QString CTechSupportDlg::SystemFacts()
{
    // One arg call with all the values fills the places in a single pass, so a '%' inside a value
    // is not taken for another place.
    return QStringLiteral("%1 (%2 %3, %4); Qt %5")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture(), QString::fromLatin1(qVersion()));
}

bool CTechSupportDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_SUPPORT_VERSION, GetVersionString().GetString());
    SetDlgItemText(IDC_SUPPORT_SYSTEM, DisplayToBytes(SystemFacts()));
    return true;
}

bool CTechSupportDlg::OnCommand(uint32_t id, int code)
{
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_SUPPORT_WEB) {
        // If the desktop cannot open the page, the message ends with the address so the user can
        // still read it.
        if (!Desktop().OpenUrl(QUARN_SUPPORT_WEB))
            AfxMessageBox(BytesToDisplay(std::string(QuarnString(IDS_NO_BROWSER)) + QUARN_SUPPORT_WEB));
        return true;
    }
    if (id == IDC_SUPPORT_MAIL) {
        if (!Desktop().OpenUrl(std::string("mailto:") + QUARN_SUPPORT_MAIL))
            AfxMessageBox(BytesToDisplay(std::string(QuarnString(IDS_NO_MAIL_PROGRAM)) + QUARN_SUPPORT_MAIL + "."));
        return true;
    }
    return false;
}

// ---- Free Space Limit ----

CFreeSpaceDlg::CFreeSpaceDlg(QWidget* parent) : CDialog(IDD_FREE_SPACE, parent)
{
}

void CFreeSpaceDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_FREE_SPACE_MB, m_freeSpaceMB);
}
