/*
 * Keeps the device tree: three fixed roots, "All Devices" with one node per model name, "ONVIF"
 * with flat entries, and a group root whose user-made groups hold copied device records.
 * Notifications find a device's existing entries through index_ and then refresh, move, add or
 * delete them, renumbering rows and telling the listener before and after each change. Counts of
 * model and unknown-ONVIF entries feed the "All Devices" label. The children of "All Devices" are
 * re-sorted once per batch, and only the nodes whose text changed are placed again. Selection
 * changes tell the frame which devices the grid should show.
 */
#include "views/DeviceTreeModel.h"

#include <algorithm>
#include <cstdio>

#include "views/FrameMessages.h"
#include "views/GroupExport.h"
#include "views/ITreeModelListener.h"
#include "views/TreeMenus.h"

namespace orvane {

namespace {

// ASCII-only case folding, independent of the locale.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Children of "All Devices" are sorted by their text, letter case aside; texts
// that differ only in case keep a fixed order.
bool TextLess(const DeviceTreeNode* a, const DeviceTreeNode* b)
{
    // Case-insensitive order first; on a tie, plain byte order decides, so "ABC" sorts before
    // "abc" because 'A' is below 'a'. A strict total order keeps std::merge and stable_sort
    // consistent.
    const std::string& x = a->Text();
    const std::string& y = b->Text();
    const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                   [](char p, char q) { return Lower(p) < Lower(q); });
    if (less)
        return true;
    const bool greater = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(),
                                                      [](char p, char q) { return Lower(p) < Lower(q); });
    return !greater && x < y;
}

// Example: base "Dome" and 3 give "Dome (3)".
std::string WithCount(const std::string& base, std::size_t count)
{
    return base + " (" + std::to_string(count) + ")";
}

bool CountsAsUnknownOnvif(const DeviceCommonInfo& record)
{
    // Entries that pass this test are the only ONVIF entries added to the "All Devices" total.
    return !record.IsKnownFamily() && record.ModelName == kUnknownOnvifModelName;
}

}  // namespace

// Any camera type outside the listed ones gets the box image.
int ModelNodeImage(const std::string& cameraType)
{
    if (cameraType == "AIO")
        return tree_image::kAIO;
    if (cameraType == "Dome")
        return tree_image::kDome;
    if (cameraType == "Server" || cameraType == "NVR")
        return tree_image::kServer;
    return tree_image::kBox;
}

DeviceTreeModel::DeviceTreeModel(IFrameMessages* frame) : frame_(frame)
{
    // Roots are made in this order, and MakeRoot numbers their rows 0, 1 and 2; only "All Devices"
    // starts expanded.
    allDevices_ = MakeRoot(TreeNodeKind::AllDevices, kAllDevicesText, tree_image::kAllDevices, tree_image::kAllDevices);
    onvif_ = MakeRoot(TreeNodeKind::Onvif, kOnvifText, tree_image::kOnvif, tree_image::kOnvif);
    groupRoot_ = MakeRoot(TreeNodeKind::GroupRoot, kGroupRootText, tree_image::kGroup, tree_image::kGroupSelected);
    allDevices_->expanded_ = true;
}

DeviceTreeModel::~DeviceTreeModel() = default;

DeviceTreeNode* DeviceTreeModel::MakeRoot(TreeNodeKind kind, std::string_view text, int image, int selectedImage)
{
    auto node = std::make_unique<DeviceTreeNode>();
    node->kind_ = kind;
    node->text_ = std::string(text);
    node->baseName_ = node->text_;
    node->image_ = image;
    node->selectedImage_ = selectedImage;
    node->row_ = static_cast<int>(roots_.size());
    roots_.push_back(std::move(node));
    return roots_.back().get();
}

std::vector<const DeviceTreeNode*> DeviceTreeModel::Roots() const
{
    return {allDevices_, onvif_, groupRoot_};
}

const DeviceTreeNode* DeviceTreeModel::ModelNode(const std::string& customerModelName) const
{
    auto it = modelNodes_.find(customerModelName);
    return it == modelNodes_.end() ? nullptr : it->second;
}

std::vector<std::string> DeviceTreeModel::ModelNames() const
{
    std::vector<std::string> names;
    names.reserve(modelNodes_.size());
    for (const auto& [name, node] : modelNodes_)
        names.push_back(name);
    return names;
}

std::string DeviceTreeModel::BaseName(const DeviceTreeNode* node) const
{
    // Groups and entries carry no separate base name, and a group's name lives in its text, so
    // text_ is returned for them; other nodes drop the "(n)" suffix this way.
    if (node == nullptr)
        return {};
    if (node->kind_ == TreeNodeKind::Group || node->kind_ == TreeNodeKind::Entry)
        return node->text_;
    return node->baseName_;
}

// --- building blocks ---

DeviceTreeNode* DeviceTreeModel::Insert(DeviceTreeNode* parent, std::size_t row, std::unique_ptr<DeviceTreeNode> node)
{
    // A row past the end is clamped, so it appends.
    row = std::min(row, parent->children_.size());
    if (listener_ != nullptr)
        listener_->OnNodeAboutToBeInserted(parent, static_cast<int>(row));
    node->parent_ = parent;
    DeviceTreeNode* inserted = node.get();
    parent->children_.insert(parent->children_.begin() + static_cast<std::ptrdiff_t>(row), std::move(node));
    // Every sibling from the insertion point onward shifts down by one, so their row_ values are
    // renumbered for Delete and SortAllDevices, which index by row_.
    for (std::size_t i = row; i < parent->children_.size(); ++i)
        parent->children_[i]->row_ = static_cast<int>(i);
    if (listener_ != nullptr)
        listener_->OnNodeInserted(inserted);
    return inserted;
}

DeviceTreeNode* DeviceTreeModel::InsertEntry(DeviceTreeNode* parent, const DeviceCommonInfo& record)
{
    auto node = std::make_unique<DeviceTreeNode>();
    node->kind_ = TreeNodeKind::Entry;
    node->text_ = record.HostName;
    node->image_ = tree_image::kDevice;
    node->selectedImage_ = tree_image::kDevice;
    node->record_ = std::make_unique<DeviceCommonInfo>(record);
    // The rising sequence decides, in FindEntries, which of several matching entries counts as the
    // device's own.
    node->sequence_ = nextSequence_++;
    DeviceTreeNode* entry = Insert(parent, parent->children_.size(), std::move(node));
    // The entry is indexed only once it sits in the tree, because Count and the lookups read
    // entry->parent_.
    index_.Insert(*entry->record_, entry);
    Count(entry, +1);
    return entry;
}

void DeviceTreeModel::Count(const DeviceTreeNode* entry, int delta)
{
    // The parent's kind decides which total changes, so this must run while the entry is still
    // attached; ForgetEntries runs before Delete erases the node.
    const TreeNodeKind parentKind = entry->parent_->kind_;
    if (parentKind == TreeNodeKind::ModelNode)
        modelEntries_ += delta;
    if (parentKind == TreeNodeKind::Onvif && CountsAsUnknownOnvif(*entry->record_))
        unknownOnvifEntries_ += delta;
}

void DeviceTreeModel::ForgetEntries(DeviceTreeNode* node)
{
    // Recursion means deleting a group or model node also drops every entry below it from the
    // index and the counts.
    if (node->record_ != nullptr) {
        index_.Erase(*node->record_, node);
        Count(node, -1);
    }
    for (auto& child : node->children_)
        ForgetEntries(child.get());
}

bool DeviceTreeModel::Contains(const DeviceTreeNode* ancestor, const DeviceTreeNode* node) const
{
    for (; node != nullptr; node = node->parent_) {
        if (node == ancestor)
            return true;
    }
    return false;
}

void DeviceTreeModel::Delete(DeviceTreeNode* node)
{
    DeviceTreeNode* parent = node->parent_;
    // Root nodes have no parent and are never removed.
    if (parent == nullptr)
        return;  // the roots stay
    // Checked before erasing, since selected_ may point into the subtree about to be destroyed.
    const bool selectionGoes = Contains(node, selected_);
    if (listener_ != nullptr)
        listener_->OnNodeAboutToBeRemoved(node);
    ForgetEntries(node);
    if (node->kind_ == TreeNodeKind::Group)
        std::erase(groups_, node);
    if (node->kind_ == TreeNodeKind::ModelNode) {
        // The map entry is erased only when it points at this very node.
        auto it = modelNodes_.find(node->baseName_);
        if (it != modelNodes_.end() && it->second == node)
            modelNodes_.erase(it);
    }
    const int row = node->row_;
    // Erasing the unique_ptr destroys the node and its subtree; node must not be used after this.
    parent->children_.erase(parent->children_.begin() + row);
    for (std::size_t i = static_cast<std::size_t>(row); i < parent->children_.size(); ++i) {
        parent->children_[i]->row_ = static_cast<int>(i);
    }
    if (listener_ != nullptr)
        listener_->OnNodeRemoved(parent, row);
    if (selectionGoes && keepSelection_) {
        // A rebuild in progress: ReloadDevices settles the selection afterwards.
        selected_ = nullptr;
    } else if (selectionGoes) {
        // The selection falls back to the parent, which then tells the frame what
        // the grid should show now.
        selected_ = nullptr;
        // selected_ was cleared first, so Select does not see the parent as already selected and
        // always notifies.
        Select(parent);
    }
}

void DeviceTreeModel::SetEntryRecord(DeviceTreeNode* entry, const DeviceCommonInfo& record)
{
    // The index is updated with the old and new records before the record changes. Count is undone
    // and redone around the change because whether an ONVIF entry counts as unknown depends on the
    // record.
    index_.Replace(*entry->record_, record, entry);
    Count(entry, -1);
    *entry->record_ = record;
    Count(entry, +1);
    if (listener_ != nullptr)
        listener_->OnNodeChanged(entry);
}

void DeviceTreeModel::SetText(DeviceTreeNode* node, std::string text)
{
    if (node->text_ == text)
        return;
    node->text_ = std::move(text);
    // Only children of "All Devices" are marked, because SortAllDevices sorts only that level.
    if (node->parent_ == allDevices_)
        node->textChanged_ = true;
    if (listener_ != nullptr)
        listener_->OnNodeChanged(node);
}

void DeviceTreeModel::Expand(DeviceTreeNode* node)
{
    node->expanded_ = true;
    if (listener_ != nullptr)
        listener_->OnExpand(node);
}

void DeviceTreeModel::Relabel(DeviceTreeNode* node)
{
    const std::size_t count = node->children_.size();
    // An empty node shows its bare base name, without "(0)".
    SetText(node, count > 0 ? WithCount(node->baseName_, count) : node->baseName_);
}

void DeviceTreeModel::RecountAllDevices()
{
    // Example: 5 entries under model nodes and 1 unknown-family ONVIF entry give "(6)".
    SetText(allDevices_,
            WithCount(allDevices_->baseName_, static_cast<std::size_t>(modelEntries_ + unknownOnvifEntries_)));
}

void DeviceTreeModel::SortAllDevices()
{
    auto& children = allDevices_->children_;
    std::vector<DeviceTreeNode*> placed;
    std::vector<DeviceTreeNode*> moved;
    for (auto& child : children)
        (child->textChanged_ ? moved : placed).push_back(child.get());
    if (moved.empty())
        return;
    // The nodes whose text did not change are still in order from the last sort;
    // only the others need placing.
    std::stable_sort(moved.begin(), moved.end(), TextLess);
    std::vector<DeviceTreeNode*> order;
    order.reserve(children.size());
    std::merge(placed.begin(), placed.end(), moved.begin(), moved.end(), std::back_inserter(order), TextLess);
    for (DeviceTreeNode* node : moved)
        node->textChanged_ = false;

    // If the merged order equals the current one, no reorder is reported to the listener.
    bool same = true;
    for (std::size_t i = 0; i < order.size() && same; ++i)
        same = children[i].get() == order[i];
    if (same)
        return;

    if (listener_ != nullptr)
        listener_->OnChildrenAboutToBeReordered(allDevices_);
    std::vector<std::unique_ptr<DeviceTreeNode>> sorted(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = std::move(children[static_cast<std::size_t>(order[i]->row_)]);
    children = std::move(sorted);
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->row_ = static_cast<int>(i);
    if (listener_ != nullptr)
        listener_->OnChildrenReordered(allDevices_);
}

DeviceTreeNode* DeviceTreeModel::FindOrCreateModelNode(const DeviceCommonInfo& record)
{
    auto it = modelNodes_.find(record.CustomerModelName);
    if (it != modelNodes_.end())
        return it->second;
    auto node = std::make_unique<DeviceTreeNode>();
    node->kind_ = TreeNodeKind::ModelNode;
    node->text_ = record.CustomerModelName;
    node->baseName_ = record.CustomerModelName;
    node->image_ = ModelNodeImage(record.CameraType);
    node->selectedImage_ = node->image_;
    // New model nodes go in at row 0 with the changed mark, so the next SortAllDevices moves them
    // into text order.
    node->textChanged_ = true;
    DeviceTreeNode* modelNode = Insert(allDevices_, 0, std::move(node));
    modelNodes_.emplace(record.CustomerModelName, modelNode);
    Expand(allDevices_);
    return modelNode;
}

void DeviceTreeModel::AddOnvifEntry(const DeviceCommonInfo& record)
{
    InsertEntry(onvif_, record);
    Expand(allDevices_);  // "All Devices", as it always was, not "ONVIF"
    Relabel(onvif_);
}

// --- lookups ---

DeviceTreeModel::Entries DeviceTreeModel::FindEntries(const DeviceCommonInfo& device) const
{
    Entries found;
    // The index only narrows the candidates; Matches(device, true) confirms each one.
    index_.ForEachCandidate(device, [&](DeviceTreeNode* entry) {
        if (!entry->record_->Matches(device, true))
            return;
        const DeviceTreeNode* parent = entry->parent_;
        switch (parent->kind_) {
        case TreeNodeKind::ModelNode:
            if (found.model == nullptr) {
                found.model = entry;
            } else {
                const DeviceTreeNode* best = found.model->parent_;
                // Among model entries, the one under the smallest model name wins; under one model
                // node, the earliest inserted wins.
                if (parent->baseName_ < best->baseName_ ||
                    (parent == best && entry->sequence_ < found.model->sequence_)) {
                    found.model = entry;
                }
            }
            break;
        case TreeNodeKind::Onvif:
            // The ONVIF entry inserted earliest is kept.
            if (found.onvif == nullptr || entry->sequence_ < found.onvif->sequence_)
                found.onvif = entry;
            break;
        case TreeNodeKind::Group:
            if (std::find(found.groups.begin(), found.groups.end(), entry) == found.groups.end()) {
                found.groups.push_back(entry);
            }
            break;
        default: break;
        }
    });
    if (found.groups.size() > 1) {
        auto groupPosition = [this](const DeviceTreeNode* group) {
            return std::find(groups_.begin(), groups_.end(), group) - groups_.begin();
        };
        // Group entries are ordered by their group's place in groups_, then by row, so callers
        // refresh groups in creation order.
        std::sort(found.groups.begin(), found.groups.end(), [&](const DeviceTreeNode* a, const DeviceTreeNode* b) {
            if (a->parent_ != b->parent_)
                return groupPosition(a->parent_) < groupPosition(b->parent_);
            return a->row_ < b->row_;
        });
    }
    return found;
}

bool DeviceTreeModel::IsInAnyGroup(const DeviceCommonInfo& device) const
{
    bool found = false;
    index_.ForEachCandidate(device, [&](DeviceTreeNode* entry) {
        // After the first hit the callback still runs but checks nothing more.
        if (!found && entry->parent_->kind_ == TreeNodeKind::Group && entry->record_->Matches(device, true)) {
            found = true;
        }
    });
    return found;
}

// --- notifications ---

void DeviceTreeModel::RemoveModelEntry(const DeviceTreeNode* entry)
{
    DeviceTreeNode* modelNode = entry->parent_;
    Delete(Mutable(entry));
    Relabel(modelNode);
    // A model node left empty is deleted, which also erases it from modelNodes_.
    if (modelNode->children_.empty())
        Delete(modelNode);
}

void DeviceTreeModel::ApplyDevices(const DeviceList& devices)
{
    for (const DeviceCommonInfo& record : devices) {
        const Entries entries = FindEntries(record);
        // A group keeps its members whatever the filters say; its entries show them as
        // they are now.
        for (const DeviceTreeNode* entry : entries.groups) {
            // Group entries are refreshed before the filter test, so a device that stops passing
            // still shows current data in its groups.
            SetEntryRecord(Mutable(entry), record);
            SetText(Mutable(entry), record.HostName);
        }
        const bool passes = filters_.PassesFilters(record);

        // The model entry sits under the node of the device's model name now.
        const bool wantsModel = passes && !record.CustomerModelName.empty();
        // The entry is updated in place only when it already sits under the node of the record's
        // current model name; otherwise it is removed (possibly with its model node) and recreated
        // under the right one.
        if (entries.model != nullptr && wantsModel && entries.model->parent_->baseName_ == record.CustomerModelName) {
            SetEntryRecord(Mutable(entries.model), record);
            SetText(Mutable(entries.model), record.HostName);
        } else {
            if (entries.model != nullptr)
                RemoveModelEntry(entries.model);
            if (wantsModel) {
                DeviceTreeNode* modelNode = FindOrCreateModelNode(record);
                InsertEntry(modelNode, record);
                Relabel(modelNode);
            }
        }

        // An entry exists under "ONVIF" only while the device passes the filters and ONVIFSupport
        // is non-zero.
        const bool wantsOnvif = passes && record.ONVIFSupport != 0;
        if (entries.onvif != nullptr && wantsOnvif) {
            SetEntryRecord(Mutable(entries.onvif), record);
            SetText(Mutable(entries.onvif), record.HostName);
        } else if (entries.onvif != nullptr) {
            Delete(Mutable(entries.onvif));
            Relabel(onvif_);
        } else if (wantsOnvif) {
            AddOnvifEntry(record);
        }
    }
    // Recount and sort run once per batch, not per device, so a merged burst costs one sort.
    RecountAllDevices();
    SortAllDevices();
}

int DeviceTreeModel::OnDevicesAdded(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    ApplyDevices(*devices);
    return 0;
}

int DeviceTreeModel::OnDevicesUpdated(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    ApplyDevices(*devices);
    return 0;
}

void DeviceTreeModel::ReloadDevices(const DeviceList& devices)
{
    // Which node the user is looking at, by what it is rather than by pointer: the
    // nodes under "All Devices" and "ONVIF" are made anew.
    const DeviceTreeNode* selected = selected_;
    // The selection is remembered by kind and model name, because the pointer will not survive the
    // clear below.
    const bool wasModelNode = selected != nullptr && selected->kind_ == TreeNodeKind::ModelNode;
    std::string modelName;
    if (wasModelNode)
        modelName = selected->baseName_;
    if (selected != nullptr && selected->kind_ == TreeNodeKind::Entry &&
        selected->parent_->kind_ == TreeNodeKind::ModelNode)
        modelName = selected->parent_->baseName_;
    // Only a selection strictly inside "All Devices" or "ONVIF" is rebuilt; the roots and groups
    // keep their nodes.
    const bool rebuilt = selected != nullptr && (Contains(allDevices_, selected) || Contains(onvif_, selected)) &&
                         selected != allDevices_ && selected != onvif_;
    selected = nullptr;  // may be deleted below

    // keepSelection_ stops Delete from selecting parents and telling the frame while the two
    // subtrees are cleared and refilled.
    keepSelection_ = true;
    ClearModelNodes();
    ClearOnvifEntries();
    ApplyDevices(devices);
    keepSelection_ = false;
    if (!rebuilt)
        return;

    // The same model node again, without telling the frame: it is changing the filters
    // itself. Otherwise "All Devices", which tells the frame what the grid shows now.
    const DeviceTreeNode* same = wasModelNode ? ModelNode(modelName) : nullptr;
    if (same != nullptr) {
        selected_ = same;
        if (listener_ != nullptr)
            listener_->OnSelectionChanged(same);
        return;
    }
    selected_ = nullptr;
    // A selected entry falls back to its former model node if that still exists, else to "All
    // Devices", and Select tells the frame.
    const DeviceTreeNode* fallback = modelName.empty() ? nullptr : ModelNode(modelName);
    Select(fallback != nullptr ? fallback : allDevices_);
}

int DeviceTreeModel::OnDevicesRemoved(const DeviceList* devices)
{
    if (devices == nullptr)
        return -1;
    for (const DeviceCommonInfo& record : *devices) {
        // A device that belongs to a group stays in every node of the tree.
        if (IsInAnyGroup(record))
            continue;
        const Entries entries = FindEntries(record);
        if (entries.model != nullptr) {
            RemoveModelEntry(entries.model);
            // Only the entry chosen by FindEntries is removed for each record.
            RecountAllDevices();
        }
        if (entries.onvif != nullptr) {
            Delete(Mutable(entries.onvif));
            Relabel(onvif_);
            RecountAllDevices();
        }
    }
    return 0;
}

int DeviceTreeModel::OnDeviceMessage(int code, const DeviceList* devices)
{
    switch (code) {
    // Each of these three codes goes to its handler; any other code returns -1 without change.
    case 2024: return OnDevicesAdded(devices);
    case 2025: return OnDevicesUpdated(devices);
    case 2026: return OnDevicesRemoved(devices);
    default: return -1;
    }
}

void DeviceTreeModel::ClearModelNodes()
{
    // Deleting from the back avoids renumbering the remaining rows.
    while (!allDevices_->children_.empty())
        Delete(allDevices_->children_.back().get());
    modelNodes_.clear();
}

void DeviceTreeModel::ClearOnvifEntries()
{
    // The clear and relabel run even when ONVIF was already empty, so its label and the total are
    // reset.
    while (!onvif_->children_.empty())
        Delete(onvif_->children_.back().get());
    Relabel(onvif_);
    RecountAllDevices();
}

// --- selection and menus ---

void DeviceTreeModel::Select(const DeviceTreeNode* node)
{
    // Reselecting the current node sends nothing to the listener or the frame.
    if (node == selected_)
        return;
    selected_ = node;
    if (listener_ != nullptr)
        listener_->OnSelectionChanged(node);
    TellFrame(node);
}

void DeviceTreeModel::TellFrame(const DeviceTreeNode* node)
{
    if (node == nullptr || frame_ == nullptr)
        return;
    switch (node->kind_) {
    case TreeNodeKind::AllDevices: frame_->OnShowAllDevices(); break;
    case TreeNodeKind::ModelNode: frame_->OnShowModelDevices(node->baseName_); break;
    case TreeNodeKind::Onvif: frame_->OnShowOnvifDevices(); break;
    // A group passes copies of its entries' records, since group members need not pass the
    // filters.
    case TreeNodeKind::Group: frame_->OnShowGroupDevices(node->text_, EntriesOf(node)); break;
    default: break;
    }
}

std::optional<Menu> DeviceTreeModel::OnRightClick(const DeviceTreeNode* hit)
{
    if (hit == nullptr)
        return std::nullopt;
    // The node is selected first, so the frame shows its devices before the menu opens.
    Select(hit);
    return ContextMenuFor(hit);
}

std::optional<Menu> DeviceTreeModel::ContextMenuFor(const DeviceTreeNode* node) const
{
    if (node == nullptr)
        return std::nullopt;
    switch (node->kind_) {
    case TreeNodeKind::ModelNode: return BuildModelNodeMenu(EntriesOf(node));
    case TreeNodeKind::GroupRoot: return BuildGroupRootMenu(!groups_.empty());
    case TreeNodeKind::Group: return BuildGroupMenu();
    case TreeNodeKind::Onvif: return BuildOnvifMenu(!node->children_.empty());
    // "All Devices" and entries offer no context menu.
    default: return std::nullopt;
    }
}

// --- commands ---

DeviceList DeviceTreeModel::EntriesOf(const DeviceTreeNode* node) const
{
    DeviceList records;
    if (node == nullptr)
        return records;
    records.reserve(node->children_.size());
    for (const auto& child : node->children_) {
        if (child->record_ != nullptr)
            records.push_back(*child->record_);
    }
    return records;
}

DeviceTreeModel::MaintenanceRoute DeviceTreeModel::MaintenanceRouteOf(const DeviceTreeNode* node) const
{
    // A node with no children has no maintenance route, whatever its kind.
    if (node == nullptr || node->children_.empty())
        return MaintenanceRoute::None;
    if (node->kind_ == TreeNodeKind::ModelNode)
        return MaintenanceRoute::SearchProtocol;
    if (node->kind_ == TreeNodeKind::Onvif)
        return MaintenanceRoute::Onvif;
    return MaintenanceRoute::None;
}

const DeviceTreeNode* DeviceTreeModel::AddGroup()
{
    auto node = std::make_unique<DeviceTreeNode>();
    node->kind_ = TreeNodeKind::Group;
    node->text_ = std::string(kNewGroupText);
    node->image_ = tree_image::kGroup;
    node->selectedImage_ = tree_image::kGroupSelected;
    // Groups are appended to both the tree and groups_, so groups_ follows row order under the
    // group root.
    DeviceTreeNode* group = Insert(groupRoot_, groupRoot_->children_.size(), std::move(node));
    groups_.push_back(group);
    if (listener_ != nullptr)
        listener_->OnEnsureVisible(group);
    return group;
}

bool DeviceTreeModel::RenameGroup(const DeviceTreeNode* node, const std::string& name)
{
    // Only nodes listed in groups_ can be renamed; any other node returns false.
    if (node == nullptr || std::find(groups_.begin(), groups_.end(), node) == groups_.end())
        return false;
    SetText(Mutable(node), name);
    return true;
}

bool DeviceTreeModel::DeleteGroup(const DeviceTreeNode* node)
{
    if (node == nullptr || std::find(groups_.begin(), groups_.end(), node) == groups_.end())
        return false;
    Delete(Mutable(node));
    return true;
}

void DeviceTreeModel::OnDeleteKey()
{
    const DeviceTreeNode* node = selected_;
    // Only entries inside a group are deleted by the key; other nodes are left alone.
    if (node != nullptr && node->parent_ != nullptr && node->parent_->kind_ == TreeNodeKind::Group) {
        Delete(Mutable(node));
    }
}

const DeviceTreeNode* DeviceTreeModel::AddGroupWith(const std::string& name, const DeviceList& devices)
{
    const DeviceTreeNode* group = AddGroup();
    RenameGroup(group, name);
    DropDevices(devices, group);
    return group;
}

std::vector<SavedGroup> DeviceTreeModel::SavedGroups() const
{
    std::vector<SavedGroup> saved;
    for (const DeviceTreeNode* group : groups_) {
        // Groups are saved in groups_ order, and their devices in row order.
        SavedGroup entry{group->Text(), {}};
        for (const auto& child : group->children_) {
            if (child->record_)
                entry.devices.push_back(*child->record_);
        }
        saved.push_back(std::move(entry));
    }
    return saved;
}

void DeviceTreeModel::DropDevices(const DeviceList& devices, const DeviceTreeNode* target)
{
    if (target == nullptr || target->kind_ != TreeNodeKind::Group)
        return;
    DeviceTreeNode* group = Mutable(target);
    for (const DeviceCommonInfo& record : devices) {
        bool present = false;
        index_.ForEachCandidate(record, [&](DeviceTreeNode* entry) {
            // A device already in this group is skipped, so repeated drops add no duplicates;
            // dropped devices are not tested against the filters.
            if (!present && entry->parent_ == group && entry->record_->Matches(record, true))
                present = true;
        });
        if (present)
            continue;
        InsertEntry(group, record);
        Expand(group);
    }
}

}  // namespace orvane
