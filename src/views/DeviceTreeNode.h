#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

enum class TreeNodeKind {
    AllDevices,  // root "All Devices"
    ModelNode,   // a customer model name under "All Devices"
    Onvif,       // root "ONVIF"
    GroupRoot,   // root "Group"
    Group,       // a user group under "Group"
    Entry,       // a device under a model node, "ONVIF" or a group
};

// Indexes into the tree's image list (nine 16 x 16 images).
namespace tree_image {
inline constexpr int kGroup = 0;          // "Group" root and group nodes
inline constexpr int kGroupSelected = 1;  // the same, selected
inline constexpr int kAllDevices = 2;
inline constexpr int kOnvif = 3;
inline constexpr int kDevice = 4;  // every device entry
inline constexpr int kBox = 5;     // model node of camera type "Box" and any unlisted type
inline constexpr int kAIO = 6;
inline constexpr int kDome = 7;
inline constexpr int kServer = 8;  // "Server" or "NVR"
inline constexpr int kCount = 9;
}  // namespace tree_image

// The model node image for a camera type (compared exactly).
int ModelNodeImage(const std::string& cameraType);

// A node of the device tree. Owned by DeviceTreeModel; a pointer stays valid until
// the model's listener is told the node (or an ancestor) is being removed.
class DeviceTreeNode {
public:
    TreeNodeKind Kind() const { return kind_; }
    const std::string& Text() const { return text_; }
    int Image() const { return image_; }
    int SelectedImage() const { return selectedImage_; }
    bool IsExpanded() const { return expanded_; }

    const DeviceTreeNode* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    const DeviceTreeNode* Child(std::size_t index) const
    {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // Position among its parent's children.
    int Row() const { return row_; }

    // The record copy of a device entry; null for every other node.
    const DeviceCommonInfo* Record() const { return record_.get(); }

private:
    friend class DeviceTreeModel;

    TreeNodeKind kind_ = TreeNodeKind::Entry;
    std::string text_;
    std::string baseName_;  // the text without a count: model name, "ONVIF", group name...
    int image_ = 0;
    int selectedImage_ = 0;
    bool expanded_ = false;
    DeviceTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<DeviceTreeNode>> children_;
    int row_ = 0;
    std::unique_ptr<DeviceCommonInfo> record_;
    std::uint64_t sequence_ = 0;  // entries: insertion order, which is their order under a model node
    bool textChanged_ = false;    // children of "All Devices": not placed by the last sort
};

}  // namespace orvane
