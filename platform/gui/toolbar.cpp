/*
 * Builds buttons from a resource and keeps an id, action and image index for each in m_buttons,
 * which the index-based methods share. Clicks pass the id to the command handler, while tool-tip
 * events are caught by an event filter on the button widgets and answered through ToolTipFor.
 */
#include "platform/gui/toolbar.h"

#include <QAction>
#include <QHelpEvent>
#include <QToolTip>

#include "platform/gui/guitext.h"
#include "platform/gui/resource.h"

CToolBar::CToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
}

bool CToolBar::LoadToolBar(uint32_t resourceId, const QList<QPixmap>& images)
{
    const ToolbarRes* res = Resources()->Toolbar(resourceId);
    if (!res)
        return false;
    m_icons.clear();
    for (const QPixmap& image : images)
        m_icons.append(QIcon(image));
    if (!images.isEmpty())
        setIconSize(images.first().size());
    for (size_t i = 0; i < res->count; ++i) {
        const uint32_t id = res->buttons[i];
        // A gap gets no entry in m_buttons, so indexes count real buttons only: for ids 10, 0, 20,
        // index 1 is 20.
        if (id == 0) {
            addSeparator();
            continue;
        }
        // With an empty image list value(0) gives a null icon.
        QAction* action = addAction(m_icons.value(0), QString());
        action->setObjectName(QString::number(id));
        // The handler is looked up at the click, so it may be set or replaced after loading.
        connect(action, &QAction::triggered, this, [this, id]() {
            if (m_onCommand)
                m_onCommand(id);
        });
        if (QWidget* button = widgetForAction(action)) {
            button->setObjectName(QStringLiteral("button") + QString::number(id));
            button->installEventFilter(this);
        }
        m_buttons.push_back({id, action, 0});
    }
    return true;
}

uint32_t CToolBar::GetItemID(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].id : 0;
}

QAction* CToolBar::ButtonAction(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].action : nullptr;
}

void CToolBar::SetButtonImage(int index, int image)
{
    if (index < 0 || index >= GetButtonCount() || image < 0 || image >= m_icons.size())
        return;
    Button& button = m_buttons[static_cast<size_t>(index)];
    if (button.image == image)
        return;
    button.image = image;
    button.action->setIcon(m_icons[image]);
}

int CToolBar::GetButtonImage(int index) const
{
    return index >= 0 && index < GetButtonCount() ? m_buttons[static_cast<size_t>(index)].image : -1;
}

QString CToolBar::ToolTipFor(int index) const
{
    const uint32_t id = GetItemID(index);
    if (!id)
        return QString();
    // A provider replaces the string resource entirely; its empty answer means no tip.
    return m_tipFor ? m_tipFor(id) : CommandTip(id);
}

bool CToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QToolBar::eventFilter(watched, event);
    for (int i = 0; i < GetButtonCount(); ++i) {
        if (widgetForAction(m_buttons[static_cast<size_t>(i)].action) != watched)
            continue;
        const QString tip = ToolTipFor(i);
        auto* help = static_cast<QHelpEvent*>(event);
        // Hiding clears a tip still showing from elsewhere.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PlainToolTip(tip), static_cast<QWidget*>(watched));
        // Consuming the event keeps the button from showing its own tip.
        return true;
    }
    return QToolBar::eventFilter(watched, event);
}
