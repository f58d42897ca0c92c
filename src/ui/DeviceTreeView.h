#pragma once

// The device tree in the frame's left pane: "All Devices" with a node per customer
// model name, "ONVIF" and the user's "Group"s. The logic is DeviceTreeModel's; this
// window draws it, turns clicks, the Delete key, popup menus and drops from the
// grid into calls on it, and carries database changes to it on the user-interface
// thread.
//
// Database changes: the view's observer copies each change into a queue and, when
// the queue was empty, posts one drain to this window, so a burst of changes is
// applied as one batch.
//
// The tree control itself is made by Create(), which the frame calls when the pane
// is first shown; changes that arrive before that reach the model all the same.
//
// Threads: user-interface thread only, except Observer().Update (any thread).

#include <cstdint>
#include <functional>
#include <memory>

#include <QPoint>
#include <QWidget>

#include "core/DeviceCommonInfo.h"
#include "core/SiteLogins.h"
#include "views/DeviceMessageQueue.h"
#include "views/DeviceTreeModel.h"

class QMenu;
class QTreeView;

namespace orvane {

class IFrameMessages;
class TreeItemModel;

class DeviceTreeView final : public QWidget {
    Q_OBJECT
public:
    // What the device commands of the tree's menus act on.
    struct CommandRequest {
        int commandId = 0;
        DeviceList devices;  // the entries of the selected node, in tree order
        DeviceTreeModel::MaintenanceRoute route = DeviceTreeModel::MaintenanceRoute::None;
    };
    // Runs a device command of the tree's menus (quick setup, upgrade, maintenance);
    // false when it was not handled.
    using CommandHandler = std::function<bool(const CommandRequest& request, QWidget* parent)>;
    // Asks the user for a group's new name (the current one given); false when cancelled.
    using GroupNamePrompt = std::function<bool(QWidget* parent, std::string& name)>;
    // Asks where to export groups to; false when cancelled. `path` comes in as the
    // initial file name (the group's name, "Default" for all groups).
    using ExportFilePrompt = std::function<bool(QWidget* parent, std::string& path)>;
    // Asks the user a yes/no question (deleting a group); true for yes.
    using ConfirmPrompt = std::function<bool(QWidget* parent, const std::string& question)>;

    explicit DeviceTreeView(IFrameMessages* frame = nullptr, QWidget* parent = nullptr);
    ~DeviceTreeView() override;

    // Makes the tree control (once): `searchHandle` is kept for the maintenance
    // commands. True when the control exists afterwards.
    bool Create(std::uintptr_t searchHandle);
    bool IsCreated() const { return control_ != nullptr; }

    DeviceTreeModel& Model() { return model_; }
    const DeviceTreeModel& Model() const { return model_; }
    IObserver& Observer() { return observer_; }
    std::uintptr_t SearchHandle() const { return searchHandle_; }
    QTreeView* Control() const { return control_; }
    TreeItemModel* ItemModel() const { return itemModel_; }

    // Applies a slice of the changes the observer has queued (and posts itself again
    // while more wait).
    void DrainDeviceMessages();
    // Applies every queued change now (before a refill from a database snapshot).
    // Does nothing when called from inside a drain (a model node emptied by a change
    // moves the selection, which refills the grid): the changes being applied there
    // come first.
    void SettleDeviceMessages();

    // Devices dragged from the grid were dropped at a screen point: a group node
    // there gets them.
    void DropDevices(const DeviceList& devices, const QPoint& screenPoint);

    // The popup of a node as it would be shown on a right click (without selecting).
    std::unique_ptr<QMenu> PopupFor(const DeviceTreeNode* node);
    // Runs a command of the tree's popup menus on the selected node.
    void OnCommand(int commandId);

    void SetCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    void SetGroupNamePrompt(GroupNamePrompt prompt) { groupNamePrompt_ = std::move(prompt); }
    void SetExportFilePrompt(ExportFilePrompt prompt) { exportFilePrompt_ = std::move(prompt); }
    void SetConfirmPrompt(ConfirmPrompt prompt) { confirmPrompt_ = std::move(prompt); }

    // Adds the groups of a group export file. False, with a message for the user,
    // when the file cannot be read or holds no group export; true with a message when
    // the file held more than a site has and the rest was left out (see
    // kMaxReadGroupDevices). The file is read and parsed on a thread of its own while
    // this thread goes on painting and taking notifications (GuiWait).
    bool ImportGroupFile(const std::string& path, const Credential& login, std::string& error);

private:
    void OnRightClick(const QPoint& pos);
    void OnUserSelection();
    void ExportSelected();
    void RenameSelected();
    void DeleteSelected();

    DeviceTreeModel model_;
    DeviceMessageQueue queue_;
    DeviceViewObserver observer_;
    bool draining_ = false;
    std::uintptr_t searchHandle_ = 0;
    QTreeView* control_ = nullptr;
    TreeItemModel* itemModel_ = nullptr;
    bool syncingSelection_ = false;
    CommandHandler commandHandler_;
    GroupNamePrompt groupNamePrompt_;
    ExportFilePrompt exportFilePrompt_;
    ConfirmPrompt confirmPrompt_;
};

}  // namespace orvane
