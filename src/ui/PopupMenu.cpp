/*
 * Turns the data Menu into a QMenu tree. AddItems walks the items recursively and stores each
 * command id as its action's data; CommandOf reads it back, so Exec and CommandActions work on any
 * popup that Build made. Collect lists the command actions in display order for callers that
 * update them.
 */
#include "ui/PopupMenu.h"

#include <QAction>

namespace orvane {

namespace {

void AddItems(QMenu& popup, const std::vector<MenuItem>& items, const Menu& menu, const std::vector<QPixmap>& images)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::Separator: popup.addSeparator(); break;
        case MenuItem::Kind::Submenu: {
            QMenu* sub = popup.addMenu(QString::fromStdString(item.text));
            // Submenus get the same menu and images, so the image range counts commands at every
            // level.
            AddItems(*sub, item.children, menu, images);
            break;
        }
        case MenuItem::Kind::Command: {
            QAction* action = popup.addAction(QString::fromStdString(item.text));
            action->setData(item.commandId);
            if (!item.enabled) {
                // Shown greyed, with why, where the pointer rests on it.
                action->setEnabled(false);
                action->setToolTip(QString::fromStdString(item.reason));
                action->setStatusTip(QString::fromStdString(item.reason));
            }
            // Only checked items become checkable; unchecked ones stay plain actions.
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // With firstImageCommand 200, command 203 takes images[3] when there are at least four
            // images. A firstImageCommand of 0 means no icons.
            const int image = item.commandId - menu.firstImageCommand;
            if (menu.firstImageCommand != 0 && image >= 0 && image < static_cast<int>(images.size())) {
                action->setIcon(QIcon(images[static_cast<std::size_t>(image)]));
            }
            break;
        }
        }
    }
}

void Collect(const QMenu& popup, std::vector<QAction*>& out)
{
    // Submenu actions are entered, not listed, and separators are skipped, so only command actions
    // come back.
    for (QAction* action : popup.actions()) {
        if (QMenu* sub = action->menu()) {
            Collect(*sub, out);
        } else if (!action->isSeparator()) {
            out.push_back(action);
        }
    }
}

}  // namespace

std::unique_ptr<QMenu> PopupMenu::Build(const Menu& menu, const std::vector<QPixmap>& images, QWidget* parent)
{
    auto popup = std::make_unique<QMenu>(parent);
    popup->setTitle(QString::fromStdString(menu.title));
    // Lets the disabled items' reasons show as tool tips.
    popup->setToolTipsVisible(true);
    AddItems(*popup, menu.items, menu, images);
    return popup;
}

int PopupMenu::Exec(QMenu& popup, const QPoint& globalPos)
{
    // exec returns null when the popup is dismissed, and CommandOf turns that into 0.
    return CommandOf(popup.exec(globalPos));
}

int PopupMenu::CommandOf(const QAction* action)
{
    if (action == nullptr)
        return 0;
    bool ok = false;
    // An action without integer data and a command id of 0 both read as 0.
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

std::vector<QAction*> PopupMenu::CommandActions(const QMenu& popup)
{
    std::vector<QAction*> actions;
    Collect(popup, actions);
    return actions;
}

}  // namespace orvane
