/*
 * Test helpers for the device tree. RecordingFrame logs each frame message as a short tagged
 * string in calls, so a test can compare the whole sequence. MirrorListener keeps its own copy of
 * the tree, built from the roots at construction and then changed only by ITreeModelListener
 * notifications. Check() then requires that copy to equal the model node for node. Inserts,
 * removals and reorders must arrive as matching before and after pairs, and a change is accepted
 * only for a node the mirror knows.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "views/DeviceTreeModel.h"
#include "views/FrameMessages.h"
#include "views/ITreeModelListener.h"

namespace orvane::test {

// Records what the tree tells the main frame.
class RecordingFrame final : public IFrameMessages {
public:
    // Each override appends its tag and returns 0.
    int OnShowModelDevices(const std::string& name) override
    {
        calls.push_back("model:" + name);
        return 0;
    }
    int OnShowAllDevices() override
    {
        calls.push_back("all");
        return 0;
    }
    int OnShowOnvifDevices() override
    {
        calls.push_back("onvif");
        return 0;
    }
    int OnShowGroupDevices(const std::string& name, const DeviceList& devices) override
    {
        // For example, "group:G:cam-AA,cam-BB," with a trailing comma after each host name.
        std::string call = "group:" + name + ":";
        for (const auto& d : devices)
            call += d.HostName + ",";
        calls.push_back(call);
        return 0;
    }
    int OnIPFilterChanged() override
    {
        calls.push_back("ip");
        return 0;
    }
    std::vector<std::string> calls;
};

// Keeps its own copy of the tree's shape, built only from what the listener is
// told, the way an item model over the tree would. Check() compares it with the
// model: any change the model forgot to announce shows up as a difference.
class MirrorListener final : public ITreeModelListener {
public:
    // The tree is copied once here, so the listener must be built before the changes under test.
    // Changes made without a notification are never seen by the mirror.
    explicit MirrorListener(const DeviceTreeModel& model) : model_(model)
    {
        for (const DeviceTreeNode* root : model.Roots())
            Capture(root);
    }

    void OnNodeAboutToBeInserted(const DeviceTreeNode* parent, int row) override
    {
        // Only one insert may be announced before it completes.
        ASSERT_EQ(pendingInsert_.parent, nullptr) << "nested insert";
        pendingInsert_ = {parent, row};
    }
    void OnNodeInserted(const DeviceTreeNode* node) override
    {
        // The inserted node must sit at the announced parent and row. The mirror then places it
        // there and copies its subtree.
        ASSERT_EQ(node->Parent(), pendingInsert_.parent);
        ASSERT_EQ(node->Row(), pendingInsert_.row);
        auto& kids = nodes_[pendingInsert_.parent].children;
        // The row may equal the size, which appends.
        ASSERT_LE(static_cast<std::size_t>(pendingInsert_.row), kids.size());
        kids.insert(kids.begin() + pendingInsert_.row, node);
        Capture(node);
        pendingInsert_ = {};
    }
    void OnNodeAboutToBeRemoved(const DeviceTreeNode* node) override
    {
        // The node must be at its row in the mirror before removal. Its subtree is forgotten now,
        // while the model can still walk its children.
        auto& kids = nodes_[node->Parent()].children;
        ASSERT_LT(static_cast<std::size_t>(node->Row()), kids.size());
        ASSERT_EQ(kids[static_cast<std::size_t>(node->Row())], node);
        pendingRemove_ = {node->Parent(), node->Row()};
        Forget(node);
    }
    void OnNodeRemoved(const DeviceTreeNode* parent, int row) override
    {
        // The completion must name the same parent and row as the announcement.
        ASSERT_EQ(parent, pendingRemove_.parent);
        ASSERT_EQ(row, pendingRemove_.row);
        auto& kids = nodes_[parent].children;
        kids.erase(kids.begin() + row);
        pendingRemove_ = {};
    }
    void OnNodeChanged(const DeviceTreeNode* node) override
    {
        // Only the label is refreshed; the children are left as they were.
        ASSERT_TRUE(nodes_.count(node)) << "change of an unknown node";
        nodes_[node].text = node->Text();
    }
    void OnChildrenAboutToBeReordered(const DeviceTreeNode* parent) override { reordering_ = parent; }
    void OnChildrenReordered(const DeviceTreeNode* parent) override
    {
        ASSERT_EQ(parent, reordering_);
        auto& kids = nodes_[parent].children;
        // Only the child count is checked. The new order is copied from the model, and each
        // reorder is counted.
        ASSERT_EQ(kids.size(), parent->ChildCount());
        for (std::size_t i = 0; i < kids.size(); ++i)
            kids[i] = parent->Child(i);
        reordering_ = nullptr;
        ++reorders;
    }
    void OnSelectionChanged(const DeviceTreeNode* node) override { selected = node; }

    void Check() const
    {
        for (const DeviceTreeNode* root : model_.Roots())
            CheckNode(root);
    }

    const DeviceTreeNode* selected = nullptr;
    int reorders = 0;

private:
    // A node's label and children as last announced.
    struct Shape {
        std::string text;
        std::vector<const DeviceTreeNode*> children;
    };
    // A default value, a null parent and row 0, means nothing is pending.
    struct Pending {
        const DeviceTreeNode* parent = nullptr;
        int row = 0;
    };

    // Rewrites the entry for the node and records its whole subtree.
    void Capture(const DeviceTreeNode* node)
    {
        Shape& shape = nodes_[node];
        shape.text = node->Text();
        shape.children.clear();
        for (std::size_t i = 0; i < node->ChildCount(); ++i) {
            shape.children.push_back(node->Child(i));
            Capture(node->Child(i));
        }
    }
    // Removes the children first, then the node itself.
    void Forget(const DeviceTreeNode* node)
    {
        for (std::size_t i = 0; i < node->ChildCount(); ++i)
            Forget(node->Child(i));
        nodes_.erase(node);
    }
    // Besides the mirror, this checks that each child's own Row() and Parent() agree with its
    // position.
    void CheckNode(const DeviceTreeNode* node) const
    {
        auto it = nodes_.find(node);
        ASSERT_NE(it, nodes_.end());
        EXPECT_EQ(it->second.text, node->Text());
        ASSERT_EQ(it->second.children.size(), node->ChildCount()) << node->Text();
        for (std::size_t i = 0; i < node->ChildCount(); ++i) {
            ASSERT_EQ(it->second.children[i], node->Child(i)) << node->Text() << " child " << i;
            EXPECT_EQ(node->Child(i)->Row(), static_cast<int>(i));
            EXPECT_EQ(node->Child(i)->Parent(), node);
            CheckNode(node->Child(i));
        }
    }

    const DeviceTreeModel& model_;
    // Every known node keyed by pointer. The null key holds the children announced under a null
    // parent.
    std::map<const DeviceTreeNode*, Shape> nodes_{{nullptr, {}}};
    Pending pendingInsert_;
    Pending pendingRemove_;
    const DeviceTreeNode* reordering_ = nullptr;
};

// The texts of a node's children.
inline std::vector<std::string> ChildTexts(const DeviceTreeNode* node)
{
    // Labels in row order.
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < node->ChildCount(); ++i)
        texts.push_back(node->Child(i)->Text());
    return texts;
}

}  // namespace orvane::test
