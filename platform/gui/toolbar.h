// A tool bar built from a tool-bar resource whose buttons take their images from an image list
// (a bitmap resource cut into equal pieces), so that a program can change a button's image as
// its state changes. A button's tool tip is asked of the owner each time the pointer rests on it
// and shown as plain text. Clicks go to the owner's command handler with the button's id.
#pragma once

#include <QList>
#include <QPixmap>
#include <QToolBar>

#include <cstdint>
#include <functional>
#include <vector>

class CToolBar : public QToolBar
{
public:
    CToolBar(const QString& title, QWidget* parent);

    // The buttons of the tool-bar resource, each showing image 0; false when there is none.
    bool LoadToolBar(uint32_t resourceId, const QList<QPixmap>& images);
    void SetCommandHandler(std::function<void(uint32_t id)> handler) { m_onCommand = std::move(handler); }
    void SetToolTipProvider(std::function<QString(uint32_t id)> provider) { m_tipFor = std::move(provider); }

    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    uint32_t GetItemID(int index) const;
    QAction* ButtonAction(int index) const;
    // The image of a button, an index into the image list; out-of-range indexes change nothing.
    void SetButtonImage(int index, int image);
    int GetButtonImage(int index) const;
    // The tool tip the pointer would get over the button now.
    QString ToolTipFor(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button {
        uint32_t id;
        QAction* action;
        int image;
    };
    std::vector<Button> m_buttons;
    QList<QIcon> m_icons;
    std::function<void(uint32_t)> m_onCommand;
    std::function<QString(uint32_t)> m_tipFor;
};
