// The address context menu that the tree and the file list share: menu 217 for files or 218 for
// pages, headed by the shell verbs of the first selected record's file type and the two fixed
// entries "Open with..." and "Properties...", whose commands 4000 on the main window handles.
// Also the resources of the two views (the menus and the image strips).
#pragma once

#include <QPoint>

#include <cstdint>

class CFrameWnd;
class CResourceTable;
class QMenu;

// Builds the menu's pop-up for the frame (the caller owns it) and fills the verb list; null when
// the resource is missing.
QMenu* BuildAddressMenu(CFrameWnd* frame, uint32_t menuId);
// Builds the menu and shows it at the screen point, owned by the main window, which carries out
// the chosen command.
void ShowAddressContextMenu(uint32_t menuId, const QPoint& globalPosition);

// Menus 217 and 218, bitmaps 151 and 152.
void AddViewResources(CResourceTable& table);
