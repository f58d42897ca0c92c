// The main window: its layout, the first search, the close sequence with "config"
// and the bar layout, the close box, and a search filling grid and tree.

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QWidgetAction>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "UiTestSupport.h"
#include "core/DeviceInfoDB.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"
#include "dialogs/IPv4AddressEdit.h"
#include "ui/ReportCtrl.h"
#include "commands/ICommandPrompts.h"
#include "views/CommandIds.h"
#include "views/FrameController.h"

namespace orvane::test {
namespace {

// Separators become "|", so a whole menu's layout can be compared as one string list.
QStringList ActionTexts(const QList<QAction*>& actions)
{
    QStringList texts;
    for (QAction* action : actions)
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Matches the exact action text, mnemonic ampersand included, and returns null when no top-level
// entry has it.
QMenu* MenuTitled(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

class MainFrameTest : public ::testing::Test {
protected:
    // Everything the frame writes goes into the temporary folder. Discovery is the fake, and
    // ending the process only bumps a counter.
    MainFrameOptions Options()
    {
        MainFrameOptions options;
        options.workingFolder = folder.Path();
        options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
        // The returned unique_ptr hands the fake to the frame, while discovery keeps a raw pointer
        // for inspection. That pointer stays null until the frame calls makeDiscovery.
        options.makeDiscovery = [this](DeviceInfoDB&, MorvexDeviceSpec&) -> std::unique_ptr<IDiscoveryService> {
            auto fake = std::make_unique<FakeDiscovery>();
            discovery = fake.get();
            return fake;
        };
        options.endProcess = [this] { ++endProcessCalls; };
        return options;
    }

    TempFolder folder;
    FakeDiscovery* discovery = nullptr;
    int endProcessCalls = 0;
};

// What hides devices from the search stays in the status bar, posted from any thread.
TEST_F(MainFrameTest, TheStatusBarSaysWhatTheSearchCannotDo)
{
    auto frame = std::make_unique<CMainFrame>(Options());
    ASSERT_TRUE(frame->Create());
    ASSERT_NE(discovery, nullptr);
    ASSERT_TRUE(discovery->noticeListener);
    discovery->notice = "the system's reverse-path filter drops their answers (eth0 rp_filter=2). To let them "
                        "through, run: sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0";
    // The listener is invoked on a separate thread and joined. The status bar changes only once
    // processEvents delivers what that thread posted.
    std::thread([listener = discovery->noticeListener] { listener(); }).join();
    QCoreApplication::processEvents();
    // The status text includes the command to run, and the tooltip holds the whole notice
    // unchanged.
    EXPECT_TRUE(frame->StatusText()->text().contains("sudo sysctl -w net.ipv4.conf.all.rp_filter=0"))
        << frame->StatusText()->text().toStdString();
    EXPECT_EQ(frame->StatusText()->toolTip().toStdString(), discovery->notice);
}

TEST_F(MainFrameTest, WindowBuildsWithItsLayout)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());

    EXPECT_EQ(frame.windowTitle(), "Orvane");
    EXPECT_EQ(frame.minimumSize(), QSize(600, 300));

    QMenuBar* bar = frame.menuBar();
    EXPECT_EQ(ActionTexts(bar->actions()), QStringList({"&File", "&View", "&Help"}));
    EXPECT_EQ(ActionTexts(MenuTitled(bar, "&File")->actions()),
              QStringList({"&Export Device List...", "Update ModelList", "Import Group...", "|", "E&xit"}));
    QMenu* view = MenuTitled(bar, "&View");
    EXPECT_EQ(ActionTexts(view->actions()), QStringList({"Toolbars", "&Status Bar", "Model Name Grouping"}));
    EXPECT_EQ(ActionTexts(view->actions().front()->menu()->actions()), QStringList({"&Toolbar", "&Customize..."}));
    EXPECT_TRUE(frame.Action(cmd::kModelNameGrouping)->isCheckable());
    EXPECT_FALSE(frame.Action(cmd::kModelNameGrouping)->isChecked());
    EXPECT_EQ(ActionTexts(MenuTitled(bar, "&Help")->actions()), QStringList({"&About Orvane..."}));

    // "Standard": start, stop, | refresh, | search kind, | IP range.
    QToolBar* toolbar = frame.StandardBar();
    EXPECT_EQ(toolbar->objectName(), "Standard");
    const QList<QAction*> buttons = toolbar->actions();
    // Eight toolbar entries: start, stop, separator, refresh, separator, the search-kind widget,
    // separator, and the IP-range widget.
    ASSERT_EQ(buttons.size(), 8);
    EXPECT_EQ(ActionTexts(buttons.mid(0, 5)), QStringList({"Start discovery", "Stop discovery", "|", "Refresh", "|"}));
    EXPECT_EQ(toolbar->widgetForAction(buttons[5]), frame.SearchFilterWnd());
    EXPECT_TRUE(buttons[6]->isSeparator());
    EXPECT_EQ(toolbar->widgetForAction(buttons[7]), frame.IPFilterWnd());
    // The search-kind widget starts on kIPDeviceOnly.
    EXPECT_EQ(frame.SearchFilterWnd()->CurrentSelection(), CToolSearchFilterWnd::kIPDeviceOnly);

    // Status bar: the text pane, then Caps, Num and Scroll Lock.
    EXPECT_EQ(frame.StatusText()->text(), "Ready");
    // Indicators 0 to 2 exist; the first and last are named "CAP" and "SCRL".
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(frame.Indicator(i), nullptr);
    EXPECT_EQ(frame.Indicator(0)->objectName(), "CAP");
    EXPECT_EQ(frame.Indicator(2)->objectName(), "SCRL");

    // The device grid is the central widget, and the tree sits in the left dock area.
    EXPECT_EQ(frame.centralWidget(), &frame.ListView());
    EXPECT_EQ(frame.dockWidgetArea(frame.TreePane()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame.TreePane()->widget(), &frame.TreeView());
}

TEST_F(MainFrameTest, TreeControlIsMadeWhenItsPaneFirstShows)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    // Create alone does not build the tree control; it appears only after show, so WaitUntil polls
    // for it.
    EXPECT_FALSE(frame.TreeView().IsCreated());
    frame.show();
    EXPECT_TRUE(WaitUntil([&] { return frame.TreeView().IsCreated(); }));
}

TEST_F(MainFrameTest, FirstSearchIsPostedAndLooksForTheMakersDevicesOnly)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    ASSERT_NE(discovery, nullptr);
    // Create only posts the first search, so nothing has started until events are processed.
    EXPECT_TRUE(discovery->starts.empty()) << "the search starts only once the event loop runs";
    EXPECT_TRUE(frame.Action(cmd::kStartDiscovery)->isEnabled());

    ProcessEvents();
    // Processing events starts exactly one search, with argument 1, and one checker. Start is then
    // disabled and Stop enabled until the search is stopped.
    EXPECT_EQ(discovery->starts, std::vector<std::uint32_t>({1}));
    EXPECT_EQ(discovery->checkerStarts, 1);
    EXPECT_FALSE(frame.Action(cmd::kStartDiscovery)->isEnabled());
    EXPECT_TRUE(frame.Action(cmd::kStopDiscovery)->isEnabled());

    frame.Action(cmd::kStopDiscovery)->trigger();
    EXPECT_EQ(discovery->stops, 1);
    EXPECT_EQ(discovery->stopsElsewhere, 1) << "the window handles the views' notifications while a search stops";
    EXPECT_TRUE(frame.Action(cmd::kStartDiscovery)->isEnabled());
}

TEST_F(MainFrameTest, SearchFillsGridAndTreeInBatches)
{
    constexpr int kDevices = 40;
    std::thread worker;
    auto options = Options();
    CMainFrame frame(std::move(options));
    ASSERT_TRUE(frame.Create());
    // Like the finder's pool workers: one notification per device, from other threads.
    discovery->onStart = [&](std::uint32_t) {
        worker = std::thread([&] {
            for (int i = 0; i < kDevices; ++i) {
                DeviceCommonInfo device =
                    MakeDevice(i, i % 2 == 0 ? "TRN-B2120" : "TRN-D2120", "TorModel", DeviceStatus::NotChecked);
                frame.Database().AddDevice(device);
            }
            for (int i = 0; i < kDevices; ++i) {
                DeviceCommonInfo device = MakeDevice(i, i % 2 == 0 ? "TRN-B2120" : "TRN-D2120", "TorModel",
                                                     i < 30 ? DeviceStatus::Connected : DeviceStatus::NeedLogin);
                frame.Database().UpdateDevice(device);
            }
        });
    };
    frame.show();
    DeviceListModel& grid = frame.ListView().Model();
    DeviceTreeModel& tree = frame.TreeView().Model();
    // Waits until the grid holds all 40, the tree's root counts 40, and the last display row has
    // left NotChecked, meaning the update pass has reached the grid.
    const bool filled = WaitUntil([&] {
        if (grid.RecordCount() != kDevices || tree.AllDevicesNode()->Text() != "All Devices (40)")
            return false;
        const int last = frame.ListView().Grid().RowCount() - 1;
        return last >= 0 && frame.ListView().Grid().RecordOfRow(last)->Device().CheckStatus != DeviceStatus::NotChecked;
    });
    // The worker captures frame by reference, and a joinable std::thread destroyed unjoined calls
    // std::terminate, so it is joined before any assertion can return.
    worker.join();
    ASSERT_TRUE(filled);
    // Even and odd device numbers split the 40 evenly, 20 per model.
    EXPECT_EQ(tree.ModelNode("TRN-B2120")->Text(), "TRN-B2120 (20)");
    EXPECT_EQ(tree.ModelNode("TRN-D2120")->Text(), "TRN-D2120 (20)");
    ProcessEvents();
    int needLogin = 0;
    for (int row = 0; row < frame.ListView().Grid().RowCount(); ++row) {
        const ReportDeviceRecord* record = frame.ListView().Grid().RecordOfRow(row);
        if (record->StatusItem().StatusText() == " Need Login")
            ++needLogin;
    }
    // Ten rows need a login: devices 30 to 39.
    EXPECT_EQ(needLogin, 10);
    // The grid widget shows what the model holds.
    EXPECT_EQ(frame.ListView().Grid().model()->rowCount(), kDevices);
}

TEST_F(MainFrameTest, TheIPRangeWindowAndTheTreeReFilterTheGridThroughTheController)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    ProcessEvents();  // the first search attaches the views
    for (int i = 0; i < 6; ++i)
        frame.Database().AddDevice(MakeDevice(i, i < 4 ? "CM-A" : "CM-B"));
    DeviceListModel& grid = frame.ListView().Model();
    ASSERT_TRUE(WaitUntil([&] { return grid.RecordCount() == 6; }));

    // Devices on 10.0.0.1 to 10.0.0.6: the range takes the third to fifth.
    CToolIPFilterWnd* window = frame.IPFilterWnd();
    window->FromField()->SetText("10.0.0.3");
    window->ToField()->SetText("10.0.0.5");
    window->EnableBox()->click();
    // The range keeps devices 2, 3 and 4, and the tree's count follows the filtered grid.
    EXPECT_EQ(grid.RecordCount(), 3u);
    EXPECT_EQ(frame.TreeView().Model().AllDevicesNode()->Text(), "All Devices (3)");

    // Selecting a model node narrows the grid further; "All Devices" widens it again.
    DeviceTreeModel& tree = frame.TreeView().Model();
    ASSERT_NE(tree.ModelNode("CM-B"), nullptr);
    tree.Select(tree.ModelNode("CM-A"));
    // Within the range, CM-A keeps devices 2 and 3 and CM-B keeps device 4 alone.
    EXPECT_EQ(grid.RecordCount(), 2u);
    tree.Select(tree.ModelNode("CM-B"));
    EXPECT_EQ(grid.RecordCount(), 1u);
    window->EnableBox()->click();  // off: every device again
    tree.Select(tree.AllDevicesNode());
    EXPECT_EQ(grid.RecordCount(), 6u);
    EXPECT_EQ(tree.AllDevicesNode()->Text(), "All Devices (6)");

    // Model Name Grouping from the View menu groups the grid.
    frame.Action(cmd::kModelNameGrouping)->trigger();
    EXPECT_TRUE(frame.Action(cmd::kModelNameGrouping)->isChecked());
    EXPECT_TRUE(frame.ListView().Grid().IsGroupRow(0));
}

TEST_F(MainFrameTest, ExportDeviceListWritesTheGridsRowsAsTheyShow)
{
    std::string asked;
    auto options = Options();
    const std::filesystem::path report = folder.Path() / "site.csv";
    // The prompt records the path the frame suggests and answers with site.csv in the temporary
    // folder.
    options.reportFilePrompt = [&](QWidget*, std::string& path) {
        asked = path;
        path = report.string();
        return true;
    };
    CMainFrame frame(std::move(options));
    ASSERT_TRUE(frame.Create());
    frame.show();
    ProcessEvents();
    discovery->lastCheck = std::chrono::system_clock::now();
    // Even devices are CM-B and odd ones CM-A. The range keeps devices 2, 3 and 4, and grouping
    // moves device 3, the only CM-A, to the top.
    for (int i = 0; i < 6; ++i)
        frame.Database().AddDevice(MakeDevice(i, i % 2 == 0 ? "CM-B" : "CM-A"));
    ASSERT_TRUE(WaitUntil([&] { return frame.ListView().Model().RecordCount() == 6; }));

    // Only what the grid shows, in the order it shows it: the IP range keeps the
    // third to fifth device, grouping by model name puts CM-A's first.
    frame.IPFilterWnd()->FromField()->SetText("10.0.0.3");
    frame.IPFilterWnd()->ToField()->SetText("10.0.0.5");
    frame.IPFilterWnd()->EnableBox()->click();
    frame.Action(cmd::kModelNameGrouping)->trigger();
    std::vector<std::string> shown;
    for (int row = 0; row < frame.ListView().Grid().RowCount(); ++row)
        if (const ReportDeviceRecord* record = frame.ListView().Grid().RecordOfRow(row))
            shown.push_back(record->Device().Addresses[DeviceCommonInfo::IP]);
    ASSERT_EQ(shown.size(), 3u);

    // The export action is found by its object name rather than by menu text.
    QAction* exportList = frame.findChild<QAction*>(QStringLiteral("commandExportDeviceList"));
    ASSERT_NE(exportList, nullptr);
    exportList->trigger();
    EXPECT_TRUE(asked.ends_with(".xlsx")) << asked;  // a workbook is suggested

    std::ifstream file(report);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(file, line))
        lines.push_back(line);
    // One header line plus one line for each of the three rows the grid shows.
    ASSERT_EQ(lines.size(), 4u);
    // rfind from position 0 tests that the header starts with those exact bytes and column names.
    EXPECT_EQ(lines[0].rfind("\xEF\xBB\xBFStatus,Model Name,Name,MAC Address,IP Address,", 0), 0u) << lines[0];
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Row i of the file contains the address shown in display row i, so the file keeps the
        // grid's order.
        EXPECT_NE(lines[i + 1].find("," + shown[i] + ","), std::string::npos) << lines[i + 1];
        // Eight commas per line means nine fields.
        EXPECT_EQ(std::count(lines[i + 1].begin(), lines[i + 1].end(), ','), 8) << lines[i + 1];
        EXPECT_FALSE(lines[i + 1].ends_with(",\r")) << "no time of the last check: " << lines[i + 1];
    }
    // The first data line is the CM-A device, as grouping put it first.
    EXPECT_NE(lines[1].find(",CM-A,"), std::string::npos) << lines[1];
}

// Answers the commands' questions from the test.
class ScriptedPrompts final : public ICommandPrompts {
public:
    // Declines the Assign IP dialog and answers No to any maintenance question, so only Log In
    // changes devices in these tests.
    bool ShowAssignIPDialog(AssignIPDialogModel&) override { return false; }
    int ConfirmMaintenance(const MaintenanceQuestion&) override { return kButtonNo; }
    // Records what the dialog was opened with as user/password, then fills in a fixed login and
    // accepts.
    bool ShowLoginDialog(std::string& user, std::string& password, const LoginRequest&) override
    {
        shownWith = user + "/" + password;
        user = "operator";
        password = "s3cret";
        return true;
    }
    void ShowMessage(const std::string&) override {}
    std::string shownWith;
};

TEST_F(MainFrameTest, GridCommandsRunThroughTheDeviceCommandsAndWriteBack)
{
    ScriptedPrompts* prompts = nullptr;
    auto options = Options();
    // The frame may request prompts more than once; only the first object made, the grid's, is
    // kept for checking.
    options.makePrompts = [&](QWidget*) -> std::unique_ptr<ICommandPrompts> {
        auto made = std::make_unique<ScriptedPrompts>();
        if (prompts == nullptr)
            prompts = made.get();  // the grid's come first
        return made;
    };
    CMainFrame frame(std::move(options));
    ASSERT_TRUE(frame.Create());
    ProcessEvents();
    frame.Database().AddDevice(MakeDevice(1));
    frame.Database().AddDevice(MakeDevice(2));
    ASSERT_TRUE(WaitUntil([&] { return frame.ListView().Model().RecordCount() == 2; }));
    frame.ListView().Grid().SelectRow(0);
    frame.ListView().Grid().SelectRow(1);

    // Log In with two devices: the dialog starts empty and both get the login.
    EXPECT_TRUE(frame.OnCommand(cmd::kLogIn));
    ASSERT_NE(prompts, nullptr);
    // "/" means the dialog opened with an empty user and an empty password for a two-device
    // selection.
    EXPECT_EQ(prompts->shownWith, "/");
    DeviceCommonInfo stored;
    // The login was written back to the database for the second device too.
    ASSERT_TRUE(frame.Database().FindDevice(MakeDevice(2), stored));
    EXPECT_EQ(stored.UserName, "operator");
    EXPECT_EQ(stored.Password, "s3cret");
    ProcessEvents();
    // After events are processed, the selected row's device carries the new user name.
    EXPECT_EQ(frame.ListView().Model().GetSelectedDevices().at(1).UserName, "operator") << "the row follows";
}

TEST_F(MainFrameTest, ExitSavesPlacementAndBarLayoutThatTheNextStartRestores)
{
    WindowRect saved;
    {
        CMainFrame frame(Options());
        ASSERT_TRUE(frame.Create());
        frame.show();
        frame.setGeometry(70, 90, 820, 470);
        ProcessEvents();
        // The user hides the status bar and the toolbar.
        for (QAction* action : frame.menuBar()->findChildren<QAction*>()) {
            if (action->text() == "&Status Bar" || action->text() == "&Toolbar")
                action->trigger();
        }
        EXPECT_FALSE(frame.statusBar()->isVisible());
        EXPECT_FALSE(frame.StandardBar()->isVisible());
        saved = frame.OuterRect();
        // Exit stops the search and the checker, and detaches the views and the device spec from
        // what they observed.
        frame.ExitAction()->trigger();
        EXPECT_EQ(discovery->stops, 1);
        EXPECT_EQ(discovery->checkerStops, 1);
        EXPECT_FALSE(frame.ListView().Observer().HasSubject());
        EXPECT_FALSE(frame.TreeView().Observer().HasSubject());
        EXPECT_FALSE(frame.DeviceSpec().HasSubject());
    }
    // The frame's scope has ended, so anything the frame writes on exit is already on disk here.
    const std::optional<WindowRect> stored = WindowPlacementFile::Read(folder.Path() / "config");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, saved);

    CMainFrame next(Options());
    ASSERT_TRUE(next.Create());
    next.show();
    // A new frame restores the placement only when ApplySavedPlacement is called after show. The
    // hidden bars come back hidden and unchecked.
    ASSERT_TRUE(next.ApplySavedPlacement());
    ProcessEvents();
    EXPECT_EQ(next.OuterRect(), saved);
    EXPECT_FALSE(next.statusBar()->isVisible());
    EXPECT_FALSE(next.StandardBar()->isVisible());
    for (QAction* action : next.menuBar()->findChildren<QAction*>()) {
        if (action->text() == "&Status Bar" || action->text() == "&Toolbar") {
            EXPECT_FALSE(action->isChecked());
        }
    }
}

TEST_F(MainFrameTest, ConfigFilePlacesTheWindow)
{
    // bottom 500, top 100, left 50, right 850
    const unsigned char bytes[16] = {0xF4, 0x01, 0, 0, 0x64, 0, 0, 0, 0x32, 0, 0, 0, 0x52, 0x03, 0, 0};
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // frame reads it. Binary mode keeps every byte as written.
    std::ofstream(folder.Path() / "config", std::ios::binary).write(reinterpret_cast<const char*>(bytes), 16);
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    ASSERT_TRUE(frame.ApplySavedPlacement());
    ProcessEvents();
    // The frame rectangle takes the comment's left and top, with width 850 - 50 = 800 and height
    // 500 - 100 = 400.
    EXPECT_EQ(frame.frameGeometry(), QRect(50, 100, 800, 400));
}

TEST_F(MainFrameTest, CloseBoxEndsAtOnceWithoutSavingAnything)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    ProcessEvents();
    // Closing the window calls endProcess once and stops no search. Neither the placement file nor
    // the settings file is written.
    frame.close();
    EXPECT_EQ(endProcessCalls, 1);
    EXPECT_EQ(discovery->stops, 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "config"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "settings.ini"));
}

TEST_F(MainFrameTest, F5ReleasedAnywhereInTheWindowRefreshes)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    ProcessEvents();
    ASSERT_EQ(discovery->starts.size(), 1u);
    // A refresh in the process's first second is ignored; wait past it.
    QThread::msleep(1100);
    frame.ListView().Grid().setFocus();
    QApplication::setActiveWindow(&frame);
    ProcessEvents();
    // The keys go to the focused widget if there is one, otherwise to the frame itself.
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &frame;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    // Both press and release are sent; the refresh must stop the running search, start a second
    // one and record its time.
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    EXPECT_EQ(discovery->stops, 1) << "a refresh stops the running search";
    EXPECT_EQ(discovery->starts.size(), 2u) << "and starts a new one";
    EXPECT_GT(frame.Controller()->LastRefreshMs(), 0);
}

}  // namespace
}  // namespace orvane::test
