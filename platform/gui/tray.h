// The notification-area icon. Clicks arrive at the owner's message target as its callback
// message, wParam the icon's id and lParam WM_LBUTTONDOWN or WM_RBUTTONDOWN, as the owner
// expects. Where the desktop has no tray, nothing is drawn; the icon still keeps its state, and
// a window that relies on it must never hide itself (IsTrayAvailable).
#pragma once

#include <QIcon>
#include <QString>

#include <cstdint>

#include "platform/message.h"

class QSystemTrayIcon;

constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_RBUTTONDOWN = 0x0204;

class CTrayIcon
{
public:
    CTrayIcon() = default;
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon (again, when it is there already); the tip is plain text.
    bool Add(HWND target, UINT callbackMessage, UINT id, const QIcon& icon, const QString& tip);
    // Changes icon and tip of an icon that was added; false when there is none.
    bool Modify(const QIcon& icon, const QString& tip);
    bool Delete();

    bool IsAdded() const { return m_added; }
    const QString& Tip() const { return m_tip; }
    // The image shown, as an icon key of the caller's (what Add or Modify was told).
    void SetIconKey(uint32_t key) { m_iconKey = key; }
    uint32_t IconKey() const { return m_iconKey; }

    // Whether the desktop shows tray icons; tests may decide it (1 yes, 0 no, -1 ask the desktop).
    static bool IsTrayAvailable();
    static void OverrideTrayAvailable(int available);

private:
    void Clicked(UINT mouseMessage);

    QSystemTrayIcon* m_icon = nullptr;
    HWND m_target = 0;
    UINT m_message = 0;
    UINT m_id = 0;
    bool m_added = false;
    QString m_tip;
    uint32_t m_iconKey = 0;
};
