/*
 * Builds menu items and edits or queries a menu's item tree, where submenus nest recursively. Each
 * Menu method walks every level depth first. Removal and disabling edit items in place through
 * recursive helpers. Queries first flatten the command items into pointers in display order, then
 * read from that list.
 */
#include "views/Menu.h"

#include <algorithm>

namespace orvane {

MenuItem MenuItem::Command(int id, std::string text, bool checked)
{
    MenuItem item;
    item.kind = Kind::Command;
    item.commandId = id;
    item.text = std::move(text);
    item.checked = checked;
    return item;
}

MenuItem MenuItem::Submenu(std::string text, std::vector<MenuItem> children)
{
    MenuItem item;
    item.kind = Kind::Submenu;
    item.text = std::move(text);
    item.children = std::move(children);
    return item;
}

MenuItem MenuItem::Separator()
{
    MenuItem item;
    item.kind = Kind::Separator;
    return item;
}

namespace {

void RemoveFrom(std::vector<MenuItem>& items, int commandId)
{
    // Command items are erased at this level before recursing into submenus. A submenu left empty,
    // and separators next to removed items, stay.
    std::erase_if(items, [commandId](const MenuItem& item) {
        return item.kind == MenuItem::Kind::Command && item.commandId == commandId;
    });
    for (MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Submenu)
            RemoveFrom(item.children, commandId);
    }
}

void Disable(std::vector<MenuItem>& items, int commandId, const std::string& reason)
{
    for (MenuItem& item : items) {
        // Only enabled items take a reason, so a later call never overwrites the first. Every
        // matching item is disabled, including a command that appears in several places.
        if (item.kind == MenuItem::Kind::Command && item.commandId == commandId && item.enabled) {
            item.enabled = false;
            item.reason = reason;
        }
        if (item.kind == MenuItem::Kind::Submenu)
            Disable(item.children, commandId, reason);
    }
}

void CollectItems(const std::vector<MenuItem>& items, std::vector<const MenuItem*>& out)
{
    // Separators and the submenu items themselves are skipped. The pointers stay good only while
    // `items` is unchanged.
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command)
            out.push_back(&item);
        if (item.kind == MenuItem::Kind::Submenu)
            CollectItems(item.children, out);
    }
}

}  // namespace

void Menu::RemoveCommand(int commandId)
{
    RemoveFrom(items, commandId);
}

void Menu::DisableCommand(int commandId, const std::string& reason)
{
    Disable(items, commandId, reason);
}

bool Menu::HasCommand(int commandId) const
{
    // Builds the full id list, so each call walks the whole tree.
    std::vector<int> ids = CommandIds();
    return std::find(ids.begin(), ids.end(), commandId) != ids.end();
}

std::vector<int> Menu::CommandIds() const
{
    std::vector<const MenuItem*> commands;
    CollectItems(items, commands);
    std::vector<int> ids;
    ids.reserve(commands.size());
    for (const MenuItem* item : commands)
        ids.push_back(item->commandId);
    return ids;
}

std::vector<int> Menu::EnabledCommandIds() const
{
    std::vector<const MenuItem*> commands;
    CollectItems(items, commands);
    std::vector<int> ids;
    for (const MenuItem* item : commands) {
        if (item->enabled)
            ids.push_back(item->commandId);
    }
    return ids;
}

std::string Menu::DisabledReason(int commandId) const
{
    std::vector<const MenuItem*> commands;
    CollectItems(items, commands);
    // When a command appears several times, the first disabled one in display order gives the
    // reason.
    for (const MenuItem* item : commands) {
        if (item->commandId == commandId && !item->enabled)
            return item->reason;
    }
    return {};
}

}  // namespace orvane
