#pragma once

// The device grid that fills the frame's client area, with its search box above
// it. The logic is DeviceListModel's (rows, filters, search, tips, menus,
// selection and drag bookkeeping); this window owns the grid control and the
// search box, turns their events into calls on the model, shows the popups, copies
// rows to the clipboard and runs the device commands a selection asks for.
//
// Database changes: the view's observer copies each change into a queue and, when
// the queue was empty, posts one drain to this window, so a burst of changes
// becomes one batch (one layout of the grid).
//
// Threads: user-interface thread only, except Observer().Update (any thread).

#include <cstdint>
#include <functional>
#include <memory>

#include <QWidget>

#include "core/DeviceCommonInfo.h"
#include "views/DeviceListModel.h"
#include "views/GridCopy.h"
#include "views/DeviceMessageQueue.h"

class QLineEdit;
class QMenu;

namespace orvane {

class DeviceTreeView;
class MorvexDeviceSpec;
class ReportCtrl;

class CChildView final : public QWidget {
    Q_OBJECT
public:
    // Runs a device command on the selected devices (in selection order); false when
    // it was not handled.
    using CommandHandler = std::function<bool(int commandId, const DeviceList& selected, QWidget* parent)>;

    explicit CChildView(QWidget* parent = nullptr);
    ~CChildView() override;

    // Builds the grid (once). `store` gives the detail tips and may be null; it is not
    // owned. `searchHandle` is kept for the commands. False when the grid's images
    // cannot be made.
    bool Create(std::uintptr_t searchHandle, const MorvexDeviceSpec* store);
    bool IsCreated() const { return model_ != nullptr; }

    // Valid after Create.
    DeviceListModel& Model() { return *model_; }
    ReportCtrl& Grid() { return *grid_; }
    // Filters the rows as the user types (Ctrl+F anywhere in the window focuses it).
    QLineEdit* SearchBox() const { return searchBox_; }
    // Puts the selected rows' addresses, MACs or visible cells on the clipboard
    // (Ctrl+C in the grid copies rows); the text, empty when nothing is selected.
    QString Copy(CopyWhat what);
    IObserver& Observer() { return observer_; }
    std::uintptr_t SearchHandle() const { return searchHandle_; }

    // Applies a slice of the changes the observer has queued (and posts itself again
    // while more wait).
    void DrainDeviceMessages();
    // Applies every queued change now (before a refill from a database snapshot).
    // Does nothing when called from inside a drain: the changes being applied there
    // come first.
    void SettleDeviceMessages();

    // The "Operations" popup for the current selection, or none.
    std::unique_ptr<QMenu> ContextMenuForSelection();
    // The column menu.
    std::unique_ptr<QMenu> ColumnMenu();

    // A command for the selected devices (from the popup, a double click or the
    // frame, which offers every command to the view first); true when it is one of
    // the grid's commands. The command handler carries it out.
    bool OnCommand(int commandId);
    static bool IsGridCommand(int commandId);

    void SetCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    // True while the grid shows the "ONVIF" node's devices (an ONVIF filter is held).
    bool ShowingOnvif() const;

signals:
    // The rows, their statuses or the search changed (for the status bar).
    void RowsChanged();

private:
    void OnCellRightClicked(int row, int column, const QPoint& globalPos);
    void OnHeaderRightClicked(const QPoint& globalPos);
    void OnDragBegins(int row);

    DeviceMessageQueue queue_;
    DeviceViewObserver observer_;
    bool draining_ = false;
    std::uintptr_t searchHandle_ = 0;
    const MorvexDeviceSpec* store_ = nullptr;
    ReportCtrl* grid_ = nullptr;
    QLineEdit* searchBox_ = nullptr;
    std::unique_ptr<DeviceListModel> model_;
    CommandHandler commandHandler_;
};

}  // namespace orvane
