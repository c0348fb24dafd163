/*
 * Serves numbered panes from two sources: pane 0 is the bar's own message, higher numbers are
 * labels that Create adds. Create must run first; until then texts set are dropped and reads are
 * empty.
 */
#include "platform/gui/statuspanes.h"

#include <QLabel>
#include <QStatusBar>

bool CStatusPanes::Create(QStatusBar* bar, int count, int width)
{
    if (!bar)
        return false;
    m_bar = bar;
    // A count of 3 makes panes 1 and 2. The bar is the labels' parent and deletes them with
    // itself.
    for (int i = 1; i < count; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane") + QString::number(i));
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(width);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setIndent(3);
        bar->addPermanentWidget(label);
        m_panes.append(label);
    }
    return true;
}

void CStatusPanes::SetPaneText(int pane, const QString& text)
{
    if (pane == 0) {
        if (m_bar && m_bar->currentMessage() != text)
            m_bar->showMessage(text);
        return;
    }
    if (QLabel* label = Pane(pane))
        if (label->text() != text)
            label->setText(text);
}

QString CStatusPanes::GetPaneText(int pane) const
{
    if (pane == 0)
        return m_bar ? m_bar->currentMessage() : QString();
    QLabel* label = Pane(pane);
    return label ? label->text() : QString();
}

QLabel* CStatusPanes::Pane(int pane) const
{
    // Pane 1 is m_panes[0]; pane 0 has no label and gives null.
    return pane >= 1 && pane <= m_panes.size() ? m_panes[pane - 1] : nullptr;
}
