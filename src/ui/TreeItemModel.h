#pragma once

// The device tree as a Qt item model: each index points at its DeviceTreeNode, and
// the tree model's change notices become the item model's signals, so rows are
// inserted, removed, relabelled and re-sorted in place.
//
// Threads: user-interface thread only.

#include <array>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>
#include <QPersistentModelIndex>

#include "views/DeviceTreeNode.h"
#include "views/ITreeModelListener.h"

namespace orvane {

class DeviceTreeModel;

class TreeItemModel final : public QAbstractItemModel, public ITreeModelListener {
    Q_OBJECT
public:
    // Registers itself as the tree model's listener; `tree` must outlive it.
    explicit TreeItemModel(DeviceTreeModel& tree, QObject* parent = nullptr);
    ~TreeItemModel() override;

    QModelIndex IndexOf(const DeviceTreeNode* node, int column = 0) const;
    static const DeviceTreeNode* NodeOf(const QModelIndex& index);

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void ExpandRequested(const QModelIndex& index);
    void EnsureVisibleRequested(const QModelIndex& index);
    void SelectionRequested(const QModelIndex& index);

private:
    // --- ITreeModelListener ---
    void OnNodeAboutToBeInserted(const DeviceTreeNode* parent, int row) override;
    void OnNodeInserted(const DeviceTreeNode* node) override;
    void OnNodeAboutToBeRemoved(const DeviceTreeNode* node) override;
    void OnNodeRemoved(const DeviceTreeNode* parent, int row) override;
    void OnNodeChanged(const DeviceTreeNode* node) override;
    void OnChildrenAboutToBeReordered(const DeviceTreeNode* parent) override;
    void OnChildrenReordered(const DeviceTreeNode* parent) override;
    void OnExpand(const DeviceTreeNode* node) override;
    void OnEnsureVisible(const DeviceTreeNode* node) override;
    void OnSelectionChanged(const DeviceTreeNode* node) override;

    const DeviceTreeNode* Root(int row) const;

    DeviceTreeModel& tree_;
    std::array<QIcon, tree_image::kCount> images_;
    std::array<QIcon, tree_image::kCount> groupIcons_;  // the group image with its "selected" picture
    // Indexes kept across a re-sort of one parent's children.
    QModelIndexList reorderedFrom_;
    std::vector<const DeviceTreeNode*> reorderedNodes_;
};

}  // namespace orvane
