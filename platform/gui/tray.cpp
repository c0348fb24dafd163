/*
 * Keeps the state of a tray icon and reports clicks on it to a target window as a message carrying
 * the icon's id and a mouse code. Add must come before Modify; both succeed even when no real
 * QSystemTrayIcon is made, since m_added alone tracks whether the icon counts as present.
 */
#include "platform/gui/tray.h"

#include <QSystemTrayIcon>

namespace
{

// Negative asks the desktop, 0 claims no tray, 1 claims one; either claim also keeps a real icon
// from being created.
int g_trayOverride = -1;

// A real icon is drawn only where the desktop really has a tray.
bool DesktopHasTray()
{
    return g_trayOverride < 0 && QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

CTrayIcon::~CTrayIcon()
{
    Delete();
}

bool CTrayIcon::IsTrayAvailable()
{
    return g_trayOverride >= 0 ? g_trayOverride != 0 : QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::OverrideTrayAvailable(int available)
{
    g_trayOverride = available < 0 ? -1 : (available ? 1 : 0);
}

bool CTrayIcon::Add(HWND target, UINT callbackMessage, UINT id, const QIcon& icon, const QString& tip)
{
    m_target = target;
    m_message = callbackMessage;
    m_id = id;
    m_added = true;
    m_tip = tip;
    if (DesktopHasTray()) {
        if (!m_icon) {
            m_icon = new QSystemTrayIcon();
            // The connection captures this, so the destructor has to delete the icon through
            // Delete.
            QObject::connect(m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    Clicked(WM_LBUTTONDOWN);
                else if (reason == QSystemTrayIcon::Context)
                    Clicked(WM_RBUTTONDOWN);
            });
        }
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
        m_icon->show();
    }
    return true;
}

bool CTrayIcon::Modify(const QIcon& icon, const QString& tip)
{
    if (!m_added)
        return false;
    m_tip = tip;
    // Null when Add found no desktop tray; the tip is still kept.
    if (m_icon) {
        m_icon->setIcon(icon);
        m_icon->setToolTip(tip);
    }
    return true;
}

bool CTrayIcon::Delete()
{
    const bool was = m_added;
    m_added = false;
    delete m_icon;
    m_icon = nullptr;
    return was;
}

void CTrayIcon::Clicked(UINT mouseMessage)
{
    if (m_target)
        SendMessage(m_target, m_message, m_id, static_cast<LPARAM>(mouseMessage));
}
