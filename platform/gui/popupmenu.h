// Popup menus of menu resources for windows that are not frames (a dialog's or a page's button
// menu): the menu is built from the resource, shown at a point, and the chosen command id handed
// back to the caller, which routes it itself. Text after a TAB shows in the menu's right column.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>

class QMenu;

// The entries of popup popupIndex of the menu resource, each carrying its command id (as its
// object name and data); null when there is no such popup. The caller owns the menu.
QMenu* LoadMenuPopup(uint32_t menuId, int popupIndex);

// Shows the menu with its top-left corner at the point and waits for a choice: the chosen
// command id, 0 when the menu was closed without one.
uint32_t TrackMenuPopup(QMenu* menu, const QPoint& globalTopLeft);

// Tests choose instead of the user: the hook gets the menu and the point and returns the command
// id (0 for none). Empty: menus are shown.
using PopupMenuHook = std::function<uint32_t(QMenu* menu, const QPoint& globalTopLeft)>;
void SetPopupMenuHook(PopupMenuHook hook);
