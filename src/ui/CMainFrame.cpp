/*
 * Is the main window: it makes the device grid its central widget and the device tree a dock pane,
 * and adds menus, a toolbar holding the search-kind and IP-filter tool windows, and a status bar
 * with lock indicators. Create wires a FrameController to the device database, the two views'
 * models and observers, and adapters over the discovery service and the tool windows. Each action
 * goes through OnCommand, which offers it to the grid first, then handles import and about itself,
 * then asks the controller. Device commands run through RunDeviceCommand one at a time, and a
 * close asked for meanwhile waits until the command ends. The settings store keeps toolbar layout
 * and hidden buttons, a saved-work file keeps groups, filters and columns, and a placement file
 * keeps the outer window rectangle.
 */
#include "ui/CMainFrame.h"

#include <cstdlib>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "commands/AddressRules.h"
#include "commands/DeviceCommands.h"
#include "commands/DeviceCtrler.h"
#include "commands/ICommandPrompts.h"
#include "commands/NexaraSearchCommands.h"
#include "dialogs/CommandPrompts.h"
#include "discovery/AddressAnswers.h"
#include "dialogs/GuiWait.h"
#include "dialogs/ProgressCommandRunner.h"
#include "platform/Firewall.h"
#include "platform/NetworkAdapters.h"
#include "search/DiscoveryTargets.h"
#include "ui/Artwork.h"
#include "ui/CChildView.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceListExport.h"
#include "ui/DeviceTreeView.h"
#include "ui/IDiscoveryService.h"
#include "ui/QtPlatformShell.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "views/FrameController.h"
#include "views/GroupExport.h"
#include "views/ReportColumns.h"
#include "views/SavedWork.h"
#include "views/StatusSummary.h"

#ifndef ORVANE_VERSION
// Shown in the About box when the build defines no version.
#define ORVANE_VERSION "0.0.0.0"
#endif

namespace orvane {

namespace {

// Becomes the dock's object name, "Pane133", by which saveState and restoreState find the pane
// again.
constexpr int kTreePaneId = 133;
constexpr int kTreePaneWidth = 200;
// How long a window manager may take to frame a new window.
constexpr int kFrameSettleMs = 300;
// One text per indicator in the order Caps, Num, Scroll; it also names the labels, and lockOn_
// uses the same indexes.
const char* const kIndicatorTexts[3] = {"CAP", "NUM", "SCRL"};

// Keys under the "CommandBars" profile.
constexpr const char* kStateKey = "State";
constexpr const char* kStatusBarKey = "StatusBar";
constexpr const char* kHiddenButtonsKey = "HiddenButtons";

// For example, 32772 gives "command32772"; the name identifies the action in the hidden-button
// list and in the Customize dialog.
QString CommandName(int commandId)
{
    return QStringLiteral("command%1").arg(commandId);
}

// X11 key state bits: Lock (Caps Lock) and Mod2 (Num Lock on every common layout).
constexpr quint32 kX11LockMask = 0x02;
constexpr quint32 kX11NumLockMask = 0x10;

// The finder and the checker as the controller drives them: a search stops while
// the window waits (GuiWait), so the views' device notifications keep flowing.
class DiscoveryForController final : public IFrameDiscovery {
public:
    explicit DiscoveryForController(IDiscoveryService* discovery) : discovery_(discovery) {}
    // With no discovery service, starting reports failure and stopping or checking does nothing.
    bool StartSearch(std::uint32_t kind) override { return discovery_ != nullptr && discovery_->StartSearch(kind); }
    void StopSearch() override
    {
        if (discovery_ != nullptr)
            GuiWait::Run([this] { discovery_->StopSearch({}); });
    }
    void StartChecking() override
    {
        if (discovery_ != nullptr)
            discovery_->StartChecking();
    }

private:
    IDiscoveryService* discovery_;
};

// What the controller reads from the two tool windows.
class ToolWindowsForController final : public IFrameToolWindows {
public:
    // Both pointers are borrowed and may be null; each reader then answers as if nothing were set:
    // filter disabled, empty texts, search kind -1.
    ToolWindowsForController(const CToolIPFilterWnd* ipFilter, const CToolSearchFilterWnd* search)
        : ipFilter_(ipFilter), search_(search)
    {
    }
    bool HasIPFilterWindow() const override { return ipFilter_ != nullptr; }
    bool IsIPFilterEnabled() const override { return ipFilter_ != nullptr && ipFilter_->IsIPFilterEnabled(); }
    std::string FromText() const override { return ipFilter_ != nullptr ? ipFilter_->FromText() : std::string(); }
    std::string ToText() const override { return ipFilter_ != nullptr ? ipFilter_->ToText() : std::string(); }
    int SearchKindIndex() const override { return search_ != nullptr ? search_->CurrentSelection() : -1; }

private:
    const CToolIPFilterWnd* ipFilter_;
    const CToolSearchFilterWnd* search_;
};

}  // namespace

CMainFrame::CMainFrame(MainFrameOptions options)
    : options_(std::move(options)), listView_(new CChildView(this)), treeView_(new DeviceTreeView(this, nullptr))
{
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QString::fromLatin1(kTitle));
    if (options_.makeDiscovery)
        discovery_ = options_.makeDiscovery(deviceDB_, deviceSpec_);
    // The listener captures this; the queued call runs UpdateStatusBar later on the frame's own
    // thread, whichever thread raised the notice.
    if (discovery_)
        discovery_->SetNoticeListener([this] {
            QMetaObject::invokeMethod(
                this, [this] { UpdateStatusBar(); }, Qt::QueuedConnection);
        });
    // The tool windows are made here but only placed on the toolbar in BuildToolBar.
    ipFilterWnd_ = new CToolIPFilterWnd(this);
    ipFilterWnd_->SetFrame(this);
    searchFilterWnd_ = new CToolSearchFilterWnd(this);
    // The controller of devices borrows the database member and is reset in the destructor before
    // the frame's members go.
    ctrler_ = std::make_unique<DeviceCtrler>(&deviceDB_);
}

CMainFrame::~CMainFrame()
{
    // Normally the close sequence stopped everything; a frame destroyed without it
    // (start-up failed, tests) still must not leave threads writing into it.
    if (!closed_) {
        if (discovery_) {
            discovery_->StopSearch({});
            discovery_->StopChecking({});
        }
        deviceDB_.Detach(&treeView_->Observer());
        deviceDB_.Detach(&listView_->Observer());
        deviceDB_.Detach(&deviceSpec_);
    }
    // Create installs the frame as an application-wide event filter, so it must be removed before
    // the frame goes.
    qApp->removeEventFilter(this);
    // Cleared so that no later notice calls a listener holding a dangling frame pointer.
    if (discovery_)
        discovery_->SetNoticeListener({});
    // The controller goes first: it refers to the two adapters and to the views' models and
    // observers.
    controller_.reset();
    frameDiscovery_.reset();
    frameToolWindows_.reset();
    // The command objects go before the discovery service, whose search handle and follow-up they
    // were given.
    gridCommands_.reset();
    treeCommands_.reset();
    discovery_.reset();  // the finder closes the search library the commands used
    ctrler_.reset();
    // The views go before the store and the database they were built with.
    const bool treeInPane = treePane_ != nullptr && treePane_->widget() == treeView_;
    delete treePane_;
    treePane_ = nullptr;
    if (!treeInPane)
        delete treeView_;
    delete listView_;
}

std::filesystem::path CMainFrame::SavedWorkPath() const
{
    // With no working folder the file name stands alone and resolves against the current
    // directory.
    return options_.workingFolder.empty() ? std::filesystem::path(kSavedWorkFileName)
                                          : options_.workingFolder / kSavedWorkFileName;
}

void CMainFrame::SaveWork()
{
    // Only after Create, since the grid, the tree model and the tool windows read below must be
    // built.
    if (!created_)
        return;
    SavedWork work;
    work.groups = treeView_->Model().SavedGroups();
    work.searchKind = searchFilterWnd_->CurrentSelection();
    work.startKind = options_.startSearchKind;
    work.ipFilterEnabled = ipFilterWnd_->IsIPFilterEnabled();
    work.ipFrom = ipFilterWnd_->FromText();
    work.ipTo = ipFilterWnd_->ToText();
    ReportCtrl& grid = listView_->Grid();
    work.sortColumn = grid.SortColumn();
    work.sortAscending = grid.SortAscending();
    // Every report column is written, hidden ones included, so a restore can show or hide each of
    // them again.
    for (const ReportColumn& column : kReportColumns) {
        const bool visible = grid.IsColumnVisible(column.itemIndex);
        // A hidden column's width is 0 in the header; keep the width it will show with.
        const int width = visible ? grid.header()->sectionSize(column.itemIndex) : column.width;
        work.columns.push_back(SavedColumn{column.itemIndex, width, visible});
    }
    // A failed write loses only this run's changes; nothing to tell the user at exit.
    WriteFileReplacing(SavedWorkPath(), WriteSavedWork(work));
}

void CMainFrame::RestoreWork()
{
    // A missing or unreadable file leaves every default as Create set it.
    const std::optional<std::string> text = ReadSmallFile(SavedWorkPath());
    if (!text)
        return;
    std::optional<SavedWork> work = ReadSavedWork(*text);
    if (!work)
        return;
    // The saved groups' devices are given the current new-device credential before they enter the
    // tree at the end of this method.
    GiveLogin(work->groups, NewDeviceLogin());
    // The kind the last run ended with, unless the Settings' choice of the search at
    // start changed since that run began (or the file predates that record).
    if (work->startKind == options_.startSearchKind && work->searchKind >= 0 &&
        work->searchKind < searchFilterWnd_->EntryCount()) {
        // For example, a file with start kind 1 and kind 3 selects kind 3 only while the option is
        // still 1 and the kind list has at least 4 entries.
        searchFilterWnd_->SetCurrentSelection(work->searchKind);
    }
    ReportCtrl& grid = listView_->Grid();
    for (const SavedColumn& column : work->columns) {
        grid.SetColumnVisible(column.index, column.visible);
        // A stored width of 0 or less keeps the header's current width.
        if (column.visible && column.width > 0)
            grid.header()->resizeSection(column.index, column.width);
    }
    // A negative column means the last run ended unsorted, so the address sort set by the grid's
    // Create is undone.
    if (work->sortColumn >= 0) {
        grid.SortByColumn(work->sortColumn, work->sortAscending);
    } else {
        grid.UnsortAndUngroup();
    }
    for (const SavedGroup& group : work->groups)
        treeView_->Model().AddGroupWith(group.name, group.devices);
    // Left alone when the file holds no From text and the filter was off.
    if (!work->ipFrom.empty() || work->ipFilterEnabled)
        ipFilterWnd_->Restore(work->ipFilterEnabled, work->ipFrom, work->ipTo);
}

void CMainFrame::ImportGroup()
{
    std::string path;
    // An installed prompt replaces the file dialog; false from it means cancelled.
    if (options_.importFilePrompt) {
        if (!options_.importFilePrompt(this, path))
            return;
    } else {
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Import Group"), QString(),
                                                            QStringLiteral("XML Files (*.xml)"));
        if (chosen.isEmpty())
            return;
        path = chosen.toStdString();
    }
    std::string error;
    // Failure comes back only as text; an empty error means the import succeeded, and nothing is
    // shown.
    treeView_->ImportGroupFile(path, NewDeviceLogin(), error);
    if (error.empty())
        return;
    if (options_.showError) {
        options_.showError(this, error);
    } else {
        ShowMessageBox(this, error, MessageIcon::Warning);
    }
}

Credential CMainFrame::NewDeviceLogin() const
{
    // With no provider, devices get a default-constructed credential.
    return options_.newDeviceLogin ? options_.newDeviceLogin() : Credential{};
}

std::filesystem::path CMainFrame::ConfigPath() const
{
    return options_.workingFolder.empty() ? std::filesystem::path(WindowPlacementFile::kFileName)
                                          : options_.workingFolder / WindowPlacementFile::kFileName;
}

// --- window creation ---

bool CMainFrame::Create()
{
    if (created_)
        return true;
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Set before any saved placement is applied, so it is only the size seen when no placement
    // file exists.
    resize(1100, 640);  // the first start's size; "config" keeps the user's
    setWindowIcon(artwork::ApplicationIcon());

    // Without a discovery service the views and commands get handle 0.
    const std::uintptr_t handle = discovery_ ? discovery_->SearchHandle() : 0;
    // The grid fails only when its status images cannot be made; the frame is then left unbuilt
    // and created_ stays false.
    if (!listView_->Create(handle, &deviceSpec_))
        return false;
    listView_->setProperty("controlId", 0xE900);
    setCentralWidget(listView_);

    BuildStatusBar();
    // BuildMenus must run before BuildToolBar, which connects the Toolbar check item made here.
    BuildMenus();
    BuildToolBar();
    // A start kind outside the list falls back to the IP-device kind, but only when the list has
    // at least two entries.
    if (options_.startSearchKind >= 0 && options_.startSearchKind < searchFilterWnd_->EntryCount())
        searchFilterWnd_->SetCurrentSelection(options_.startSearchKind);
    else if (searchFilterWnd_->EntryCount() >= 2)
        searchFilterWnd_->SetCurrentSelection(CToolSearchFilterWnd::kIPDeviceOnly);
    BuildTreePane();
    BuildDeviceCommands();

    // The adapters are members because the controller keeps references to them; the destructor
    // resets them after the controller.
    frameDiscovery_ = std::make_unique<DiscoveryForController>(discovery_.get());
    frameToolWindows_ = std::make_unique<ToolWindowsForController>(ipFilterWnd_, searchFilterWnd_);
    FrameControllerOptions controllerOptions;
    // The controller's pauses wait through GuiWait, so the window keeps painting and the views
    // keep applying notifications.
    controllerOptions.pause = &GuiWait::Sleep;
    // Lets the controller apply both views' queued changes before it refills them from a database
    // snapshot.
    controllerOptions.settleViews = [this] {
        listView_->SettleDeviceMessages();
        treeView_->SettleDeviceMessages();
    };
    if (options_.updateModelList)
        controllerOptions.showUpdateModelList = [this] { options_.updateModelList(this); };
    controller_ =
        std::make_unique<FrameController>(deviceDB_, listView_->Model(), treeView_->Model(),
                                          FrameObservers{&listView_->Observer(), &treeView_->Observer(), &deviceSpec_},
                                          *frameDiscovery_, *frameToolWindows_, std::move(controllerOptions));

    // Restoring the layout needs the toolbar and the dock to exist with their object names.
    // RestoreWork then needs the grid, the tree model and the tool windows.
    RestoreCommandBars();
    RestoreWork();
    qApp->installEventFilter(this);
    // From here on SaveWork writes the file.
    created_ = true;
    // Sets enabled and checked states before the window is first shown.
    UpdateCommandStates();
    // The first search starts once the event loop runs, after the window is shown.
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(cmd::kStartDiscovery); }, Qt::QueuedConnection);
    return true;
}

// Every command action lands in actions_, where UpdateCommandStates enables it; registering an id
// again replaces the earlier entry.
QAction* CMainFrame::AddCommand(int commandId, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(CommandName(commandId));
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    actions_[commandId] = action;
    return action;
}

QAction* CMainFrame::Action(int commandId) const
{
    auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Menu Bar"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    // The Settings item exists only when a settings callback was supplied.
    if (options_.settings) {
        settingsAction_ = file->addAction(QStringLiteral("&Settings..."));
        settingsAction_->setObjectName(QStringLiteral("commandSettings"));
        settingsAction_->setShortcut(QKeySequence::Preferences);
        settingsAction_->setMenuRole(QAction::PreferencesRole);
        connect(settingsAction_, &QAction::triggered, this, [this] { options_.settings(this); });
    }
    QAction* exportList = file->addAction(QStringLiteral("&Export Device List..."));
    exportList->setObjectName(QStringLiteral("commandExportDeviceList"));
    connect(exportList, &QAction::triggered, this, &CMainFrame::ExportDeviceList);
    // These go through AddCommand, so their enabled state comes from the controller like the
    // toolbar's.
    file->addAction(AddCommand(cmd::kUpdateModelList, QStringLiteral("Update ModelList")));
    file->addAction(AddCommand(cmd::kImportGroup, QStringLiteral("Import Group...")));
    file->addSeparator();
    exitAction_ = file->addAction(QStringLiteral("E&xit"));
    exitAction_->setObjectName(QStringLiteral("commandExit"));
    connect(exitAction_, &QAction::triggered, this, &CMainFrame::Exit);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* toolbars = view->addMenu(QStringLiteral("Toolbars"));
    toolBarToggle_ = toolbars->addAction(QStringLiteral("&Toolbar"));
    toolBarToggle_->setCheckable(true);
    toolBarToggle_->setChecked(true);
    QAction* customize = toolbars->addAction(QStringLiteral("&Customize..."));
    connect(customize, &QAction::triggered, this, &CMainFrame::CustomizeToolBar);
    statusBarToggle_ = view->addAction(QStringLiteral("&Status Bar"));
    statusBarToggle_->setCheckable(true);
    statusBarToggle_->setChecked(true);
    // Only the status bar follows the check item here; the toolbar is wired in BuildToolBar, once
    // the toolbar exists.
    connect(statusBarToggle_, &QAction::toggled, statusBar(), &QWidget::setVisible);
    QAction* grouping = AddCommand(cmd::kModelNameGrouping, QStringLiteral("Model Name Grouping"));
    // Its checked state is written by UpdateCommandStates from the controller after each command.
    grouping->setCheckable(true);
    view->addAction(grouping);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(AddCommand(cmd::kAppAbout, QStringLiteral("&About Orvane...")));
}

void CMainFrame::BuildToolBar()
{
    toolBar_ = addToolBar(QStringLiteral("Standard"));
    toolBar_->setObjectName(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A separator follows Stop and Refresh but not Start, so Start and Stop stand together as one
    // group.
    for (auto [id, text] : {std::pair{cmd::kStartDiscovery, "Start discovery"},
                            std::pair{cmd::kStopDiscovery, "Stop discovery"}, std::pair{cmd::kRefresh, "Refresh"}}) {
        QAction* action = AddCommand(id, QString::fromLatin1(text));
        action->setIcon(artwork::ToolbarIcon(id));
        toolBar_->addAction(action);
        if (id != cmd::kStartDiscovery)
            toolBar_->addSeparator();
    }
    // The returned action is registered like a command, so UpdateCommandStates can enable or
    // disable the whole tool window and Customize can hide it.
    QAction* search = toolBar_->addWidget(searchFilterWnd_);
    search->setObjectName(CommandName(cmd::kSearchFilterTool));
    search->setData(cmd::kSearchFilterTool);
    actions_[cmd::kSearchFilterTool] = search;
    toolBar_->addSeparator();
    QAction* ipFilter = toolBar_->addWidget(ipFilterWnd_);
    ipFilter->setObjectName(CommandName(cmd::kIPFilterTool));
    ipFilter->setData(cmd::kIPFilterTool);
    actions_[cmd::kIPFilterTool] = ipFilter;

    connect(toolBarToggle_, &QAction::toggled, toolBar_, &QWidget::setVisible);
    // The toolbar also reports itself hidden when the frame is hidden or minimised; checking
    // isVisible keeps the menu item from following that.
    connect(toolBar_, &QToolBar::visibilityChanged, this, [this](bool visible) {
        if (isVisible())
            toolBarToggle_->setChecked(visible);
    });
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    statusText_ = new QLabel(QStringLiteral("Ready"), bar);
    statusText_->setObjectName(QStringLiteral("StatusText"));
    // The stretch of 1 lets the status text take the room the permanent widgets leave.
    bar->addWidget(statusText_, 1);
    countsText_ = new QLabel(bar);
    countsText_->setObjectName(QStringLiteral("CountsText"));
    bar->addPermanentWidget(countsText_);
    connect(listView_, &CChildView::RowsChanged, this, &CMainFrame::UpdateStatusBar);
    // The lock labels start empty; UpdateLockIndicators fills them on key events.
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QString::fromLatin1(kIndicatorTexts[i]));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        // Sized for the longest text plus a letter, so a label keeps its width as its text comes
        // and goes.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRLW")));
        bar->addPermanentWidget(label);
        indicators_[i] = label;
    }
}

QLabel* CMainFrame::Indicator(int index) const
{
    // Null for an index outside the indicators.
    if (index < 0 || index >= static_cast<int>(indicators_.size()))
        return nullptr;
    return indicators_[static_cast<std::size_t>(index)];
}

void CMainFrame::BuildTreePane()
{
    treePane_ = new QDockWidget(QStringLiteral("Device Tree"), this);
    treePane_->setObjectName(QStringLiteral("Pane%1").arg(kTreePaneId));
    // Without the closable feature the pane cannot be closed, only moved or floated.
    treePane_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    treePane_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    treePane_->setWidget(treeView_);
    addDockWidget(Qt::LeftDockWidgetArea, treePane_);
    resizeDocks({treePane_}, {kTreePaneWidth}, Qt::Horizontal);
    // The tree control is made the first time its pane is shown.
    connect(treePane_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && !treeView_->IsCreated()) {
            // The tree gets the same search handle as the grid, or 0 without discovery.
            treeView_->Create(discovery_ ? discovery_->SearchHandle() : 0);
        }
    });
}

void CMainFrame::BuildDeviceCommands()
{
    const std::uintptr_t handle = discovery_ ? discovery_->SearchHandle() : 0;
    // A factory option wins; otherwise the search library's commands are made only when a real
    // search handle exists, and with neither, search stays null.
    if (options_.makeSearchCommands) {
        searchCommands_ = options_.makeSearchCommands();
    } else if (handle != 0) {
        searchCommands_ = std::make_unique<NexaraSearchCommands>(handle);
    }
    runner_ = std::make_unique<ProgressCommandRunner>(this);
    shell_ = std::make_unique<QtPlatformShell>();
    if (options_.makeHandOffLibraries)
        libraries_ = options_.makeHandOffLibraries();
    // Each view gets its own prompts, so the dialogs of a command are parented to the view it came
    // from.
    if (options_.makePrompts) {
        gridPrompts_ = options_.makePrompts(listView_);
        treePrompts_ = options_.makePrompts(treeView_);
    }
    // Both command sets get the same services except for the prompts.
    auto services = [this](ICommandPrompts* prompts) {
        DeviceCommandServices result;
        result.search = searchCommands_.get();
        result.ctrler = ctrler_.get();
        result.prompts = prompts;
        result.libraries = libraries_.get();
        result.shell = shell_.get();
        result.runner = runner_.get();
        result.followUp = discovery_ ? discovery_->FollowUp() : nullptr;
        result.checkNow = [this](const DeviceCommonInfo& device) -> std::optional<DeviceStatus> {
            return discovery_ ? discovery_->CheckNow(device) : std::nullopt;
        };
        // Copies the whole database at the moment the command asks, not at build time.
        result.assignIP.knownDevices = [this] {
            DeviceList all;
            deviceDB_.CopyAll(all);
            return all;
        };
        // Reads the machine's IPv4 interfaces afresh on each call.
        result.assignIP.adapters = [] {
            std::vector<LaptopAdapter> adapters;
            for (const platform::Ipv4Interface& entry : platform::ListIpv4Interfaces())
                adapters.push_back({entry.address, entry.netmask});
            return adapters;
        };
        // Asked by unicast at the one new address only.
        result.assignIP.verify = [](const DeviceCommonInfo& device, const std::string& address) {
            std::uint32_t where = 0;
            // An address that does not parse yields a default check result, and nothing is sent.
            if (!ParseIpv4Address(address, where))
                return AddressHolderCheck{};
            return JudgeAnswers(device, AskWhoAnswersAt(where, device));
        };
        return result;
    };
    gridCommands_ = std::make_unique<DeviceCommands>(services(gridPrompts_.get()));
    treeCommands_ = std::make_unique<DeviceCommands>(services(treePrompts_.get()));

    // Whether ONVIF devices are shown is read when the command runs, and the top-level window's
    // native id goes with it.
    listView_->SetCommandHandler([this](int commandId, const DeviceList& selected, QWidget*) {
        return RunDeviceCommand([&] {
            return gridCommands_->RunGridCommand(commandId, selected, listView_->ShowingOnvif(),
                                                 static_cast<std::uintptr_t>(window()->winId()));
        });
    });
    treeView_->SetCommandHandler([this](const DeviceTreeView::CommandRequest& request, QWidget*) {
        // Maps the tree model's route onto the commands' own; any other value stays None.
        MaintenanceRoute route = MaintenanceRoute::None;
        if (request.route == DeviceTreeModel::MaintenanceRoute::SearchProtocol)
            route = MaintenanceRoute::SearchProtocol;
        if (request.route == DeviceTreeModel::MaintenanceRoute::Onvif)
            route = MaintenanceRoute::Onvif;
        return RunDeviceCommand(
            [&] { return treeCommands_->RunTreeCommand(request.commandId, request.devices, route); });
    });
    // The tree's prompts are replaced only when options supply them.
    if (options_.groupNamePrompt)
        treeView_->SetGroupNamePrompt(options_.groupNamePrompt);
    if (options_.exportFilePrompt)
        treeView_->SetExportFilePrompt(options_.exportFilePrompt);
    if (options_.confirmPrompt)
        treeView_->SetConfirmPrompt(options_.confirmPrompt);
}

// --- command bars in the settings store ---

std::unique_ptr<QSettings> CMainFrame::OpenSettings() const
{
    // A settings file given in the options is used as an INI file; otherwise the native per-user
    // store under the organization and title is used.
    if (!options_.settingsFile.isEmpty())
        return std::make_unique<QSettings>(options_.settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kTitle));
}

void CMainFrame::TakeOverLegacyCommandBars(QSettings& settings) const
{
    const QString group = QString::fromLatin1(kCommandBarsProfile);
    // Never done for an INI file, and skipped once the current store has the group, so a copy
    // happens at most once.
    if (!options_.settingsFile.isEmpty() || settings.childGroups().contains(group))
        return;
    // The layout an earlier version kept under its old name is copied once; the old
    // place is left as it is, for an earlier version still installed.
    QSettings legacy(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kLegacySettingsRoot),
                     QString::fromLatin1(kTitle));
    legacy.beginGroup(group);
    const QStringList keys = legacy.allKeys();
    // An earlier version with no saved layout leaves nothing to copy.
    if (keys.isEmpty())
        return;
    settings.beginGroup(group);
    for (const QString& key : keys)
        settings.setValue(key, legacy.value(key));
    settings.endGroup();
    settings.sync();
}

void CMainFrame::SaveCommandBars()
{
    std::unique_ptr<QSettings> settings = OpenSettings();
    settings->beginGroup(QString::fromLatin1(kCommandBarsProfile));
    // saveState records the toolbar and dock layout by their object names.
    settings->setValue(QString::fromLatin1(kStateKey), saveState());
    // isVisibleTo(this) gives the bar's own setting even while the frame itself is hidden during
    // close.
    settings->setValue(QString::fromLatin1(kStatusBarKey), statusBar()->isVisibleTo(this));
    QStringList hidden;
    for (const QString& name : hiddenButtons_)
        hidden << name;
    settings->setValue(QString::fromLatin1(kHiddenButtonsKey), hidden);
    settings->endGroup();
    settings->sync();
}

void CMainFrame::RestoreCommandBars()
{
    std::unique_ptr<QSettings> settings = OpenSettings();
    TakeOverLegacyCommandBars(*settings);
    settings->beginGroup(QString::fromLatin1(kCommandBarsProfile));
    const QByteArray state = settings->value(QString::fromLatin1(kStateKey)).toByteArray();
    // An empty state, as on a first start, keeps the layout built in Create.
    if (!state.isEmpty())
        restoreState(state);
    // With no stored value the status bar is shown.
    const bool statusShown = settings->value(QString::fromLatin1(kStatusBarKey), true).toBool();
    hiddenButtons_.clear();
    for (const QString& name : settings->value(QString::fromLatin1(kHiddenButtonsKey)).toStringList()) {
        hiddenButtons_.insert(name);
    }
    settings->endGroup();
    // The toolbar's visibility comes from the restored state, so its menu check is brought in line
    // afterwards.
    toolBarToggle_->setChecked(toolBar_->isVisibleTo(this));
    statusBar()->setVisible(statusShown);
    statusBarToggle_->setChecked(statusShown);
    ApplyHiddenButtons();
}

void CMainFrame::ApplyHiddenButtons()
{
    // Separators and unnamed actions are never hidden, so separators stay even when the buttons
    // next to them are hidden.
    for (QAction* action : toolBar_->actions()) {
        if (action->isSeparator() || action->objectName().isEmpty())
            continue;
        action->setVisible(hiddenButtons_.count(action->objectName()) == 0);
    }
}

void CMainFrame::CustomizeToolBar()
{
    // A plain customisation: which buttons of the "Standard" bar are shown.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Customize"));
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<std::pair<QCheckBox*, QString>> boxes;
    for (QAction* action : toolBar_->actions()) {
        if (action->isSeparator() || action->objectName().isEmpty())
            continue;
        QString text = action->text();
        // Widget actions have no text; their command id picks the name shown.
        if (text.isEmpty()) {
            const int id = action->data().toInt();
            text = id == cmd::kSearchFilterTool ? QStringLiteral("Search kind") : QStringLiteral("IP Filter");
        }
        auto* box = new QCheckBox(text, &dialog);
        box->setChecked(hiddenButtons_.count(action->objectName()) == 0);
        layout->addWidget(box);
        boxes.emplace_back(box, action->objectName());
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Reset only re-checks every box; the dialog stays open until OK or Cancel.
    connect(buttons->button(QDialogButtonBox::Reset), &QAbstractButton::clicked, &dialog, [&boxes] {
        for (auto& [box, name] : boxes)
            box->setChecked(true);
    });
    layout->addWidget(buttons);
    // Cancel leaves the hidden set and the toolbar unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    hiddenButtons_.clear();
    for (auto& [box, name] : boxes) {
        if (!box->isChecked())
            hiddenButtons_.insert(name);
    }
    ApplyHiddenButtons();
}

// --- placement ---

WindowRect CMainFrame::OuterRect() const
{
    const QRect frame = frameGeometry();
    // Right and bottom are exclusive: x 10 and width 100 give left 10 and right 110.
    return WindowRect{frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
}

void CMainFrame::PlaceOuterRect(const WindowRect& rect)
{
    // The stored rectangle is the outer one; the frame's decorations come off it.
    const QRect outer = frameGeometry();
    // Each margin is the difference between the outer and the inner rectangle. For example, outer
    // x 0 and inner x 8 give a left margin of 8. The two right() values are each one less than the
    // true edge, so the difference stays exact. Before a window manager has framed the window,
    // every margin is 0.
    const QRect inner = geometry();
    const int left = inner.x() - outer.x();
    const int top = inner.y() - outer.y();
    const int right = outer.right() - inner.right();
    const int bottom = outer.bottom() - inner.bottom();
    setGeometry(rect.left + left, rect.top + top, rect.Width() - left - right, rect.Height() - top - bottom);
}

bool CMainFrame::ApplySavedPlacement()
{
    // Returns false when no placement was saved, leaving the size Create set.
    const std::optional<WindowRect> saved = WindowPlacementFile::Read(ConfigPath());
    if (!saved)
        return false;
    PlaceOuterRect(*saved);
    // A window manager may put its frame round the window only after it is shown;
    // once it has, the outer rectangle is made right again (else every start would
    // grow the window by its frame).
    QTimer::singleShot(kFrameSettleMs, this, [this, rect = *saved] {
        // Placed again only when the rectangle drifted, so a window that already matches is not
        // moved.
        if (OuterRect() != rect)
            PlaceOuterRect(rect);
    });
    return true;
}

// --- commands ---

bool CMainFrame::ExportDeviceList()
{
    // Without discovery no device has a last check time.
    const LastCheckLookup lastCheck = [this](const DeviceCommonInfo& device) {
        return discovery_ ? discovery_->LastCheckTime(device) : std::nullopt;
    };
    return orvane::ExportDeviceList(this, listView_->Grid(), lastCheck, options_.reportFilePrompt);
}

bool CMainFrame::OnCommand(int commandId)
{
    // The grid sees every command first; a command it handles returns at once, without the state
    // and status updates below.
    if (listView_->OnCommand(commandId))
        return true;
    bool handled = false;
    if (commandId == cmd::kImportGroup) {
        ImportGroup();
        handled = true;
    } else if (commandId == cmd::kAppAbout) {
        if (options_.about) {
            options_.about(this);
        } else {
            QMessageBox::about(this, QStringLiteral("About Orvane"),
                               QStringLiteral("Orvane v.%1").arg(QString::fromLatin1(ORVANE_VERSION)));
        }
        handled = true;
    } else if (controller_) {
        handled = controller_->OnCommand(commandId);
    }
    // Runs after every command that reaches this point, whether or not it was handled.
    UpdateCommandStates();
    UpdateStatusBar();
    return handled;
}

void CMainFrame::UpdateStatusBar()
{
    // Does nothing until the status bar and the grid are built.
    if (statusText_ == nullptr || !listView_->IsCreated())
        return;
    const bool searching = controller_ != nullptr && controller_->DiscoveryRunning();
    // Latches: once a running search has been seen, later texts describe the state after a search.
    everSearched_ = everSearched_ || searching;
    std::string text = SearchStateText(everSearched_, searching, deviceDB_.DeviceCount());
    // What the search could not do stays in view: the installer acts on it.
    std::string notice = discovery_ ? discovery_->SearchNotice() : std::string();
    // The hint is used only when discovery reports no notice of its own.
    if (notice.empty())
        notice = NothingFoundHint(everSearched_, searching, deviceDB_.DeviceCount(), platform::kFirewallMayDropReplies);
    if (!notice.empty())
        text += " \u2014 " + notice;
    statusText_->setText(QString::fromStdString(text));
    statusText_->setToolTip(QString::fromStdString(notice));
    const GridCounts counts = listView_->Model().Counts();
    countsText_->setText(QString::fromStdString(GridCountsText(counts)));
    // The counts' tooltip lists the conflicts found among the rows.
    countsText_->setToolTip(QString::fromStdString(ConflictsText(counts)));
}

void CMainFrame::UpdateCommandStates()
{
    // Before the controller exists every action keeps its default state.
    if (!controller_)
        return;
    for (const auto& [id, action] : actions_) {
        action->setEnabled(controller_->IsCommandEnabled(id));
        // Only checkable actions take a checked state from the controller.
        if (action->isCheckable())
            action->setChecked(controller_->IsCommandChecked(id));
    }
}

void CMainFrame::DrainDeviceMessages()
{
    // The grid first, then the tree.
    listView_->DrainDeviceMessages();
    treeView_->DrainDeviceMessages();
}

bool CMainFrame::RunDeviceCommand(const std::function<bool()>& command)
{
    // Input is refused while a command waits, so a second one can only come from a
    // window that was still open (a menu) or from code: it is refused here.
    if (commandRunning_ || closed_) {
        statusText_->setText(QStringLiteral("A command is running: wait for it to end or cancel it."));
        return false;
    }
    commandRunning_ = true;
    // The command may run a nested event loop (a progress dialog), during which closeEvent can set
    // pendingClose_.
    const bool handled = command();
    commandRunning_ = false;
    if (pendingClose_ != PendingClose::None) {
        // The close goes ahead once this handler has returned.
        const bool exit = pendingClose_ == PendingClose::Exit;
        pendingClose_ = PendingClose::None;
        // A zero-delay timer runs the close only after the handler that started this command has
        // returned.
        QTimer::singleShot(0, this, [this, exit] {
            if (exit)
                Exit();
            else
                close();
        });
    }
    return handled;
}

// --- the views' messages ---

int CMainFrame::OnShowModelDevices(const std::string& name)
{
    // Each of these answers 0 while no controller exists.
    return controller_ ? controller_->OnShowModelDevices(name) : 0;
}
int CMainFrame::OnShowAllDevices()
{
    return controller_ ? controller_->OnShowAllDevices() : 0;
}
int CMainFrame::OnShowOnvifDevices()
{
    return controller_ ? controller_->OnShowOnvifDevices() : 0;
}
int CMainFrame::OnShowGroupDevices(const std::string& name, const DeviceList& devices)
{
    return controller_ ? controller_->OnShowGroupDevices(name, devices) : 0;
}
int CMainFrame::OnIPFilterChanged()
{
    return controller_ ? controller_->OnIPFilterChanged() : 0;
}

// --- closing ---

void CMainFrame::Exit()
{
    // Marks the close as an exit, so closeEvent runs the full close sequence instead of ending the
    // process.
    exiting_ = true;
    close();
}

void CMainFrame::RunCloseSequence()
{
    // The layout and the work are saved first, while the views and tool windows still hold their
    // state.
    SaveCommandBars();
    SaveWork();
    if (discovery_) {
        // While they stop, the window paints and applies their last notifications.
        GuiWait::Run([this] {
            discovery_->StopSearch({});
            discovery_->StopChecking({});
        });
    }
    // Detached only after discovery has stopped, so the stop's last notifications still reach the
    // views.
    controller_->DetachObservers();
    WindowPlacementFile::Write(ConfigPath(), OuterRect());
    // Tells the destructor that discovery is already stopped and the observers are already
    // detached.
    closed_ = true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The close is refused and remembered instead. An Exit already pending is never turned into a
    // close-box close, but a close-box close can become an Exit.
    if (commandRunning_) {
        // The device being handled finishes, the rest are cancelled, then the window
        // closes the way it was asked to.
        if (pendingClose_ != PendingClose::Exit)
            pendingClose_ = exiting_ ? PendingClose::Exit : PendingClose::CloseBox;
        exiting_ = false;
        // Cancels the running command's remaining work; the remembered close follows once
        // RunDeviceCommand returns.
        runner_->Cancel(true);
        event->ignore();
        return;
    }
    if (!exiting_) {
        // The close box ends the process at once: nothing is stopped, and only the
        // user's work is saved (a small file), so a restart finds it again.
        SaveWork();
        // An installed callback replaces ending the process, and the window stays open.
        if (options_.endProcess) {
            options_.endProcess();
            event->ignore();
            return;
        }
        // std::_Exit skips destructors and exit handlers, so no thread is stopped and nothing else
        // is saved.
        std::_Exit(0);
    }
    // Runs the sequence only once, even if close arrives again.
    if (!closed_)
        RunCloseSequence();
    event->accept();
}

// --- keys and focus ---

void CMainFrame::UpdateLockIndicators(const QKeyEvent& event)
{
    // Presses flip the remembered lock state; auto-repeat is ignored so holding a key flips it
    // once.
    if (event.type() == QEvent::KeyPress && !event.isAutoRepeat()) {
        if (event.key() == Qt::Key_CapsLock)
            lockOn_[0] = !lockOn_[0];
        if (event.key() == Qt::Key_NumLock)
            lockOn_[1] = !lockOn_[1];
        if (event.key() == Qt::Key_ScrollLock)
            lockOn_[2] = !lockOn_[2];
    }
    // On X11 the key state says where Caps Lock and Num Lock stand.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && event.key() != Qt::Key_CapsLock &&
        event.key() != Qt::Key_NumLock) {
        // The state on a Caps Lock or Num Lock key's own event is not read; the toggle above
        // stands for it. Scroll Lock always comes from the toggle.
        lockOn_[0] = (event.nativeModifiers() & kX11LockMask) != 0;
        lockOn_[1] = (event.nativeModifiers() & kX11NumLockMask) != 0;
    }
    for (std::size_t i = 0; i < indicators_.size(); ++i) {
        if (indicators_[i] != nullptr)
            indicators_[i]->setText(lockOn_[i] ? QString::fromLatin1(kIndicatorTexts[i]) : QString());
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // A key event travels from the focus widget up its parents; act on its first
        // delivery only.
        QWidget* focus = QApplication::focusWidget();
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key event goes to the focus widget and then up its parents; only its delivery to the
        // focus widget, or to the frame when nothing has focus, is acted on. Key events for other
        // windows are ignored.
        if (widget != nullptr && widget->window() == this && watched == (focus != nullptr ? focus : widget->window())) {
            const auto& key = *static_cast<QKeyEvent*>(event);
            UpdateLockIndicators(key);
            // F5 refreshes when released anywhere in the frame; the key goes on as usual.
            if (event->type() == QEvent::KeyRelease && key.key() == Qt::Key_F5 && !key.isAutoRepeat()) {
                // The event is not consumed, so the key still reaches its widget.
                OnCommand(cmd::kRefresh);
            }
        }
    }
    // Never filters anything out; every event continues to its target.
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::focusInEvent(QFocusEvent* event)
{
    QMainWindow::focusInEvent(event);
    // Focus given to the frame goes on to the grid through the list view's focus proxy.
    listView_->setFocus(Qt::OtherFocusReason);
}

}  // namespace orvane
