#pragma once

// The main window. It owns, for its whole life, the one object graph: the device
// database, the configuration store, the grid and the tree, the finder and the
// checker (behind IDiscoveryService), the two filter tool windows and the
// FrameController that decides what the frame's commands and the views' messages do.
// The frame itself only builds the window (menu bar, "Standard" toolbar with the
// tool windows, status bar, grid as central widget, tree in a dock at the left),
// routes commands (the grid sees every command first), keeps the window's place
// in "config" and its bar layout under "CommandBars", and runs the close sequence.
//
// Construction order: database, configuration store, status bar, grid, tree,
// dock, discovery, tool windows, controller. Destruction runs the other way round,
// with the background work already stopped by the close sequence.
//
// Threads: user-interface thread only. Database changes reach the views through
// their observers, which post to this thread.

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QMainWindow>
#include <QString>

#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "core/SiteLogins.h"
#include "ui/DeviceTreeView.h"
#include "ui/WindowPlacementFile.h"
#include "views/FrameMessages.h"

class QAction;
class QDockWidget;
class QLabel;
class QSettings;
class QToolBar;

namespace orvane {

class CChildView;
class CToolIPFilterWnd;
class CToolSearchFilterWnd;
class DeviceCommands;
class DeviceCtrler;
class FrameController;
class ICommandPrompts;
class IHandOffLibraries;
class IPlatformShell;
class ISearchCommands;
class IDiscoveryService;
class ProgressCommandRunner;
class IFrameDiscovery;
class IFrameToolWindows;

struct MainFrameOptions {
    // Holds "config"; empty: the current directory.
    std::filesystem::path workingFolder;
    // An INI file for the bar layout; empty: the per-user settings store.
    QString settingsFile;
    // Makes the finder and checker; empty: the frame searches nothing.
    std::function<std::unique_ptr<IDiscoveryService>(DeviceInfoDB&, MorvexDeviceSpec&)> makeDiscovery;
    // What the close box does; empty: the process ends at once.
    std::function<void()> endProcess;
    // File > "Update ModelList" and Help > "&About Orvane...": empty: nothing / a plain box.
    std::function<void(QWidget* parent)> updateModelList;
    std::function<void(QWidget* parent)> about;
    // File > "Settings...": empty: the menu has no such entry.
    std::function<void(QWidget* parent)> settings;
    // The search-kind entry the first search uses (0 all, 1 the maker's, 2 ONVIF): the
    // Settings' choice. The kind the last run ended with takes its place while this
    // choice is the one that run started with.
    int startSearchKind = 1;
    // The dialogs the device commands show over `parent`; empty: the commands that
    // ask the user something do nothing.
    std::function<std::unique_ptr<ICommandPrompts>(QWidget* parent)> makePrompts;
    // What the device commands send through; empty: the search library of the finder.
    std::function<std::unique_ptr<ISearchCommands>()> makeSearchCommands;
    // The multiple-device setup and quick-view libraries; empty: those commands do nothing.
    std::function<std::unique_ptr<IHandOffLibraries>()> makeHandOffLibraries;
    // The tree's group name and export file questions; empty: plain Qt dialogs.
    DeviceTreeView::GroupNamePrompt groupNamePrompt;
    DeviceTreeView::ExportFilePrompt exportFilePrompt;
    // File > "Export Device List...": where the site report goes; empty: a save dialog.
    std::function<bool(QWidget* parent, std::string& path)> reportFilePrompt;
    // File > "Import Group..."'s open dialog, and the question before a group is
    // deleted; empty: plain Qt dialogs.
    DeviceTreeView::ExportFilePrompt importFilePrompt;
    DeviceTreeView::ConfirmPrompt confirmPrompt;
    // Shows an error of a user's action (an import that failed); empty: a message box.
    std::function<void(QWidget* parent, const std::string& message)> showError;
    // The login a newly found device starts with, asked each time a group is read from
    // a file (the settings may have changed); empty: no login.
    std::function<Credential()> newDeviceLogin;
};

class CMainFrame final : public QMainWindow, private IFrameMessages {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Orvane";
    // The bar layout's place in the platform's settings store: organization and
    // application "Orvane" (~/.config/Orvane/Orvane.conf, HKCU\Software\Orvane\Orvane).
    static constexpr const char* kSettingsOrganization = "Orvane";
    // Where earlier versions kept it (and their settings, see CTessalyV2App): read, never written.
    static constexpr const char* kLegacySettingsRoot = "Local AppWizard-Generated Applications";
    static constexpr const char* kCommandBarsProfile = "CommandBars";
    static constexpr int kMinimumWidth = 600;
    static constexpr int kMinimumHeight = 300;

    explicit CMainFrame(MainFrameOptions options = {});
    ~CMainFrame() override;

    // Builds the window's layout, restores the bar layout and posts the first search
    // (run once the event loop runs). False when a part cannot be made.
    bool Create();
    // Moves the window to the rectangle stored in "config", if there is one.
    bool ApplySavedPlacement();
    // File > Exit: the close sequence, then the window closes.
    void Exit();
    // File > "Export Device List...": the grid's rows as a site report; true when written.
    bool ExportDeviceList();

    // Offers a command to the grid first, then handles the frame's own.
    bool OnCommand(int commandId);
    // Applies the device notifications posted to both views so far.
    void DrainDeviceMessages();
    // The window's outer rectangle as "config" stores it.
    WindowRect OuterRect() const;

    // --- the object graph ---
    DeviceInfoDB& Database() { return deviceDB_; }
    MorvexDeviceSpec& DeviceSpec() { return deviceSpec_; }
    CChildView& ListView() { return *listView_; }
    DeviceTreeView& TreeView() { return *treeView_; }
    CToolIPFilterWnd* IPFilterWnd() const { return ipFilterWnd_; }
    CToolSearchFilterWnd* SearchFilterWnd() const { return searchFilterWnd_; }
    FrameController* Controller() const { return controller_.get(); }
    IDiscoveryService* Discovery() const { return discovery_.get(); }
    DeviceCtrler& Ctrler() { return *ctrler_; }
    // The frame's commands' actions (menus and toolbar), by command id; null if none.
    QAction* Action(int commandId) const;
    QAction* ExitAction() const { return exitAction_; }
    QAction* SettingsAction() const { return settingsAction_; }
    QToolBar* StandardBar() const { return toolBar_; }
    QDockWidget* TreePane() const { return treePane_; }
    QLabel* StatusText() const { return statusText_; }
    // The grid's devices by status (and the address conflicts) beside it.
    QLabel* CountsText() const { return countsText_; }
    // Lock key indicators of the status bar (Caps, Num, Scroll).
    QLabel* Indicator(int index) const;
    std::filesystem::path ConfigPath() const;
    Credential NewDeviceLogin() const;
    // "Workspace.xml" beside "config": the user's groups, search kind, IP filter,
    // sort and columns, written at exit (both ways out) and read at start.
    std::filesystem::path SavedWorkPath() const;
    void SaveWork();
    // File > "Import Group...": asks for a group export file and adds its groups.
    void ImportGroup();

    // Whether a device command runs now (from its first dialog to its results).
    bool CommandRunning() const { return commandRunning_; }
    // The runner of the device commands over many devices.
    ProgressCommandRunner& CommandRunner() { return *runner_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // --- IFrameMessages: the views' messages go to the controller ---
    int OnShowModelDevices(const std::string& customerModelName) override;
    int OnShowAllDevices() override;
    int OnShowOnvifDevices() override;
    int OnShowGroupDevices(const std::string& groupName, const DeviceList& devices) override;
    int OnIPFilterChanged() override;

    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildTreePane();
    void BuildDeviceCommands();
    void UpdateCommandStates();
    void UpdateStatusBar();
    void PlaceOuterRect(const WindowRect& rect);
    void RunCloseSequence();
    // Runs one device command; refused (with a word in the status bar) while another
    // runs. A close asked for meanwhile happens once the command has ended.
    bool RunDeviceCommand(const std::function<bool()>& command);
    void RestoreWork();
    std::unique_ptr<QSettings> OpenSettings() const;
    void TakeOverLegacyCommandBars(QSettings& settings) const;
    void SaveCommandBars();
    void RestoreCommandBars();
    void CustomizeToolBar();
    void ApplyHiddenButtons();
    void UpdateLockIndicators(const class QKeyEvent& event);
    QAction* AddCommand(int commandId, const QString& text);

    MainFrameOptions options_;
    DeviceInfoDB deviceDB_;
    MorvexDeviceSpec deviceSpec_;
    CChildView* listView_;
    DeviceTreeView* treeView_;
    QDockWidget* treePane_ = nullptr;
    std::unique_ptr<IDiscoveryService> discovery_;
    CToolIPFilterWnd* ipFilterWnd_ = nullptr;
    CToolSearchFilterWnd* searchFilterWnd_ = nullptr;
    std::unique_ptr<DeviceCtrler> ctrler_;
    // What the device commands use; made with the window.
    std::unique_ptr<ISearchCommands> searchCommands_;
    std::unique_ptr<ProgressCommandRunner> runner_;
    std::unique_ptr<IPlatformShell> shell_;
    std::unique_ptr<IHandOffLibraries> libraries_;
    std::unique_ptr<ICommandPrompts> gridPrompts_;
    std::unique_ptr<ICommandPrompts> treePrompts_;
    std::unique_ptr<DeviceCommands> gridCommands_;
    std::unique_ptr<DeviceCommands> treeCommands_;
    std::unique_ptr<IFrameDiscovery> frameDiscovery_;
    std::unique_ptr<IFrameToolWindows> frameToolWindows_;
    std::unique_ptr<FrameController> controller_;

    std::map<int, QAction*> actions_;
    QAction* exitAction_ = nullptr;
    QAction* settingsAction_ = nullptr;
    QAction* toolBarToggle_ = nullptr;
    QAction* statusBarToggle_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* countsText_ = nullptr;
    bool everSearched_ = false;
    std::array<QLabel*, 3> indicators_{};
    std::array<bool, 3> lockOn_{};
    std::set<QString> hiddenButtons_;  // object names of toolbar actions the user hid
    bool created_ = false;
    bool exiting_ = false;
    bool closed_ = false;
    bool commandRunning_ = false;
    // A close asked for while a command ran: 1 by the close box, 2 by File > Exit.
    enum class PendingClose { None, CloseBox, Exit };
    PendingClose pendingClose_ = PendingClose::None;
};

}  // namespace orvane
