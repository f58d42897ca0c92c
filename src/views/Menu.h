#pragma once

#include <string>
#include <vector>

namespace orvane {

// A popup menu as data: the views decide which items a popup holds, the widget
// layer only draws it and reports the chosen command id back.
struct MenuItem {
    enum class Kind { Command, Submenu, Separator };

    Kind kind = Kind::Command;
    int commandId = 0;  // Command items only
    std::string text;   // with the '&' of the mnemonic, as shown
    bool checked = false;
    std::vector<MenuItem> children;  // Submenu items only

    static MenuItem Command(int id, std::string text, bool checked = false);
    static MenuItem Submenu(std::string text, std::vector<MenuItem> children);
    static MenuItem Separator();

    bool operator==(const MenuItem&) const = default;
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
    // Command images bound to the items: command firstImageCommand + k gets image k
    // of the view's image list. 0 when the menu has no images.
    int firstImageCommand = 0;

    // Removes the item of a command wherever it is, submenus included; removing an
    // item that is already gone does nothing. Submenus and separators stay.
    void RemoveCommand(int commandId);
    bool HasCommand(int commandId) const;
    // Command ids of every command item, depth first in display order.
    std::vector<int> CommandIds() const;
    bool Empty() const { return items.empty(); }

    bool operator==(const Menu&) const = default;
};

}  // namespace orvane
