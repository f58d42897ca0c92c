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
    // A command the selection cannot take is shown disabled, with why, rather than left out.
    bool enabled = true;
    std::string reason;              // why it is disabled; empty while enabled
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
    // Disables the item of a command wherever it is, saying why; an item disabled
    // already keeps its first reason.
    void DisableCommand(int commandId, const std::string& reason);
    // Whether the menu shows the command (enabled or not).
    bool HasCommand(int commandId) const;
    // Command ids of every command item, depth first in display order.
    std::vector<int> CommandIds() const;
    // The same, of the enabled items only: what the menu offers.
    std::vector<int> EnabledCommandIds() const;
    // Why the command's item is disabled; empty when it is enabled or missing.
    std::string DisabledReason(int commandId) const;
    bool Empty() const { return items.empty(); }

    bool operator==(const Menu&) const = default;
};

}  // namespace orvane
