#pragma once

namespace orvane {

class DeviceTreeNode;

// What the widget showing a DeviceTreeModel is told, so it can update its rows
// in place. Calls come in matched pairs around each change, in the style of an
// item model: "about to" before the model changes, the other after.
//
// Threads: user-interface thread only, from inside the model's operations.
class ITreeModelListener {
public:
    virtual ~ITreeModelListener() = default;

    virtual void OnNodeAboutToBeInserted(const DeviceTreeNode* /*parent*/, int /*row*/) {}
    virtual void OnNodeInserted(const DeviceTreeNode* /*node*/) {}
    // `node` and everything under it go; their pointers are dead after OnNodeRemoved.
    virtual void OnNodeAboutToBeRemoved(const DeviceTreeNode* /*node*/) {}
    virtual void OnNodeRemoved(const DeviceTreeNode* /*parent*/, int /*row*/) {}
    // Text, image or record of a node changed.
    virtual void OnNodeChanged(const DeviceTreeNode* /*node*/) {}
    // The children of `parent` change order (Row() of each is current afterwards).
    virtual void OnChildrenAboutToBeReordered(const DeviceTreeNode* /*parent*/) {}
    virtual void OnChildrenReordered(const DeviceTreeNode* /*parent*/) {}
    virtual void OnExpand(const DeviceTreeNode* /*node*/) {}
    virtual void OnEnsureVisible(const DeviceTreeNode* /*node*/) {}
    // The selected node changed (null: no selection); mirror it in the widget.
    virtual void OnSelectionChanged(const DeviceTreeNode* /*node*/) {}
};

}  // namespace orvane
