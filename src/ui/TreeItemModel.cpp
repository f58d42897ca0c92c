/*
 * Presents DeviceTreeModel to Qt's views as an item model. Each index carries a pointer to its
 * DeviceTreeNode; top-level rows come from the tree's Roots(), and parent and row are read back
 * from the node itself. The model is the tree's listener for its whole life and turns each
 * before/after notice into the matching begin/end call, so views stay consistent. For a re-sort it
 * remembers the persistent indexes under that parent and moves them to their nodes' new rows.
 */
#include "ui/TreeItemModel.h"

#include "ui/Artwork.h"
#include "views/DeviceTreeModel.h"

namespace orvane {

TreeItemModel::TreeItemModel(DeviceTreeModel& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree)
{
    for (int i = 0; i < tree_image::kCount; ++i)
        images_[static_cast<std::size_t>(i)] = QIcon(artwork::TreeImage(i));
    tree_.SetListener(this);
}

TreeItemModel::~TreeItemModel()
{
    // Unregistered so the tree never calls back into a destroyed model.
    tree_.SetListener(nullptr);
}

const DeviceTreeNode* TreeItemModel::NodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<const DeviceTreeNode*>(index.internalPointer()) : nullptr;
}

const DeviceTreeNode* TreeItemModel::Root(int row) const
{
    const std::vector<const DeviceTreeNode*> roots = tree_.Roots();
    // Out-of-range rows give null, which index() turns into an invalid index.
    if (row < 0 || row >= static_cast<int>(roots.size()))
        return nullptr;
    return roots[static_cast<std::size_t>(row)];
}

QModelIndex TreeItemModel::IndexOf(const DeviceTreeNode* node, int column) const
{
    if (node == nullptr)
        return {};
    // The row comes from the node, so an index made after earlier siblings were inserted or
    // removed still points at the right row.
    return createIndex(node->Row(), column, const_cast<DeviceTreeNode*>(node));
}

QModelIndex TreeItemModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, so other columns and negative rows have no index.
    if (column != 0 || row < 0)
        return {};
    const DeviceTreeNode* node = parent.isValid() ? NodeOf(parent)->Child(static_cast<std::size_t>(row)) : Root(row);
    return node == nullptr ? QModelIndex() : IndexOf(node, column);
}

QModelIndex TreeItemModel::parent(const QModelIndex& child) const
{
    const DeviceTreeNode* node = NodeOf(child);
    return node == nullptr ? QModelIndex() : IndexOf(node->Parent());
}

int TreeItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(tree_.Roots().size());
    // Children hang only under column 0 indexes, as Qt's tree views expect.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->ChildCount());
}

int TreeItemModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TreeItemModel::data(const QModelIndex& index, int role) const
{
    const DeviceTreeNode* node = NodeOf(index);
    if (node == nullptr)
        return {};
    switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(node->Text());
    case Qt::DecorationRole: {
        const int image = node->Image();
        const int selected = node->SelectedImage();
        if (image < 0 || image >= tree_image::kCount)
            return {};
        // A same or invalid selected picture uses the cached icon. Otherwise a fresh icon pairs
        // both: image 2 with selected 5 shows 5 while the row is selected.
        if (selected == image || selected < 0 || selected >= tree_image::kCount) {
            return images_[static_cast<std::size_t>(image)];
        }
        QIcon icon(artwork::TreeImage(image));
        icon.addPixmap(artwork::TreeImage(selected), QIcon::Selected);
        return icon;
    }
    default: return {};
    }
}

Qt::ItemFlags TreeItemModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the area outside all rows, which takes drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

// --- the tree model's notices ---

void TreeItemModel::OnNodeAboutToBeInserted(const DeviceTreeNode* parent, int row)
{
    // A null parent gives the invalid index, so the row goes in at top level.
    beginInsertRows(IndexOf(parent), row, row);
}

void TreeItemModel::OnNodeInserted(const DeviceTreeNode*)
{
    endInsertRows();
}

void TreeItemModel::OnNodeAboutToBeRemoved(const DeviceTreeNode* node)
{
    // Read before the node is detached, while its parent and row still hold.
    beginRemoveRows(IndexOf(node->Parent()), node->Row(), node->Row());
}

void TreeItemModel::OnNodeRemoved(const DeviceTreeNode*, int)
{
    endRemoveRows();
}

void TreeItemModel::OnNodeChanged(const DeviceTreeNode* node)
{
    const QModelIndex index = IndexOf(node);
    emit dataChanged(index, index);
}

void TreeItemModel::OnChildrenAboutToBeReordered(const DeviceTreeNode* parent)
{
    // Persistent indexes are gathered after this signal, so indexes that views keep in answer to
    // it are moved too. Only those directly under the re-sorted parent are taken.
    emit layoutAboutToBeChanged({QPersistentModelIndex(IndexOf(parent))}, QAbstractItemModel::VerticalSortHint);
    reorderedFrom_.clear();
    reorderedNodes_.clear();
    for (const QModelIndex& index : persistentIndexList()) {
        const DeviceTreeNode* node = NodeOf(index);
        if (node != nullptr && node->Parent() == parent) {
            reorderedFrom_.append(index);
            reorderedNodes_.push_back(node);
        }
    }
}

void TreeItemModel::OnChildrenReordered(const DeviceTreeNode* parent)
{
    QModelIndexList to;
    for (qsizetype i = 0; i < reorderedFrom_.size(); ++i) {
        // Each node is looked up again for its new row, keeping the old index's column; both lists
        // were filled in the same order.
        to.append(IndexOf(reorderedNodes_[static_cast<std::size_t>(i)], reorderedFrom_[i].column()));
    }
    changePersistentIndexList(reorderedFrom_, to);
    reorderedFrom_.clear();
    reorderedNodes_.clear();
    emit layoutChanged({QPersistentModelIndex(IndexOf(parent))}, QAbstractItemModel::VerticalSortHint);
}

void TreeItemModel::OnExpand(const DeviceTreeNode* node)
{
    emit ExpandRequested(IndexOf(node));
}

void TreeItemModel::OnEnsureVisible(const DeviceTreeNode* node)
{
    emit EnsureVisibleRequested(IndexOf(node));
}

void TreeItemModel::OnSelectionChanged(const DeviceTreeNode* node)
{
    emit SelectionRequested(IndexOf(node));
}

}  // namespace orvane
