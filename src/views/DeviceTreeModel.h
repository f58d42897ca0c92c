#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceIdentityIndex.h"
#include "filters/FilterList.h"
#include "views/DeviceTreeNode.h"
#include "views/Menu.h"

namespace orvane {

class IFrameMessages;
class ITreeModelListener;
struct SavedGroup;

inline constexpr std::string_view kAllDevicesText = "All Devices";
inline constexpr std::string_view kOnvifText = "ONVIF";
inline constexpr std::string_view kGroupRootText = "Group";
inline constexpr std::string_view kNewGroupText = "New Group";
// The model name the finder gives an ONVIF device that names none; such devices
// have no model node but count under "All Devices".
inline constexpr std::string_view kUnknownOnvifModelName = "Unknown ONVIF Device";

// The device tree without its widget: the roots "All Devices" (one node per
// customer model name, the devices under it), "ONVIF" (devices found through
// WS-Discovery) and "Group" (user groups, filled by dragging devices from the
// grid). Every device entry holds its own copy of the record it shows. Selecting
// a node tells the main frame which devices the grid should show.
//
// Large device sets: entries are found through an identity index, the "All
// Devices" count is kept as running totals, and the model nodes are re-sorted by
// placing only those whose text changed, so each notification costs about the
// same however many devices the tree holds.
//
// Threads: user-interface thread only. Database changes reach it as copies, by
// the views' posted messages.
class DeviceTreeModel {
public:
    explicit DeviceTreeModel(IFrameMessages* frame = nullptr);
    ~DeviceTreeModel();
    DeviceTreeModel(const DeviceTreeModel&) = delete;
    DeviceTreeModel& operator=(const DeviceTreeModel&) = delete;

    void SetFrame(IFrameMessages* frame) { frame_ = frame; }
    void SetListener(ITreeModelListener* listener) { listener_ = listener; }

    // --- structure ---
    const DeviceTreeNode* AllDevicesNode() const { return allDevices_; }
    const DeviceTreeNode* OnvifNode() const { return onvif_; }
    const DeviceTreeNode* GroupRoot() const { return groupRoot_; }
    // The three roots in order.
    std::vector<const DeviceTreeNode*> Roots() const;
    // The model node of a customer model name (exact), or null.
    const DeviceTreeNode* ModelNode(const std::string& customerModelName) const;
    // Customer model names of the model nodes, in name order.
    std::vector<std::string> ModelNames() const;
    // The group nodes in creation order (the export order).
    const std::vector<const DeviceTreeNode*>& Groups() const { return groups_; }
    // A model node's name without the count, a group's name, "All Devices"...
    std::string BaseName(const DeviceTreeNode* node) const;

    // --- database notifications (WM_DEVICES_ADDED, _UPDATED, _REMOVED) ---
    // Each returns -1 for a null list and changes nothing, else 0. Added and updated
    // devices are handled alike, so the tree shows what the database holds whatever
    // order changes and refills come in: a device that passes the filters has one
    // entry under the node of its customer model name (none when it has no name) and,
    // when found through WS-Discovery, one under "ONVIF"; an entry whose device moved
    // to another model name or stopped passing goes (an emptied model node with it).
    // Group entries show their devices as they are now. A removed device loses its
    // entries unless it belongs to a group.
    int OnDevicesAdded(const DeviceList* devices);
    int OnDevicesUpdated(const DeviceList* devices);
    int OnDevicesRemoved(const DeviceList* devices);
    // Dispatches by message number; -1 for an unknown number or a null list.
    int OnDeviceMessage(int code, const DeviceList* devices);

    // --- what the main frame calls ---
    void AddFilter(const IDeviceFilter* filter) { filters_.AddFilter(filter); }
    void RemoveFilter(const IDeviceFilter* filter) { filters_.RemoveFilter(filter); }
    void ClearFilters() { filters_.ClearFilters(); }
    const FilterList& Filters() const { return filters_; }
    // Deletes every model node with its entries. "All Devices" keeps its label until
    // the next recount.
    void ClearModelNodes();
    // Rebuilds the model nodes and the "ONVIF" entries from `devices` (a snapshot of
    // the database), the groups staying as they are. A selected model node whose name
    // is still there afterwards stays selected, without telling the frame (which is
    // re-filtering the grid itself); any other selection among the rebuilt nodes falls
    // back to its model node or "All Devices", telling the frame.
    void ReloadDevices(const DeviceList& devices);
    // Deletes the entries under "ONVIF" ("ONVIF" keeps its label), then recounts.
    void ClearOnvifEntries();
    bool IsInAnyGroup(const DeviceCommonInfo& device) const;
    // Selects "All Devices" (which tells the frame when the selection changes).
    void SelectAllDevices() { Select(allDevices_); }

    // The entries of a device: the first under any model node (model nodes in name
    // order), the first under "ONVIF", and every one under every group.
    struct Entries {
        const DeviceTreeNode* model = nullptr;
        const DeviceTreeNode* onvif = nullptr;
        std::vector<const DeviceTreeNode*> groups;
    };
    Entries FindEntries(const DeviceCommonInfo& device) const;

    // --- selection and menus ---
    const DeviceTreeNode* Selected() const { return selected_; }
    // Selects a node; when the selection changes, tells the frame what the grid
    // should show. Selecting the selected node again does nothing.
    void Select(const DeviceTreeNode* node);
    // A right click on `hit` (null: on no node): selects it, then returns the popup
    // to show there, if any.
    std::optional<Menu> OnRightClick(const DeviceTreeNode* hit);
    // The popup of a node, without selecting it.
    std::optional<Menu> ContextMenuFor(const DeviceTreeNode* node) const;

    // --- commands ---
    // Copies of the records of a node's entries, in tree order (empty for a node
    // without entries).
    DeviceList EntriesOf(const DeviceTreeNode* node) const;
    // How maintenance reaches the devices of a node: a model node's devices over the
    // search protocol, "ONVIF"'s over ONVIF; any other node gets none.
    enum class MaintenanceRoute { None, SearchProtocol, Onvif };
    MaintenanceRoute MaintenanceRouteOf(const DeviceTreeNode* node) const;
    // Appends a group "New Group" (neither selected nor opened for editing).
    const DeviceTreeNode* AddGroup();
    // Appends a group of that name holding `devices` (saved work, an imported file).
    const DeviceTreeNode* AddGroupWith(const std::string& name, const DeviceList& devices);
    // The groups in creation order with copies of their entries' records.
    std::vector<SavedGroup> SavedGroups() const;
    // Renames a group node; false (and nothing changes) for any other node. Any
    // text is accepted, the empty one too.
    bool RenameGroup(const DeviceTreeNode* node, const std::string& name);
    // Deletes a group node with its entries; false for any other node.
    bool DeleteGroup(const DeviceTreeNode* node);
    // The Delete key: when the selected node is an entry of a group, the device
    // leaves the group (nothing is relabelled). The key is always consumed.
    void OnDeleteKey();
    // Devices dropped from the grid on `target`: on a group node each one gets an
    // entry unless the group has one for it already; anywhere else nothing.
    void DropDevices(const DeviceList& devices, const DeviceTreeNode* target);

private:
    DeviceTreeNode* Mutable(const DeviceTreeNode* node) const { return const_cast<DeviceTreeNode*>(node); }
    DeviceTreeNode* MakeRoot(TreeNodeKind kind, std::string_view text, int image, int selectedImage);
    DeviceTreeNode* Insert(DeviceTreeNode* parent, std::size_t row, std::unique_ptr<DeviceTreeNode> node);
    DeviceTreeNode* InsertEntry(DeviceTreeNode* parent, const DeviceCommonInfo& record);
    void Delete(DeviceTreeNode* node);
    void ForgetEntries(DeviceTreeNode* node);
    void SetEntryRecord(DeviceTreeNode* entry, const DeviceCommonInfo& record);
    void SetText(DeviceTreeNode* node, std::string text);
    void Expand(DeviceTreeNode* node);
    void Count(const DeviceTreeNode* entry, int delta);
    DeviceTreeNode* FindOrCreateModelNode(const DeviceCommonInfo& record);
    void ApplyDevices(const DeviceList& devices);
    // Deletes a model entry, relabels its node and deletes the node once empty.
    void RemoveModelEntry(const DeviceTreeNode* entry);
    void AddOnvifEntry(const DeviceCommonInfo& record);
    void Relabel(DeviceTreeNode* node);
    void RecountAllDevices();
    void SortAllDevices();
    void TellFrame(const DeviceTreeNode* node);
    bool Contains(const DeviceTreeNode* ancestor, const DeviceTreeNode* node) const;

    IFrameMessages* frame_ = nullptr;
    ITreeModelListener* listener_ = nullptr;
    std::vector<std::unique_ptr<DeviceTreeNode>> roots_;
    DeviceTreeNode* allDevices_ = nullptr;
    DeviceTreeNode* onvif_ = nullptr;
    DeviceTreeNode* groupRoot_ = nullptr;
    std::map<std::string, DeviceTreeNode*> modelNodes_;
    std::vector<const DeviceTreeNode*> groups_;
    FilterList filters_;
    const DeviceTreeNode* selected_ = nullptr;
    // While ReloadDevices rebuilds: a deleted selection is settled afterwards.
    bool keepSelection_ = false;

    DeviceIdentityIndex<DeviceTreeNode*> index_;  // every device entry
    std::uint64_t nextSequence_ = 0;
    // Running totals behind the "All Devices" count.
    long modelEntries_ = 0;
    long unknownOnvifEntries_ = 0;
};

}  // namespace orvane
