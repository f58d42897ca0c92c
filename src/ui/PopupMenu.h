#pragma once

// Draws the views' menus (Menu, as data) as Qt popup menus and reports the chosen
// command back. Each command action carries its command id as its data.
//
// Threads: user-interface thread only.

#include <memory>
#include <vector>

#include <QMenu>
#include <QPixmap>

#include "views/Menu.h"

namespace orvane {

class PopupMenu {
public:
    // A popup with the menu's items in order; command k of the menu's image range
    // (firstImageCommand + k) gets images[k] as its icon.
    static std::unique_ptr<QMenu> Build(const Menu& menu, const std::vector<QPixmap>& images, QWidget* parent);
    // Shows the popup at a screen point and returns the chosen command id, 0 when
    // the popup was dismissed.
    static int Exec(QMenu& popup, const QPoint& globalPos);
    // The command id of an action of a built popup, 0 for none.
    static int CommandOf(const QAction* action);
    // Every command action of a popup, submenus included, in display order.
    static std::vector<QAction*> CommandActions(const QMenu& popup);
};

}  // namespace orvane
