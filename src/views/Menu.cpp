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
    std::erase_if(items, [commandId](const MenuItem& item) {
        return item.kind == MenuItem::Kind::Command && item.commandId == commandId;
    });
    for (MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Submenu)
            RemoveFrom(item.children, commandId);
    }
}

void CollectIds(const std::vector<MenuItem>& items, std::vector<int>& out)
{
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command)
            out.push_back(item.commandId);
        if (item.kind == MenuItem::Kind::Submenu)
            CollectIds(item.children, out);
    }
}

}  // namespace

void Menu::RemoveCommand(int commandId)
{
    RemoveFrom(items, commandId);
}

bool Menu::HasCommand(int commandId) const
{
    std::vector<int> ids = CommandIds();
    return std::find(ids.begin(), ids.end(), commandId) != ids.end();
}

std::vector<int> Menu::CommandIds() const
{
    std::vector<int> ids;
    CollectIds(items, ids);
    return ids;
}

}  // namespace orvane
