/*
 * The left-pane tree window: it wraps DeviceTreeModel in a QTreeView through TreeItemModel and
 * turns the control's key, drag, selection and context-menu events into calls on the model. Device
 * changes from the database come in through the observer. They queue up and are applied on this
 * thread in slices by DrainDeviceMessages, or all at once by SettleDeviceMessages. Selection flows
 * both ways: user clicks go to model_.Select, and the model's SelectionRequested moves the control
 * under the syncingSelection_ guard so it is not echoed back. Group commands (add, rename, delete,
 * export, import) ask the user through the optional prompt callbacks, else through Qt dialogs.
 */
#include "ui/DeviceTreeView.h"

#include <exception>
#include <filesystem>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/ISubject.h"
#include "dialogs/CommandPrompts.h"
#include "dialogs/GuiWait.h"
#include "ui/Artwork.h"
#include "ui/PopupMenu.h"
#include "ui/ReportCtrl.h"
#include "ui/TreeItemModel.h"
#include "views/CommandIds.h"
#include "views/GroupExport.h"
#include "views/SavedWork.h"

namespace orvane {

namespace {

// The tree control: accepts devices dragged from the grid anywhere (the grid
// decides what a drop means) and consumes the Delete key.
class DeviceTreeControl final : public QTreeView {
public:
    // Drops only: the tree never starts a drag itself, and no drop indicator is drawn because a
    // drop lands on the whole row under the pointer.
    DeviceTreeControl(DeviceTreeModel& model, QWidget* parent) : QTreeView(parent), model_(model)
    {
        setAcceptDrops(true);
        setDropIndicatorShown(false);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    // Delete is handed to the model and accepted, so QTreeView's own key handling never sees it;
    // every other key goes to the base class.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete) {
            model_.OnDeleteKey();
            event->accept();
            return;
        }
        QTreeView::keyPressEvent(event);
    }
    // Ignoring the enter event for any other format makes Qt refuse the whole drag, so only the
    // grid's report-move data gets move and drop events.
    void dragEnterEvent(QDragEnterEvent* event) override { AcceptDevices(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { AcceptDevices(event); }
    // Accepting only tells the drag source the drop succeeded; the devices reach the model through
    // DropDevices with the screen point.
    void dropEvent(QDropEvent* event) override
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kMoveReportFormat))) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

private:
    static void AcceptDevices(QDropEvent* event)
    {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kMoveReportFormat))) {
            event->acceptProposedAction();
        } else {
            event->ignore();
        }
    }

    DeviceTreeModel& model_;
};

// The three command images a popup is built with, indexes 0 to 2; they are fetched again for each
// popup.
std::vector<QPixmap> TreeCommandImages()
{
    std::vector<QPixmap> images;
    images.reserve(3);
    for (int i = 0; i < 3; ++i)
        images.push_back(artwork::TreeCommandImage(i));
    return images;
}

}  // namespace

// queue_ is declared before observer_ and so exists when the observer is built; the observer's
// callback posts a queued drain, which runs on this window's thread whatever thread the change
// came from.
DeviceTreeView::DeviceTreeView(IFrameMessages* frame, QWidget* parent)
    : QWidget(parent), model_(frame), observer_(queue_, [this] {
          QMetaObject::invokeMethod(this, &DeviceTreeView::DrainDeviceMessages, Qt::QueuedConnection);
      })
{
    setObjectName(QStringLiteral("DeviceTreeView"));
}

DeviceTreeView::~DeviceTreeView()
{
    // The observer must not post to a window that is going away.
    if (ISubject* subject = observer_.GetSubject())
        subject->Detach(&observer_);
}

// A second call keeps the existing control and its first searchHandle. The model may already hold
// nodes and a selection from changes that arrived earlier, so the control's expansion and
// selection are restored from the model below.
bool DeviceTreeView::Create(std::uintptr_t searchHandle)
{
    if (control_ != nullptr)
        return true;
    searchHandle_ = searchHandle;
    itemModel_ = new TreeItemModel(model_, this);
    control_ = new DeviceTreeControl(model_, this);
    control_->setObjectName(QStringLiteral("DeviceTreeControl"));
    control_->setHeaderHidden(true);
    control_->setRootIsDecorated(true);
    control_->setUniformRowHeights(true);
    control_->setSelectionMode(QAbstractItemView::SingleSelection);
    control_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    control_->setContextMenuPolicy(Qt::CustomContextMenu);
    control_->setModel(itemModel_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control_);

    connect(control_, &QWidget::customContextMenuRequested, this, &DeviceTreeView::OnRightClick);
    // Selection changes the model itself requested are filtered out in OnUserSelection by
    // syncingSelection_.
    connect(control_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnUserSelection(); });
    connect(itemModel_, &TreeItemModel::ExpandRequested, control_, &QTreeView::expand);
    connect(itemModel_, &TreeItemModel::EnsureVisibleRequested, control_,
            [this](const QModelIndex& index) { control_->scrollTo(index); });
    // The guard is set around the control change so that the selectionChanged it fires does not
    // call model_.Select again; an invalid index clears the control's selection.
    connect(itemModel_, &TreeItemModel::SelectionRequested, this, [this](const QModelIndex& index) {
        syncingSelection_ = true;
        if (index.isValid()) {
            control_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        } else {
            control_->selectionModel()->clearSelection();
        }
        syncingSelection_ = false;
    });

    // Nodes the model opened before the control existed.
    std::function<void(const DeviceTreeNode*)> expand = [&](const DeviceTreeNode* node) {
        // Recursion runs through the std::function so the lambda can call itself; every open node
        // at any depth is expanded, not only the roots.
        if (node->IsExpanded())
            control_->expand(itemModel_->IndexOf(node));
        for (std::size_t i = 0; i < node->ChildCount(); ++i)
            expand(node->Child(i));
    };
    for (const DeviceTreeNode* root : model_.Roots())
        expand(root);
    // Same guard as the SelectionRequested handler: restoring the model's selection must not be
    // reported back to it as a user click.
    if (const DeviceTreeNode* selected = model_.Selected()) {
        syncingSelection_ = true;
        control_->selectionModel()->setCurrentIndex(itemModel_->IndexOf(selected), QItemSelectionModel::ClearAndSelect);
        syncingSelection_ = false;
    }
    return true;
}

// A drain entered from inside another returns at once; the outer drain checks DrainAgain when it
// ends and posts another turn if changes still wait.
void DeviceTreeView::DrainDeviceMessages()
{
    queue_.DrainBegins();
    if (draining_)
        return;
    // A slice per event-loop turn: thousands of devices arriving at once must not
    // hold the window still; what is left is drained on the next turn.
    draining_ = true;
    for (DeviceMessage& message : queue_.TakeUpTo(kDrainSlice))
        model_.OnDeviceMessage(message.code, &message.devices);
    draining_ = false;
    // Only one further drain is posted per turn, so the slices of a large burst are spread over
    // successive event-loop turns.
    if (queue_.DrainAgain())
        QMetaObject::invokeMethod(this, &DeviceTreeView::DrainDeviceMessages, Qt::QueuedConnection);
}

// Takes every queued change in one go, unlike DrainDeviceMessages, and posts nothing.
void DeviceTreeView::SettleDeviceMessages()
{
    if (draining_)
        return;
    draining_ = true;
    for (DeviceMessage& message : queue_.TakeAll())
        model_.OnDeviceMessage(message.code, &message.devices);
    draining_ = false;
}

// With single selection the first index is the row clicked; an empty selection leaves the model's
// selection as it was.
void DeviceTreeView::OnUserSelection()
{
    if (syncingSelection_)
        return;
    const QModelIndexList selected = control_->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    model_.Select(TreeItemModel::NodeOf(selected.front()));
}

// The menu comes from ContextMenuFor rather than OnRightClick, and null is returned when the model
// gives no menu or an empty one.
std::unique_ptr<QMenu> DeviceTreeView::PopupFor(const DeviceTreeNode* node)
{
    const std::optional<Menu> menu = model_.ContextMenuFor(node);
    if (!menu || menu->Empty())
        return nullptr;
    return PopupMenu::Build(*menu, TreeCommandImages(), this);
}

// Clicks on blank space find no node and show nothing. The position is in viewport coordinates, so
// it is mapped to the screen for the popup, and a result of 0 means no command was chosen.
void DeviceTreeView::OnRightClick(const QPoint& pos)
{
    const DeviceTreeNode* hit = TreeItemModel::NodeOf(control_->indexAt(pos));
    if (hit == nullptr)
        return;
    const std::optional<Menu> menu = model_.OnRightClick(hit);
    if (!menu || menu->Empty())
        return;
    std::unique_ptr<QMenu> popup = PopupMenu::Build(*menu, TreeCommandImages(), this);
    const int command = PopupMenu::Exec(*popup, control_->viewport()->mapToGlobal(pos));
    if (command != 0)
        OnCommand(command);
}

// The selection is read once before the switch; the device commands below pass its entries and
// maintenance route to the handler, whose return value is not used.
void DeviceTreeView::OnCommand(int commandId)
{
    const DeviceTreeNode* selected = model_.Selected();
    switch (commandId) {
    case cmd::kAddGroup: model_.AddGroup(); return;
    case cmd::kRenameGroup: RenameSelected(); return;
    case cmd::kDeleteGroup: DeleteSelected(); return;
    case cmd::kExport: ExportSelected(); return;
    case cmd::kTreeEmergencyUpgrade: return;  // never offered
    case cmd::kTreeQuickSetup:
    case cmd::kTreeUpgradeFirmware:
    case cmd::kTreeRestart:
    case cmd::kTreeReset:
    case cmd::kTreeFactoryDefault: {
        // Without a handler the device commands do nothing, as they do with nothing selected.
        if (!commandHandler_ || selected == nullptr)
            return;
        CommandRequest request{commandId, model_.EntriesOf(selected), model_.MaintenanceRouteOf(selected)};
        commandHandler_(request, this);
        return;
    }
    default: return;
    }
}

// Only group nodes can be renamed. With the Qt dialog the name is overwritten even on cancel, but
// it is only applied when accepted.
void DeviceTreeView::RenameSelected()
{
    const DeviceTreeNode* node = model_.Selected();
    if (node == nullptr || node->Kind() != TreeNodeKind::Group)
        return;
    std::string name = node->Text();
    bool accepted = false;
    if (groupNamePrompt_) {
        accepted = groupNamePrompt_(this, name);
    } else {
        const QString text = QInputDialog::getText(this, QStringLiteral("Input Group Name"), QString(),
                                                   QLineEdit::Normal, QString::fromStdString(name), &accepted);
        name = text.toStdString();
    }
    if (accepted)
        model_.RenameGroup(node, name);
}

void DeviceTreeView::DeleteSelected()
{
    const DeviceTreeNode* node = model_.Selected();
    if (node == nullptr || node->Kind() != TreeNodeKind::Group)
        return;
    const std::size_t devices = node->ChildCount();
    // The count is the node's children. For example, a group "Lobby" with one child gives: Delete
    // the group "Lobby" and its 1 device entry? The devices themselves stay.
    const std::string question = "Delete the group \"" + node->Text() + "\"" +
                                 (devices == 0 ? std::string("?")
                                               : " and its " + std::to_string(devices) +
                                                     (devices == 1 ? " device entry?" : " device entries?")) +
                                 " The devices themselves stay.";
    bool yes = false;
    if (confirmPrompt_) {
        yes = confirmPrompt_(this, question);
    } else {
        yes = AskBeforeDestroying(this, question);
    }
    if (yes)
        model_.DeleteGroup(node);
}

// The worker lambda writes these locals by reference; they are read only after GuiWait::Run
// returns.
bool DeviceTreeView::ImportGroupFile(const std::string& path, const Credential& login, std::string& error)
{
    bool tooLarge = false;
    bool readable = false;
    std::optional<std::vector<SavedGroup>> groups;
    GroupsLeftOut leftOut;
    GuiWait::Run([&] {
        const std::filesystem::path file(path);
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
        // A size that cannot be read leaves tooLarge false, so ReadSmallFile then decides whether
        // the file is readable.
        tooLarge = !sizeError && size > kMaxGroupFileBytes;
        if (tooLarge)
            return;
        try {
            const std::optional<std::string> text = ReadSmallFile(file, kMaxGroupFileBytes);
            readable = text.has_value();
            if (readable)
                groups = ReadGroupExport(*text, &leftOut);
        } catch (const std::exception&) {
            // Out of memory on the way: as if the file could not be read.
            readable = false;
            groups.reset();
        }
    });
    if (tooLarge) {
        // The limit is shown in whole MiB by shifting right 20 bits; for example, 8388608 bytes
        // gives 8, and any part of a MiB is dropped.
        error = path + " is larger than a group export of a site (" + std::to_string(kMaxGroupFileBytes >> 20) +
                " MiB at most); nothing was imported.";
        return false;
    }
    if (!readable) {
        error = "Cannot read " + path + ".";
        return false;
    }
    if (!groups) {
        error = path + " is not a group export file.";
        return false;
    }
    // The login is given to the parsed groups before any of them reaches the model; groups are
    // then added one by one in file order.
    GiveLogin(*groups, login);
    for (const SavedGroup& group : *groups)
        model_.AddGroupWith(group.name, group.devices);
    // On success `error` still gets the left-out text for the caller to show.
    error = LeftOutText(path, leftOut);
    return true;
}

// Exports the selected node's groups. A group with an empty name, or any non-group node, starts
// the dialog with kExportInitialName.
void DeviceTreeView::ExportSelected()
{
    const DeviceTreeNode* selected = model_.Selected();
    if (selected == nullptr)
        return;
    // The dialog starts with the group's own name.
    std::string path = selected->Kind() == TreeNodeKind::Group && !selected->Text().empty()
                           ? selected->Text()
                           : std::string(kExportInitialName);
    if (exportFilePrompt_) {
        if (!exportFilePrompt_(this, path))
            return;
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("XML Files (*.xml)"));
        dialog.setDefaultSuffix(QString::fromLatin1(kExportDefaultExtension.data(), kExportDefaultExtension.size()));
        dialog.selectFile(QString::fromStdString(path));
        // A cancelled dialog or one with no file chosen exports nothing.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().front().toStdString();
    }
    // Only a failed export is reported, in a critical message box over this window.
    const ExportResult result = ExportGroups(model_, selected, path);
    if (!result.ok)
        ShowMessageBox(this, result.error, MessageIcon::Critical);
}

// Before Create there is no control to hit-test, so the drop is dropped. The point is mapped into
// viewport coordinates; a point over no row gives a null node to the model.
void DeviceTreeView::DropDevices(const DeviceList& devices, const QPoint& screenPoint)
{
    if (control_ == nullptr)
        return;
    const QPoint point = control_->viewport()->mapFromGlobal(screenPoint);
    model_.DropDevices(devices, TreeItemModel::NodeOf(control_->indexAt(point)));
}

}  // namespace orvane
