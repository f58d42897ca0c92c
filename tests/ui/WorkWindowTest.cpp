// The window an installer works in all day: the grid's default order by address
// and its sort kept across tree-node clicks, the search box (Ctrl+F), copying rows,
// status tips with their reasons, address conflicts, the status bar during and
// after a search, and the work kept across a restart (groups, search kind, IP
// filter, sort, columns), importing an exported group and deleting a group.

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <thread>

#include "UiTestSupport.h"
#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "core/SearchProtocol.h"
#include "dialogs/IPv4AddressEdit.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "filters/DeviceIPFilter.h"
#include "views/FrameController.h"
#include "views/GroupExport.h"
#include "views/ReportColumns.h"

namespace orvane::test {
namespace {

// Exercises the device grid, its search box and the main window by driving real widgets and
// checking what the user would see or what lands on the clipboard or in settings. GridAtWorkTest
// builds a bare CChildView over a MorvexDeviceSpec and feeds it device lists straight into its
// model. WorkWindowTest builds a whole CMainFrame whose prompts, discovery and login come from the
// fixture, so questions, errors and file paths can be scripted and read back. The restart tests
// rely on every frame of one test sharing the same temporary working folder and settings.ini, so
// what one frame leaves behind is what the next one reads. On itself returns MakeDevice(n, model)
// with its IP address replaced by ip, so a test can choose the addresses and their order.
DeviceCommonInfo On(int n, const std::string& ip, const std::string& model = "TRN-B2120")
{
    DeviceCommonInfo device = MakeDevice(n, model);
    device.Addresses[DeviceCommonInfo::IP] = ip;
    return device;
}

// Collects the text of one column, row by row in display order; a row with no device record (a
// group row) is shown as "[group]", so a test can still compare the whole list.
std::vector<std::string> Column(ReportCtrl& grid, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < grid.RowCount(); ++row) {
        const ReportDeviceRecord* record = grid.RecordOfRow(row);
        texts.push_back(record != nullptr ? record->Text(column) : "[group]");
    }
    return texts;
}

// Runs the grid view alone, with no main frame, so that rows can be added and reloaded without a
// discovery service.
class GridAtWorkTest : public ::testing::Test {
protected:
    // Create must succeed before any test touches the grid; the fixed size gives the columns room,
    // so every column has on-screen space.
    void SetUp() override
    {
        ASSERT_TRUE(view.Create(0, &store));
        view.resize(900, 400);
    }
    // Adds devices the way a discovery batch would; the model is told about the list by pointer
    // and reads it during the call.
    void Add(const DeviceList& devices) { view.Model().OnDevicesAdded(&devices); }
    QAbstractItemModel& Items() { return *view.Grid().model(); }
    // Maps a display row to a model index, so data() is read for the row the user sees even after
    // sorting or filtering.
    QModelIndex Cell(int row, int column) { return view.Grid().Model().IndexOfDisplayRow(row, column); }

    MorvexDeviceSpec store;
    CChildView view;
};

TEST_F(GridAtWorkTest, RowsStartInAddressOrderAndKeepTheUsersSortAcrossRefills)
{
    Add({On(1, "10.0.0.19"), On(2, "10.0.0.2"), On(3, "10.0.0.100"), On(4, "9.1.1.1")});
    EXPECT_EQ(Column(view.Grid(), column::kIP),
              (std::vector<std::string>{"9.1.1.1", "10.0.0.2", "10.0.0.19", "10.0.0.100"}));
    EXPECT_EQ(view.Grid().header()->sortIndicatorSection(), column::kIP);

    // The user sorts by MAC, descending; a tree-node click refills the grid.
    view.Grid().header()->setSortIndicator(column::kMAC, Qt::DescendingOrder);
    // The refill adds device 12, so the test can show that a row new to the grid is also placed by
    // the user's sort and not appended at the end.
    const DeviceList all{On(1, "10.0.0.19"), On(2, "10.0.0.2"), On(3, "10.0.0.100"), On(4, "9.1.1.1"),
                         On(12, "10.0.0.5")};
    view.Model().ReloadDevices(all);
    // With MAC descending, device 12 (…:0C) heads the list, then devices 4 to 1; the addresses
    // play no part any more.
    EXPECT_EQ(Column(view.Grid(), column::kMAC),
              (std::vector<std::string>{"02:A7:F1:00:00:0C", "02:A7:F1:00:00:04", "02:A7:F1:00:00:03",
                                        "02:A7:F1:00:00:02", "02:A7:F1:00:00:01"}));
    EXPECT_EQ(view.Grid().header()->sortIndicatorSection(), column::kMAC);
    EXPECT_EQ(view.Grid().header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(GridAtWorkTest, SearchBoxFiltersAsOneTypesAndCtrlFFindsIt)
{
    DeviceList devices;
    for (int n = 1; n <= 30; ++n)
        devices.push_back(On(n, "10.0.0." + std::to_string(n)));
    // Device 5 gets a host name, so the search later shows that names are matched as well as
    // addresses, and that case does not matter.
    devices[4].HostName = "Gate West";
    Add(devices);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.Grid().setFocus();
    // Ctrl+F is sent to the view while the grid has focus; the shortcut must move the focus to the
    // search box.
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_TRUE(view.SearchBox()->hasFocus());
    QTest::keyClicks(view.SearchBox(), "10.0.0.1");
    EXPECT_EQ(view.Grid().RowCount(), 11);  // 1 and 10 to 19
    QTest::keyClick(view.SearchBox(), Qt::Key_5);
    EXPECT_EQ(view.Grid().RowCount(), 1);
    // Lower-case "gate" finds the host name "Gate West".
    view.SearchBox()->setText("gate");
    ASSERT_EQ(view.Grid().RowCount(), 1);
    EXPECT_EQ(view.Grid().RecordOfRow(0)->Device().HostName, "Gate West");
    EXPECT_EQ(Items().rowCount(), 1) << "the widget shows what the model keeps";
    // Clearing the box brings back all thirty rows.
    view.SearchBox()->clear();
    EXPECT_EQ(view.Grid().RowCount(), 30);
}

TEST_F(GridAtWorkTest, SearchBoxFindsStatusesAndMakersAndEscClearsIt)
{
    DeviceList devices;
    for (int n = 1; n <= 6; ++n)
        devices.push_back(On(n, "10.0.0." + std::to_string(n)));
    // Each device differs in one field, so each search below should match that device alone; the
    // two left over keep the default Connected status.
    devices[0].CheckStatus = DeviceStatus::NeedLogin;
    devices[1].CheckStatus = DeviceStatus::ConnectionFailed;
    devices[2].ONVIFSupport = 1;
    devices[2].ModelName = "XC-100";
    devices[3].ModelType = "VekNModel";
    devices[3].Customer = "TAVEN";
    devices[4].CameraType = "Dome";
    Add(devices);
    // Each text to type and the rows it must leave. "connected" counts 4 because devices 1 and 2
    // were given other statuses, and "10.0.0." matches all six.
    const struct {
        const char* text;
        int rows;
    } cases[] = {
        {"need login", 1}, {"Connection Failed", 1}, {"connected", 4}, {"onvif", 1}, {"VekN", 1}, {"taven", 1},
        {"dome", 1},       {"10.0.0.", 6},
    };
    for (const auto& c : cases) {
        view.SearchBox()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(view.Grid().RowCount(), c.rows) << c.text;
    }

    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.SearchBox()->setFocus();
    view.SearchBox()->setText(QStringLiteral("onvif"));
    ASSERT_EQ(view.Grid().RowCount(), 1);
    // Escape in the search box empties it and the grid shows all rows again; the window must be
    // active and the box focused for the key to reach it.
    QTest::keyClick(view.SearchBox(), Qt::Key_Escape);
    EXPECT_TRUE(view.SearchBox()->text().isEmpty());
    EXPECT_EQ(view.Grid().RowCount(), 6);
}

TEST_F(GridAtWorkTest, CopyPutsTheSelectedRowsOnTheClipboard)
{
    Add({On(1, "10.0.0.1"), On(2, "10.0.0.2"), On(3, "10.0.0.3")});
    view.Grid().SelectRow(2);
    view.Grid().SelectRow(0);
    // Copy returns the text it put on the clipboard, one line for each selected row.
    EXPECT_EQ(view.Copy(CopyWhat::Address), "10.0.0.3\n10.0.0.1");
    EXPECT_EQ(QApplication::clipboard()->text(), "10.0.0.3\n10.0.0.1");
    // The copy-MAC command goes through OnCommand and copies the same rows in the same order; true
    // means the view handled the command.
    EXPECT_TRUE(view.OnCommand(cmd::kCopyMAC));
    EXPECT_EQ(QApplication::clipboard()->text(), "02:A7:F1:00:00:03\n02:A7:F1:00:00:01");
    // Ctrl+C in the grid copies whole rows, the visible columns in order.
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.Grid().setFocus();
    QTest::keyClick(&view.Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Connected\tTRN-B2120\tcam-3\t02:A7:F1:00:00:03\t10.0.0.3\t\t\t2.1.3\n"
              "Connected\tTRN-B2120\tcam-1\t02:A7:F1:00:00:01\t10.0.0.1\t\t\t2.1.1");
}

TEST_F(GridAtWorkTest, StatusTipsGiveTheReasonAndConflictsAreMarked)
{
    DeviceCommonInfo refused = On(1, "10.0.0.1");
    refused.CheckStatus = DeviceStatus::NeedLogin;
    // The reason holds the request, the device's answer, the user name and a trailing number; the
    // status tip must show the answer and the user name.
    refused.Reason = {"HTTP POST /system/network.php at 10.0.0.1:80", "login refused (HTTP 401)", "admin", 0};
    DeviceCommonInfo twin = On(2, "10.0.0.1");
    DeviceCommonInfo alone = On(3, "10.0.0.3");
    Add({refused, twin, alone});
    // The tip begins with the status name and continues with the reason on further lines.
    const QString tip = Items().data(Cell(0, column::kStatus), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(" Need Login\n")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Answer: login refused (HTTP 401)"));
    EXPECT_TRUE(tip.contains("User name: admin"));

    // The two on 10.0.0.1 carry the mark in the first column, naming each other.
    for (int row : {0, 1}) {
        EXPECT_FALSE(Items().data(Cell(row, column::kBlank), Qt::DecorationRole).isNull()) << row;
        EXPECT_TRUE(Items()
                        .data(Cell(row, column::kBlank), Qt::ToolTipRole)
                        .toString()
                        .startsWith("Address conflict: 10.0.0.1"));
    }
    // Device 3 has an address of its own, so it shows no conflict mark.
    EXPECT_TRUE(Items().data(Cell(2, column::kBlank), Qt::DecorationRole).isNull());
    EXPECT_EQ(view.Model().Counts().conflictAddresses, 1u);
}

class WorkWindowTest : public ::testing::Test {
protected:
    // Builds frame options that keep everything inside the test: files in the temporary folder, a
    // fake discovery, and prompts answered by the fixture's fields.
    MainFrameOptions Options()
    {
        MainFrameOptions options;
        options.workingFolder = folder.Path();
        options.settingsFile = QString::fromStdString((folder.Path() / "settings.ini").string());
        // Each frame creates its own discovery, and the fixture keeps a pointer to the latest one;
        // the frame owns it through the unique_ptr, so the pointer is only valid while that frame
        // lives.
        options.makeDiscovery = [this](DeviceInfoDB&, MorvexDeviceSpec&) -> std::unique_ptr<IDiscoveryService> {
            auto fake = std::make_unique<FakeDiscovery>();
            discovery = fake.get();
            return fake;
        };
        options.endProcess = [] {};
        // Every question asked is recorded, and the reply is the current value of answer, which a
        // test can change between commands.
        options.confirmPrompt = [this](QWidget*, const std::string& question) {
            questions.push_back(question);
            return answer;
        };
        // The prompt is given the suggested name and sends back the fixed export.xml in the test
        // folder; the suggested name is kept so the test can check it.
        options.exportFilePrompt = [this](QWidget*, std::string& path) {
            exportInitialName = path;
            path = (folder.Path() / "export.xml").string();
            return true;
        };
        // The import prompt ignores what it is given and returns whatever importPath holds when it
        // is called.
        options.importFilePrompt = [this](QWidget*, std::string& path) {
            path = importPath;
            return true;
        };
        options.showError = [this](QWidget*, const std::string& message) { errors.push_back(message); };
        // Supplies the login a new device entry starts with, which the group tests expect on
        // restored and imported entries.
        options.newDeviceLogin = [] { return Credential{"site", "s3cret"}; };
        return options;
    }

    TempFolder folder;
    FakeDiscovery* discovery = nullptr;
    std::vector<std::string> questions;
    bool answer = false;
    std::string exportInitialName;
    std::string importPath;
    std::vector<std::string> errors;
};

TEST_F(WorkWindowTest, StatusBarTellsTheSearchAndCountsAsDevicesArrive)
{
    // The thread is declared before the frame, so the frame is destroyed first; the thread is
    // joined before the test ends.
    std::thread worker;
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.StatusText()->text(), "Ready");
    // The worker waits on this flag, so the test can read "Searching…" before any device arrives.
    std::atomic<bool> go{false};
    // When the frame starts its search, a thread adds five devices to the database, three
    // Connected and two Need Login, so devices arrive off the window's thread as a real search
    // would deliver them.
    discovery->onStart = [&](std::uint32_t) {
        worker = std::thread([&] {
            while (!go)
                std::this_thread::sleep_for(1ms);
            for (int i = 1; i <= 5; ++i) {
                frame.Database().AddDevice(
                    MakeDevice(i, "TRN-B2120", "TorModel", i <= 3 ? DeviceStatus::Connected : DeviceStatus::NeedLogin));
            }
        });
    };
    frame.show();
    ProcessEvents();
    EXPECT_EQ(frame.StatusText()->text(), QStringLiteral("Searching\u2026"));
    go = true;
    // The database is fed from the worker thread, so the grid only catches up once the window
    // handles its events; WaitUntil keeps polling until all five records are in.
    ASSERT_TRUE(WaitUntil([&] { return frame.ListView().Model().RecordCount() == 5; }));
    worker.join();
    ProcessEvents();
    // During the search the status text keeps "Searching…" and adds the number found so far.
    EXPECT_EQ(frame.StatusText()->text(), QStringLiteral("Searching\u2026 5 devices found"));
    EXPECT_EQ(frame.CountsText()->text(),
              QStringLiteral("Connected 3 \u00B7 Need Login 2 \u00B7 Connection Failed 0 \u00B7 Not Checked 0"));

    // A status changes: the counts follow; the search stops: the state says so.
    DeviceCommonInfo failed = MakeDevice(1, "TRN-B2120", "TorModel", DeviceStatus::ConnectionFailed);
    // Device 1 changes from Connected to Connection Failed, so the counts change to Connected 2
    // and Connection Failed 1.
    frame.Database().UpdateDevice(failed);
    ASSERT_TRUE(WaitUntil([&] { return frame.CountsText()->text().contains("Connection Failed 1"); }));
    // After the stop, "Searching…" goes and only the count of devices stays.
    frame.OnCommand(cmd::kStopDiscovery);
    EXPECT_EQ(frame.StatusText()->text(), "5 devices found");

    // Two devices answering on one address are counted.
    DeviceCommonInfo twin = MakeDevice(9);
    twin.Addresses[DeviceCommonInfo::IP] = "10.0.0.2";
    frame.Database().AddDevice(twin);
    ASSERT_TRUE(WaitUntil([&] { return frame.CountsText()->text().endsWith("1 address conflict"); }));
    EXPECT_EQ(frame.StatusText()->text(), "6 devices found");
}

TEST_F(WorkWindowTest, SortIsKeptWhenTreeNodesAreClicked)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    ProcessEvents();
    for (int n : {19, 2, 10, 1})
        frame.Database().AddDevice(MakeDevice(n, n % 2 == 0 ? "CM-A" : "CM-B"));
    ASSERT_TRUE(WaitUntil([&] { return frame.ListView().Model().RecordCount() == 4; }));
    ReportCtrl& grid = frame.ListView().Grid();
    // MakeDevice(n) answers on 10.0.0.<n+1>.
    EXPECT_EQ(Column(grid, column::kIP), (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.11", "10.0.0.20"}));
    // The user's sort; the clicks on tree nodes below must not reset it.
    grid.header()->setSortIndicator(column::kIP, Qt::DescendingOrder);
    DeviceTreeModel& tree = frame.TreeView().Model();
    tree.Select(tree.ModelNode("CM-A"));
    EXPECT_EQ(Column(grid, column::kIP), (std::vector<std::string>{"10.0.0.11", "10.0.0.3"}));
    tree.Select(tree.AllDevicesNode());
    // Back on All Devices, all four rows come back descending: 20, 11, 3, 2.
    EXPECT_EQ(Column(grid, column::kIP), (std::vector<std::string>{"10.0.0.20", "10.0.0.11", "10.0.0.3", "10.0.0.2"}));
}

TEST_F(WorkWindowTest, AClickAnywhereOnAnAddressFieldOfTheIPFilterTakesTheKeys)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Turning the filter on makes its address fields editable.
    frame.IPFilterWnd()->EnableBox()->click();
    IPv4AddressEdit* field = frame.IPFilterWnd()->FromField();
    // Where a user clicks between the numbers: each dot, and the field's own frame.
    std::vector<std::pair<QWidget*, QPoint>> places;
    // The dots between the octets are labels inside the field; three dots and the field's own left
    // edge give the four places checked below.
    for (QLabel* dot : field->findChildren<QLabel*>())
        places.emplace_back(dot, dot->rect().center());
    places.emplace_back(field, QPoint(1, field->height() / 2));
    ASSERT_EQ(places.size(), 4u);
    // Before each click the search box takes the focus, so a key that is not taken by the field
    // ends up typed into the search box.
    for (const auto& [widget, point] : places) {
        frame.ListView().SearchBox()->setFocus();
        frame.ListView().SearchBox()->clear();
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The key goes to whatever holds the focus after the click; it must be an octet editor of
        // this field and not the search box.
        QTest::keyClick(focus, Qt::Key_7);
        EXPECT_TRUE(frame.ListView().SearchBox()->text().isEmpty()) << "the key went to the search box";
        EXPECT_EQ(focus->parentWidget(), field) << "the focus is in an octet of the field";
    }
    // At least one of the four presses of 7 must appear in the field's text.
    EXPECT_TRUE(field->Text().contains(QLatin1Char('7'))) << field->Text().toStdString();
}

TEST_F(WorkWindowTest, TheBarLayoutIsKeptUnderOrvaneAndTakenOverFromWhereEarlierVersionsKeptIt)
{
    // The platform's settings store of this test: a folder of its own.
    const QString store = QString::fromStdString((folder.Path() / "store").string());
    // QSettings::setPath redirects the platform's native user store into the test folder, so the
    // real user settings are not touched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
    // Both files are written as INI. The legacy path is where earlier versions kept their
    // settings, and ours is where the frame keeps them now.
    const QString legacy = store + QStringLiteral("/Local AppWizard-Generated Applications/Orvane.conf");
    const QString ours = store + QStringLiteral("/Orvane/Orvane.conf");
    {
        // The block ends before the frame starts, so the QSettings destructor writes the legacy
        // file to disk first.
        QSettings earlier(legacy, QSettings::IniFormat);
        earlier.setValue(QStringLiteral("CommandBars/StatusBar"), false);
        earlier.setValue(QStringLiteral("Settings/Login/UserName"), QStringLiteral("site"));
    }
    {
        MainFrameOptions options = Options();
        // With no settings file given, the frame uses the platform store, which is the redirected
        // folder.
        options.settingsFile.clear();  // the platform's store, as the application has it
        CMainFrame frame(std::move(options));
        ASSERT_TRUE(frame.Create());
        // The status bar is hidden because the legacy file said so and nothing under Orvane
        // existed yet.
        EXPECT_FALSE(frame.statusBar()->isVisibleTo(&frame)) << "the earlier version's layout is taken over";
        // Exit writes the settings, which creates the new file that the next lines check.
        frame.Exit();
    }
    ASSERT_TRUE(QFile::exists(ours));
    EXPECT_EQ(QSettings(ours, QSettings::IniFormat).value(QStringLiteral("CommandBars/StatusBar")).toBool(), false);
    // The legacy file still holds its other value, so taking the layout over copies it and does
    // not move or empty the old file.
    EXPECT_EQ(QSettings(legacy, QSettings::IniFormat).value(QStringLiteral("Settings/Login/UserName")).toString(),
              QStringLiteral("site"))
        << "the old place is left as it was";
    // Points the native user scope back at the platform's usual folder, so later tests in the same
    // process do not read this test's store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST_F(WorkWindowTest, SearchAtStartChosenInSettingsWinsFromTheNextStart)
{
    // One run after another, each started with the Settings' "Search at start" and
    // ended with the search kind the user left selected in the window.
    struct Run {
        int startKind;  // what the Settings ask for at this start
        int shown;      // the search kind the window starts with
        int picked;     // what the user selects before leaving; -1: nothing
    };
    // Trace of the rule: a kind left in the window is used at the next start while the Settings'
    // choice stays as before (run 2 and run 5); when the Settings' choice differs from the
    // previous start, it wins (run 3 and run 6), even over a kind left in the window.
    const Run runs[] = {
        {kSearchKindIPDeviceOnly, kSearchKindIPDeviceOnly, kSearchKindOnvifOnly},
        {kSearchKindIPDeviceOnly, kSearchKindOnvifOnly, -1},  // the kind the last run ended with
        {kSearchKindAllDevice, kSearchKindAllDevice, -1},     // Settings changed: their choice
        {kSearchKindAllDevice, kSearchKindAllDevice, kSearchKindOnvifOnly},
        {kSearchKindAllDevice, kSearchKindOnvifOnly, -1},
        {kSearchKindIPDeviceOnly, kSearchKindIPDeviceOnly, -1},
    };
    int number = 0;
    for (const Run& run : runs) {
        ++number;
        // Each run builds a new frame on the same settings.ini, so what one run saves is what the
        // next one reads.
        MainFrameOptions options = Options();
        options.startSearchKind = run.startKind;
        CMainFrame frame(std::move(options));
        ASSERT_TRUE(frame.Create());
        ProcessEvents();
        EXPECT_EQ(frame.SearchFilterWnd()->CurrentSelection(), run.shown) << "run " << number;
        // Creating the frame starts the first search on the new fake discovery.
        ASSERT_FALSE(discovery->starts.empty());
        // The ONVIF kind searches with the ONVIF protocol; the other two kinds here expect the
        // maker protocol.
        const std::uint32_t expected = run.shown == kSearchKindOnvifOnly ? kSearchProtocolOnvif : kSearchProtocolMaker;
        EXPECT_EQ(discovery->starts.front(), expected) << "run " << number << ": the first search";
        // A kind picked here is saved by the Exit that follows.
        if (run.picked >= 0)
            frame.SearchFilterWnd()->SetCurrentSelection(run.picked);
        frame.Exit();
    }
}

TEST_F(WorkWindowTest, GroupsFilterSortAndColumnsAreTheSameAfterARestart)
{
    {
        CMainFrame frame(Options());
        ASSERT_TRUE(frame.Create());
        frame.show();
        ProcessEvents();
        for (int n = 1; n <= 4; ++n)
            frame.Database().AddDevice(MakeDevice(n));
        ASSERT_TRUE(WaitUntil([&] { return frame.ListView().Model().RecordCount() == 4; }));
        DeviceTreeModel& tree = frame.TreeView().Model();
        // The group is built from device copies, matched to the two entries; device 3 is its
        // second child, which is checked after the restart.
        const DeviceTreeNode* lobby = tree.AddGroupWith("Lobby", {MakeDevice(2), MakeDevice(3)});
        ASSERT_EQ(lobby->ChildCount(), 2u);
        // A second group with the default name, "New Group" after the restart.
        tree.AddGroup();
        frame.SearchFilterWnd()->SetCurrentSelection(kSearchKindOnvifOnly);
        frame.IPFilterWnd()->FromField()->SetText("10.0.0.3");
        frame.IPFilterWnd()->ToField()->SetText("10.0.0.4");
        frame.IPFilterWnd()->EnableBox()->click();
        ReportCtrl& grid = frame.ListView().Grid();
        // Sort by name, descending, and a name column 233 pixels wide; the next frame must show
        // both.
        grid.header()->setSortIndicator(column::kName, Qt::DescendingOrder);
        grid.header()->resizeSection(column::kName, 233);
        // The column menu is given the column index plus one. Choosing an entry toggles that
        // column, so after the restart the serial column shows and the wireless IP column is
        // hidden.
        frame.ListView().Model().OnColumnMenuChosen(column::kSerial + 1);
        frame.ListView().Model().OnColumnMenuChosen(column::kWirelessIP + 1);
        // Exit writes the groups, filter, sort and columns for the next frame to read.
        frame.Exit();
    }
    // A new frame on the same folder and settings, with no devices found yet.
    CMainFrame next(Options());
    ASSERT_TRUE(next.Create());
    DeviceTreeModel& tree = next.TreeView().Model();
    ASSERT_EQ(tree.Groups().size(), 2u);
    EXPECT_EQ(tree.Groups()[0]->Text(), "Lobby");
    ASSERT_EQ(tree.Groups()[0]->ChildCount(), 2u);
    // The restored entry keeps the MAC it was saved with, before any search has found the device.
    EXPECT_EQ(tree.Groups()[0]->Child(1)->Record()->MAC, MakeDevice(3).MAC);
    // The file keeps no login: a restored entry starts with a new device's, so a command
    // on a device not found yet still logs in.
    EXPECT_EQ(tree.Groups()[0]->Child(1)->Record()->UserName, "site");
    EXPECT_EQ(tree.Groups()[0]->Child(1)->Record()->Password, "s3cret");
    EXPECT_EQ(tree.Groups()[1]->Text(), "New Group");
    // The search kind, the filter and its range come back as they were left.
    EXPECT_EQ(next.SearchFilterWnd()->CurrentSelection(), kSearchKindOnvifOnly);
    EXPECT_TRUE(next.IPFilterWnd()->IsIPFilterEnabled());
    EXPECT_EQ(next.IPFilterWnd()->FromText(), "10.0.0.3");
    EXPECT_EQ(next.IPFilterWnd()->ToText(), "10.0.0.4");
    // The filter also reaches the controller, not only the filter window's fields.
    ASSERT_NE(next.Controller()->IPFilter(), nullptr);
    EXPECT_EQ(next.Controller()->IPFilter()->FromText(), "10.0.0.3");
    ReportCtrl& grid = next.ListView().Grid();
    // The sort is restored in the grid's own state and in the header indicator, so the two agree.
    EXPECT_EQ(grid.SortColumn(), column::kName);
    EXPECT_FALSE(grid.SortAscending());
    EXPECT_EQ(grid.header()->sortIndicatorSection(), column::kName);
    EXPECT_EQ(grid.header()->sectionSize(column::kName), 233);
    EXPECT_TRUE(grid.IsColumnVisible(column::kSerial));
    EXPECT_FALSE(grid.IsColumnVisible(column::kWirelessIP));

    // The search starts with the kept kind, and the device found again fills its group entry.
    next.show();
    ProcessEvents();
    // Showing the frame starts the first search; exactly one start is recorded.
    ASSERT_EQ(discovery->starts, std::vector<std::uint32_t>{0x10000000u}) << "ONVIF only, as kept";
    DeviceCommonInfo found = MakeDevice(3);
    found.HostName = "Lobby camera";
    // The entry is matched by device, so the new host name from the search reaches the group
    // entry.
    next.Database().AddDevice(found);
    ASSERT_TRUE(WaitUntil([&] { return tree.Groups()[0]->Child(1)->Record()->HostName == "Lobby camera"; }));
}

TEST_F(WorkWindowTest, AnExportedGroupCanBeImportedAndDeletingAGroupAsksFirst)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    DeviceTreeModel& tree = frame.TreeView().Model();
    // The name contains "&", so it must survive the XML export and the import intact.
    const DeviceTreeNode* yard = tree.AddGroupWith("Yard & Gate", {MakeDevice(7), MakeDevice(8)});
    tree.Select(yard);
    // Export works on the selected group; the prompt writes the file to export.xml in the test
    // folder.
    frame.TreeView().OnCommand(cmd::kExport);
    EXPECT_EQ(exportInitialName, "Yard & Gate") << "the save dialog starts with the group's name";
    const std::filesystem::path exported = folder.Path() / "export.xml";
    ASSERT_TRUE(std::filesystem::exists(exported));

    // Deleting asks; "no" keeps the group, "yes" deletes it.
    frame.TreeView().OnCommand(cmd::kDeleteGroup);
    // answer is still false, so the one question asked is declined and the group stays.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("\"Yard & Gate\" and its 2 device entries"), std::string::npos) << questions[0];
    EXPECT_EQ(tree.Groups().size(), 1u);
    // A yes on the second delete removes the group, which leaves no groups to import over.
    answer = true;
    frame.TreeView().OnCommand(cmd::kDeleteGroup);
    EXPECT_TRUE(tree.Groups().empty());

    importPath = exported.string();
    ASSERT_NE(frame.Action(cmd::kImportGroup), nullptr);
    EXPECT_EQ(frame.Action(cmd::kImportGroup)->text(), "Import Group...");
    // Triggering the action imports the file at importPath.
    frame.Action(cmd::kImportGroup)->trigger();
    ASSERT_EQ(tree.Groups().size(), 1u);
    EXPECT_EQ(tree.Groups()[0]->Text(), "Yard & Gate");
    ASSERT_EQ(tree.Groups()[0]->ChildCount(), 2u);
    EXPECT_EQ(tree.Groups()[0]->Child(0)->Record()->MAC, MakeDevice(7).MAC);
    // The imported entries start with the new-device login from the options, like the entries
    // restored at a restart.
    EXPECT_EQ(tree.Groups()[0]->Child(0)->Record()->UserName, "site");
    EXPECT_EQ(tree.Groups()[0]->Child(0)->Record()->Password, "s3cret");
    EXPECT_TRUE(errors.empty());

    // A file that is no group export is refused with a message.
    {
        // Valid XML but not a group export: the import must refuse it, report one error and leave
        // the tree alone.
        std::ofstream(folder.Path() / "other.xml") << "<ModelList/>";
    }
    importPath = (folder.Path() / "other.xml").string();
    frame.Action(cmd::kImportGroup)->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("is not a group export file"), std::string::npos);
    EXPECT_EQ(tree.Groups().size(), 1u);
}

TEST_F(WorkWindowTest, AGroupFileHoldingMoreThanASiteIsCutWithAMessageAndReadOffTheWindowsThread)
{
    CMainFrame frame(Options());
    ASSERT_TRUE(frame.Create());
    DeviceTreeModel& tree = frame.TreeView().Model();
    const auto clear = [&tree] {
        while (!tree.Groups().empty())
            tree.DeleteGroup(tree.Groups().back());
    };
    // Writes a file of the given number of groups, each holding the given number of empty device
    // entries, and returns its path.
    const auto write = [&](const std::string& name, std::size_t groups, std::size_t devicesEach) {
        std::ofstream file(folder.Path() / name, std::ios::binary);
        file << "<Groups>";
        for (std::size_t g = 0; g < groups; ++g) {
            file << "<Group Name=\"g" << g << "\">";
            for (std::size_t d = 0; d < devicesEach; ++d)
                file << "<Device/>";
            file << "</Group>";
        }
        file << "</Groups>";
        return (folder.Path() / name).string();
    };
    struct Case {
        std::string path;
        std::size_t groups;   // the groups the tree gains
        std::size_t devices;  // device entries they hold
        std::string message;  // a part of what the user is told; empty: nothing
    };
    // Three files: one within the limits, one group with 7 entries too many, and a file with 2
    // groups too many; each over-limit file is cut to the limit and the message names what was
    // left out.
    const Case cases[] = {
        {write("small.xml", 2, 3), 2, 6, ""},
        {write("devices.xml", 1, kMaxReadGroupDevices + 7), 1, kMaxReadGroupDevices, "7 device entries"},
        {write("groups.xml", kMaxReadGroups + 2, 0), kMaxReadGroups, 0, "2 groups"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty tree and no errors, so its counts are its own.
        clear();
        errors.clear();
        importPath = c.path;
        // Posted before the import: it runs while the file is read, when no group is in yet.
        std::optional<std::size_t> groupsSeenMeanwhile;
        // The queued call only runs when the window's event loop gets a turn. If it runs during
        // the import and sees no groups, the file was read elsewhere while the window kept
        // handling events.
        QMetaObject::invokeMethod(
            &frame, [&] { groupsSeenMeanwhile = tree.Groups().size(); }, Qt::QueuedConnection);
        frame.Action(cmd::kImportGroup)->trigger();
        // An empty optional would mean the queued call never ran during the import.
        EXPECT_EQ(groupsSeenMeanwhile, std::optional<std::size_t>(0)) << c.path << ": the window kept working";
        // The groups are added after the read; the events handled here let them land before they
        // are counted.
        ProcessEvents();
        ASSERT_EQ(tree.Groups().size(), c.groups) << c.path;
        std::size_t devices = 0;
        for (const DeviceTreeNode* group : tree.Groups())
            devices += group->ChildCount();
        EXPECT_EQ(devices, c.devices) << c.path;
        if (c.message.empty()) {
            EXPECT_TRUE(errors.empty()) << c.path;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.path;
            EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
            // The message states both what was dropped and that it was left out.
            EXPECT_NE(errors[0].find("left out"), std::string::npos) << errors[0];
        }
    }

    // A file larger than any export of a site is not read at all.
    clear();
    errors.clear();
    {
        std::ofstream file(folder.Path() / "huge.xml", std::ios::binary);
        file << "<Groups><Group Name=\"x\">";
        // One MiB of spaces, written (kMaxGroupFileBytes >> 20) + 1 times, so the file is always
        // larger than the limit, whether or not the limit is a whole number of MiB.
        const std::string padding(1 << 20, ' ');
        for (std::size_t mib = 0; mib <= kMaxGroupFileBytes >> 20; ++mib)
            file << padding;
        file << "</Group></Groups>";
    }
    importPath = (folder.Path() / "huge.xml").string();
    // The import is refused on the size alone: no group is added and one error is shown.
    frame.Action(cmd::kImportGroup)->trigger();
    EXPECT_TRUE(tree.Groups().empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("larger than a group export"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace orvane::test
