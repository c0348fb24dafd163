/*
 * Builds a QMenu from one popup of a flat menu resource, in which an entry's depth marks its
 * level, and reduces the user's choice to a command id.
 */
#include "platform/gui/popupmenu.h"

#include <QAction>
#include <QMenu>

#include "platform/gui/guitext.h"
#include "platform/gui/resource.h"

namespace
{

PopupMenuHook& Hook()
{
    static PopupMenuHook hook;
    return hook;
}

} // namespace

QMenu* LoadMenuPopup(uint32_t menuId, int popupIndex)
{
    const MenuRes* res = Resources()->Menu(menuId);
    if (!res)
        return nullptr;
    int index = -1;
    size_t at = 0;
    while (at < res->count) {
        const MenuItemRes& top = res->items[at++];
        // Only entries of depth 0 advance index. For depths 0, 1, 1, 0, 1 and popupIndex 1, the
        // entry at position 3 matches and position 4 fills the menu; the next depth 0 would end
        // it.
        if (top.depth != 0 || ++index != popupIndex)
            continue;
        auto* menu = new QMenu(BytesToDisplay(top.text));
        for (; at < res->count && res->items[at].depth > 0; ++at) {
            const MenuItemRes& item = res->items[at];
            if (!item.text) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(BytesToDisplay(item.text));
            action->setObjectName(QString::number(item.id));
            action->setData(item.id);
        }
        return menu;
    }
    return nullptr;
}

uint32_t TrackMenuPopup(QMenu* menu, const QPoint& globalTopLeft)
{
    if (!menu)
        return 0;
    if (Hook())
        return Hook()(menu, globalTopLeft);
    QAction* chosen = menu->exec(globalTopLeft);
    // An entry whose command id is 0 looks the same to the caller as no choice.
    return chosen && chosen->data().isValid() ? chosen->data().toUInt() : 0;
}

void SetPopupMenuHook(PopupMenuHook hook)
{
    Hook() = std::move(hook);
}
