/*
 * Walks the main frame through a fixed list of steps and saves a PNG picture for each into a
 * folder. Start polls the device database until the search has filled the grid, then hands over to
 * RunNext. RunNext runs one step's action and arms timers that picture whatever opened, close it
 * and chain to the next step. AddSteps builds that list from the frame's commands, menus and
 * filter windows. After the last step the frame exits. The tour is a child of the frame, so it and
 * its timers go away with the frame.
 */
#include "app/ScreenshotTour.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"
#include "dialogs/IPv4AddressEdit.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "views/DeviceListModel.h"
#include "views/DeviceTreeModel.h"

namespace orvane {

namespace {

// What a modal dialog or menu gets to draw itself before its picture.
constexpr int kDialogSettleMs = 1500;

// A popup such as a menu or a combo box list is preferred, since it can sit over a modal dialog;
// null means nothing is open.
QWidget* OpenedWidget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

}  // namespace

// The frame is the QObject parent, so a tour created with new is freed with the frame and needs no
// delete.
ScreenshotTour::ScreenshotTour(CMainFrame& frame, QString folder)
    : QObject(&frame), frame_(frame), folder_(std::move(folder))
{
}

void ScreenshotTour::Log(const QString& text) const
{
    std::fprintf(stderr, "orvane: tour: %s\n", qPrintable(text));
}

// Polls every 500 ms in two phases. First, after three seconds and whether or not anything was
// found, it pictures "first-search", selects "All Device" and refreshes. Then it waits until the
// grid shows at least `devices` rows and nine in ten found devices are checked. With 20 found, 18
// checked gives 180 >= 180 and counts as ready. `timeoutSeconds` counts from the start, first
// phase included.
void ScreenshotTour::Start(int devices, int timeoutSeconds)
{
    AddSteps();
    auto* timer = new QTimer(this);
    auto started = std::make_shared<QElapsedTimer>();
    auto refreshed = std::make_shared<bool>(false);
    started->start();
    // The elapsed timer and the flag are shared pointers copied into the lambda, so their state
    // lasts across timer calls.
    connect(timer, &QTimer::timeout, this, [=, this] {
        DeviceList found;
        frame_.Database().CopyAll(found);
        if (!*refreshed) {
            // The first search looks for the maker's devices; "All Device" adds ONVIF ones.
            if (started->elapsed() < 3000)
                return;
            Picture(QStringLiteral("first-search"), false);
            *refreshed = true;
            frame_.SearchFilterWnd()->SetCurrentSelection(CToolSearchFilterWnd::kAllDevice);
            frame_.OnCommand(cmd::kRefresh);
            return;
        }
        const auto checked = std::count_if(found.begin(), found.end(), [](const DeviceCommonInfo& device) {
            return device.CheckStatus != DeviceStatus::NotChecked;
        });
        // With nothing found, 0 >= 0 holds, so readiness then rests on the row count alone.
        const bool ready = frame_.ListView().Model().RecordCount() >= static_cast<std::size_t>(devices) &&
                           checked * 10 >= static_cast<long>(found.size()) * 9;
        if (!ready && started->elapsed() < timeoutSeconds * 1000LL)
            return;
        // Stopping the timer first means the tour's steps start only once.
        timer->stop();
        Log(QStringLiteral("%1 devices, %2 checked%3").arg(found.size()).arg(checked).arg(ready ? "" : " (timed out)"));
        QTimer::singleShot(2000, this, [this] { RunNext(); });
    });
    timer->start(500);
}

void ScreenshotTour::RunNext()
{
    // `next_` only grows, so each step runs once and the tour ends after the last one.
    if (next_ >= steps_.size()) {
        Log(QStringLiteral("done"));
        frame_.Exit();
        return;
    }
    // The step is copied because the timer lambdas below keep it by value after this call returns.
    const Step step = steps_[next_++];
    Log(step.name);
    // A step's command may block in a dialog's (or menu's) own event loop: the picture
    // is taken from there and the dialog closed, which lets the command return. The
    // next step starts once both happened, in whichever order.
    auto taken = std::make_shared<bool>(false);
    auto returned = std::make_shared<bool>(false);
    // A step's `settleMs` of 0 means the default dialog settle time of 1500 ms.
    const int settle = step.settleMs > 0 ? step.settleMs : kDialogSettleMs;
    // This timer is armed before `step.act()` because the action may block in a dialog's or menu's
    // exec. The nested event loop still runs this timer, so the picture can be taken and the
    // dialog closed from inside it.
    QTimer::singleShot(settle, this, [this, step, taken, returned] {
        QWidget* opened = OpenedWidget();
        // Only Dialog steps expect something to open; Window and Screen steps picture the windows
        // as they are.
        if (step.kind == Kind::Dialog && opened == nullptr)
            Log(step.name + QStringLiteral(": nothing opened"));
        if (step.beforePicture && opened != nullptr)
            step.beforePicture(opened);
        // The extra 300 ms lets a change made by `beforePicture`, such as a clicked DHCP button,
        // be drawn.
        QTimer::singleShot(300, this, [this, step, taken, returned] {
            Picture(step.name, step.kind == Kind::Screen);
            CloseOpened();
            *taken = true;
            if (*returned)
                QTimer::singleShot(500, this, [this] { RunNext(); });
        });
    });
    // If this opens a modal dialog or menu, it returns only after CloseOpened has rejected or
    // closed it.
    step.act();
    *returned = true;
    // Exactly one side schedules the next step. If the action blocked, the picture was taken
    // before it returned, so it is scheduled here. Otherwise `returned` is already true when the
    // picture lambda runs, and that lambda schedules it.
    if (*taken)
        QTimer::singleShot(500, this, [this] { RunNext(); });
}

// The area is the frame plus every other visible top-level window, widened by 6 pixels and clipped
// to the screen. Screen steps take the whole screen instead.
void ScreenshotTour::Picture(const QString& name, bool wholeScreen)
{
    QScreen* screen = frame_.screen();
    QRect area = frame_.frameGeometry();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window != &frame_)
            area |= window->frameGeometry();
    area = area.adjusted(-6, -6, 6, 6) & screen->geometry();
    if (wholeScreen)
        area = screen->geometry();
    // Window id 0 grabs the desktop, so dialogs and menus outside the frame appear as on screen.
    QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // Platforms without a screen to read (offscreen) give the window's own drawing.
    if (picture.isNull())
        picture = frame_.grab();
    const QString path = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!picture.save(path, "PNG"))
        Log(QStringLiteral("cannot save ") + path);
}

void ScreenshotTour::CloseOpened()
{
    // Closes at most five stacked openings, such as a menu over a dialog, and stops as soon as
    // nothing is open.
    for (int i = 0; i < 5; ++i) {
        QWidget* opened = OpenedWidget();
        if (opened == nullptr)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(opened))
            dialog->reject();
        else
            opened->close();
    }
}

// Rows beyond the grid are skipped, so {0, 1, 2, 3, 4} on a three-row grid selects three rows. The
// model's OnSelectionChanged is then called so it takes up the new selection.
void ScreenshotTour::SelectRows(const std::vector<int>& rows)
{
    ReportCtrl& grid = frame_.ListView().Grid();
    grid.ClearSelection();
    for (int row : rows)
        if (row >= 0 && row < grid.RowCount())
            grid.SelectRow(row);
    frame_.ListView().Model().OnSelectionChanged();
}

// Falls back to row 0 when no row has the status, so the step still acts on some device.
int ScreenshotTour::RowWithStatus(int status) const
{
    ReportCtrl& grid = frame_.ListView().Grid();
    for (int row = 0; row < grid.RowCount(); ++row) {
        const ReportDeviceRecord* record = grid.RecordOfRow(row);
        if (record != nullptr && static_cast<int>(record->Device().CheckStatus) == status)
            return row;
    }
    return 0;
}

void ScreenshotTour::AddSteps()
{
    // Each helper returns a closure. Most steps store one as their action, while the operations,
    // restart and web-page steps call them at once inside their own action.
    const auto command = [this](int id) { return [this, id] { frame_.OnCommand(id); }; };
    const auto select = [this](const std::vector<int>& rows) { return [this, rows] { SelectRows(rows); }; };
    // Opens the selection's context menu at the centre of column 3 of the first selected row, or
    // row 0. The action whose data equals `highlighted` is marked active. exec blocks until the
    // tour closes the menu.
    const auto operationsMenu = [this](int highlighted) {
        return [this, highlighted] {
            std::unique_ptr<QMenu> menu = frame_.ListView().ContextMenuForSelection();
            if (!menu)
                return;
            ReportCtrl& grid = frame_.ListView().Grid();
            const std::vector<int> rows = grid.SelectedRows();
            const QRect cell = grid.visualRect(grid.model()->index(rows.empty() ? 0 : rows.front(), 3));
            for (QAction* action : menu->actions())
                if (action->data().toInt() == highlighted)
                    menu->setActiveAction(action);
            menu->exec(grid.viewport()->mapToGlobal(cell.center()));
        };
    };

    // Finding devices: the list after "All Device" and the checks.
    steps_.push_back({QStringLiteral("find-devices"), Kind::Window, 500, select({}), {}});
    // The combo box list is a popup widget, so OpenedWidget finds it for the picture and
    // CloseOpened closes it.
    steps_.push_back({QStringLiteral("search-kind"),
                      Kind::Dialog,
                      0,
                      [this] {
                          if (auto* combo = frame_.SearchFilterWnd()->findChild<QComboBox*>())
                              combo->showPopup();
                      },
                      {}});

    // Site settings, where the window has them (a menu item named "Settings...").
    QAction* settings = nullptr;
    // Mnemonic ampersands are removed before matching; if several menus have such an item, the
    // last one found wins.
    for (QAction* menu : frame_.menuBar()->actions())
        if (menu->menu() != nullptr)
            for (QAction* item : menu->menu()->actions())
                if (item->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Settings")))
                    settings = item;
    // Without such an item the "settings" step is left out and no picture of that name is made.
    if (settings != nullptr)
        steps_.push_back({QStringLiteral("settings"), Kind::Dialog, 0, [settings] { settings->trigger(); }, {}});

    // Addresses: one device, a range over several, DHCP.
    steps_.push_back({QStringLiteral("assign-ip-one"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({0});
                          frame_.OnCommand(cmd::kAssignIP);
                      },
                      {}});
    steps_.push_back({QStringLiteral("assign-ip-range"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({0, 1, 2, 3, 4});
                          frame_.OnCommand(cmd::kAssignIP);
                      },
                      {}});
    // `beforePicture` clicks every button whose text contains "DHCP" in the opened dialog before
    // the picture is taken.
    steps_.push_back({QStringLiteral("assign-ip-dhcp"), Kind::Dialog, 0,
                      [=, this] {
                          SelectRows({0});
                          frame_.OnCommand(cmd::kAssignIP);
                      },
                      [](QWidget* opened) {
                          for (auto* button : opened->findChildren<QAbstractButton*>())
                              if (button->text().contains(QStringLiteral("DHCP")))
                                  button->click();
                      }});

    // Logging in to a device that refused the default login.
    steps_.push_back({QStringLiteral("log-in"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({RowWithStatus(static_cast<int>(DeviceStatus::NeedLogin))});
                          frame_.OnCommand(cmd::kLogIn);
                      },
                      {}});

    // The Operations menu, restart (and its question), the web page.
    steps_.push_back({QStringLiteral("operations"),
                      Kind::Dialog,
                      0,
                      [=] {
                          select({0})();
                          operationsMenu(cmd::kRestart)();
                      },
                      {}});
    steps_.push_back({QStringLiteral("restart"),
                      Kind::Dialog,
                      0,
                      [=] {
                          select({0})();
                          command(cmd::kRestart)();
                      },
                      {}});
    steps_.push_back({QStringLiteral("web-page"),
                      Kind::Dialog,
                      0,
                      [=] {
                          select({0})();
                          operationsMenu(cmd::kOpenWebPage)();
                      },
                      {}});
    steps_.push_back({QStringLiteral("quick-view"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({RowWithStatus(static_cast<int>(DeviceStatus::Connected))});
                          frame_.OnCommand(cmd::kQuickView);
                      },
                      {}});

    // Several devices at once: quick setup and firmware upgrade.
    steps_.push_back({QStringLiteral("quick-setup"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({0, 1, 2});
                          frame_.OnCommand(cmd::kRemoteSetup);
                      },
                      {}});
    steps_.push_back({QStringLiteral("firmware-upgrade"),
                      Kind::Dialog,
                      0,
                      [=, this] {
                          SelectRows({0, 1, 2});
                          frame_.OnCommand(cmd::kUpgradeFirmware);
                      },
                      {}});
    // Groups and filters.
    steps_.push_back({QStringLiteral("groups"),
                      Kind::Window,
                      1000,
                      [this] {
                          // When AddGroup gives null, the window is pictured unchanged.
                          DeviceTreeModel& tree = frame_.TreeView().Model();
                          const DeviceTreeNode* group = tree.AddGroup();
                          if (group == nullptr)
                              return;
                          tree.RenameGroup(group, "Parking level");
                          DeviceList devices;
                          ReportCtrl& grid = frame_.ListView().Grid();
                          // The first three grid rows at most are dropped into the new group.
                          for (int row = 0; row < std::min(3, grid.RowCount()); ++row)
                              if (const ReportDeviceRecord* record = grid.RecordOfRow(row))
                                  devices.push_back(record->Device());
                          tree.DropDevices(devices, group);
                          tree.Select(group);
                      },
                      {}});
    steps_.push_back({QStringLiteral("ip-filter"),
                      Kind::Window,
                      1000,
                      [this] {
                          frame_.TreeView().Model().SelectAllDevices();
                          CToolIPFilterWnd* filter = frame_.IPFilterWnd();
                          filter->FromField()->SetText("127.10.0.10");
                          filter->ToField()->SetText("127.10.0.19");
                          // Clicked only when unchecked, so the box ends enabled either way.
                          if (!filter->EnableBox()->isChecked())
                              filter->EnableBox()->click();
                      },
                      {}});
    steps_.push_back({QStringLiteral("grouping"),
                      Kind::Window,
                      1000,
                      [this] {
                          CToolIPFilterWnd* filter = frame_.IPFilterWnd();
                          // Undoes the filter left on by the "ip-filter" step before grouping by
                          // model name.
                          if (filter->EnableBox()->isChecked())
                              filter->EnableBox()->click();
                          if (QAction* grouping = frame_.Action(cmd::kModelNameGrouping))
                              grouping->trigger();
                      },
                      {}});

    // The model list, the site report, the version.
    steps_.push_back({QStringLiteral("model-list"),
                      Kind::Dialog,
                      0,
                      [this] {
                          // Turns grouping back off when the previous step left it on, so later
                          // pictures show the plain list.
                          if (QAction* grouping = frame_.Action(cmd::kModelNameGrouping))
                              if (grouping->isChecked())
                                  grouping->trigger();
                          frame_.OnCommand(cmd::kUpdateModelList);
                      },
                      {}});
    steps_.push_back({QStringLiteral("file-menu"),
                      Kind::Dialog,
                      0,
                      [this] {
                          // The first menu-bar entry is taken as the File menu; value(0) yields
                          // null when the bar has no actions.
                          QMenu* file =
                              frame_.menuBar()->actions().value(0) ? frame_.menuBar()->actions()[0]->menu() : nullptr;
                          if (file == nullptr)
                              return;
                          if (auto* exportList = frame_.findChild<QAction*>(QStringLiteral("commandExportDeviceList")))
                              file->setActiveAction(exportList);
                          // Opens the menu just below the menu bar and blocks until CloseOpened
                          // closes it.
                          file->exec(frame_.menuBar()->mapToGlobal(frame_.menuBar()->rect().bottomLeft()));
                      },
                      {}});
    steps_.push_back({QStringLiteral("export-device-list"),
                      Kind::Dialog,
                      0,
                      [this] {
                          if (auto* exportList = frame_.findChild<QAction*>(QStringLiteral("commandExportDeviceList")))
                              exportList->trigger();
                      },
                      {}});
    // `command` gives the action directly; the about dialog needs no selection.
    steps_.push_back({QStringLiteral("about"), Kind::Dialog, 0, command(cmd::kAppAbout), {}});

    // Last: the emergency upgrade program is a window of its own process, which the
    // tour cannot close; it ends with the virtual display.
    steps_.push_back({QStringLiteral("emergency-upgrade"),
                      Kind::Screen,
                      3000,
                      [=, this] {
                          // A Screen step with a 3000 ms settle, since the window belongs to
                          // another process; CloseOpened finds nothing there to close.
                          SelectRows({0});
                          frame_.OnCommand(cmd::kEmergencyUpgrade);
                      },
                      {}});
}

}  // namespace orvane
