// The frame's commands and view messages over real grid and tree models, a real
// database and recording stand-ins for the finder, the checker and the tool windows.

#include "views/FrameController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/DeviceInfoDB.h"
#include "core/IObserver.h"
#include "filters/DeviceIPFilter.h"
#include "views/CommandIds.h"
#include "views/DeviceListModel.h"
#include "views/DeviceMessageQueue.h"
#include "views/DeviceTreeModel.h"
#include "views/MemoryReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {
namespace {

using Events = std::vector<std::string>;

class FakeDiscovery final : public IFrameDiscovery {
public:
    explicit FakeDiscovery(Events& events) : events_(events) {}
    bool StartSearch(std::uint32_t kind) override
    {
        events_.push_back("StartSearch " + std::to_string(kind));
        return true;
    }
    void StopSearch() override { events_.push_back("StopSearch"); }
    void StartChecking() override { events_.push_back("StartChecking"); }

private:
    Events& events_;
};

// Tool-window state that the frame reads. Tests change the public fields between steps, and a
// default-built copy gives back a window that exists, has the filter switched off, has empty range
// texts and asks for IP devices only.
struct FakeToolWindows final : IFrameToolWindows {
    bool HasIPFilterWindow() const override { return hasWindow; }
    bool IsIPFilterEnabled() const override { return enabled; }
    std::string FromText() const override { return from; }
    std::string ToText() const override { return to; }
    int SearchKindIndex() const override { return searchKind; }

    bool hasWindow = true;
    bool enabled = false;
    std::string from;
    std::string to;
    int searchKind = kSearchKindIPDeviceOnly;
};

// Logs its tag on every notification and hands the change on to a view's queue.
class TaggedObserver final : public IObserver {
public:
    TaggedObserver(std::string tag, Events& events, DeviceMessageQueue* queue)
        : tag_(std::move(tag)), events_(events), queue_(queue)
    {
    }
    // Logging before pushing lets the event order show which observer the database notified first,
    // including the spec observer, which has no queue.
    void Update(int code, const DeviceList& devices) override
    {
        events_.push_back("notify " + tag_);
        // Only the grid and tree observers have a queue; the spec observer just logs.
        if (queue_ != nullptr)
            queue_->Push(code, devices);
    }

private:
    std::string tag_;
    Events& events_;
    DeviceMessageQueue* queue_;
};

// Builds a device whose MAC ends in its host name, with a zero added for one-letter names ("A"
// gives "02:A7:F1:00:00:0A"), so each test host has its own MAC. ONVIF devices get an empty model
// type and ONVIFSupport 1; all others get "TorModel" and 0.
DeviceCommonInfo Device(const std::string& host, const std::string& model, const std::string& ip, bool onvif = false)
{
    DeviceCommonInfo d;
    d.SetMAC("02:A7:F1:00:00:" + std::string(host.size() == 1 ? "0" : "") + host);
    d.ModelName = model;
    d.CustomerModelName = model;
    d.ModelType = onvif ? "" : "TorModel";
    d.HostName = host;
    d.Addresses[DeviceCommonInfo::IP] = ip;
    d.ActiveIPIndex = DeviceCommonInfo::IP;
    d.ONVIFSupport = onvif ? 1 : 0;
    return d;
}

class FrameControllerTest : public ::testing::Test {
protected:
    // The frame reads time only through processTimeMs and waits only through pause. This pause
    // logs its length and moves the fixture's clock forward, so a test sees the wait in the event
    // order, and later time checks see the moved clock without any real sleep.
    FrameControllerTest()
    {
        FrameControllerOptions options;
        options.processTimeMs = [this] { return now; };
        options.pause = [this](std::chrono::milliseconds duration) {
            events.push_back("pause " + std::to_string(duration.count()));
            now += duration.count();
        };
        options.showUpdateModelList = [this] { events.push_back("UpdateModelList"); };
        // The frame receives the three observers in grid, tree, spec order, and
        // ObserversAreAttachedOnceInGridTreeStoreOrder expects notifications in that same order.
        frame = std::make_unique<FrameController>(database, grid, tree,
                                                  FrameObservers{&gridObserver, &treeObserver, &specObserver},
                                                  discovery, tools, options);
    }

    // Four devices found by a first search; the views follow.
    void Fill()
    {
        // Grid and tree are attached straight to the database, so the views fill without the
        // frame's StartDiscovery. The spec observer is not attached here.
        database.Attach(&gridObserver);
        database.Attach(&treeObserver);
        for (const DeviceCommonInfo& device : {Device("A", "M-100", "10.0.0.1"), Device("B", "M-100", "10.0.0.2"),
                                               Device("C", "M-200", "10.0.1.3"), Device("D", "KO", "10.0.1.4", true)})
            database.AddDevice(device);
        // Pump hands the queued notifications to the views so that they hold all four devices.
        // Clearing the log then drops the notify lines the adds produced, so later expectations
        // start empty.
        Pump();
        events.clear();
    }

    // What the window layer does with the views' posted notifications.
    void Pump()
    {
        // Drains the grid's queue and then the tree's, passing each message's device list by
        // pointer to the view's handler. Until this runs, database changes stay queued and the
        // views do not show them.
        for (DeviceMessage& message : gridQueue.TakeAll())
            grid.OnDeviceMessage(message.code, &message.devices);
        for (DeviceMessage& message : treeQueue.TakeAll())
            tree.OnDeviceMessage(message.code, &message.devices);
    }

    // Creates a group node in the tree and drops the given devices into it. Callers pass copies
    // from Stored so the members match the database's records.
    const DeviceTreeNode* MakeGroup(const DeviceList& members)
    {
        const DeviceTreeNode* group = tree.AddGroup();
        tree.DropDevices(members, group);
        return group;
    }

    // Scans a full copy of the database for the host. If the host is absent, it returns a new
    // device with an empty model and IP, so callers always get a value.
    DeviceCommonInfo Stored(const std::string& host) const
    {
        DeviceList all;
        database.CopyAll(all);
        for (const DeviceCommonInfo& device : all)
            if (device.HostName == host)
                return device;
        return Device(host, "", "");
    }

    // Host names of the grid's rows, sorted.
    std::string GridHosts() const
    {
        std::vector<std::string> hosts;
        // Rows that yield no record are skipped. Sorting makes the text independent of the grid's
        // own order, so "BD" means that B and D are shown, however they are sorted.
        for (int row = 0; row < reportGrid.RowCount(); ++row)
            if (const ReportDeviceRecord* record = reportGrid.RecordOfRow(row))
                hosts.push_back(record->Device().HostName);
        std::sort(hosts.begin(), hosts.end());
        std::string text;
        for (const std::string& host : hosts)
            text += host;
        return text;
    }

    // "M-100[AB] M-200[C] onvif[D]": model nodes in name order, then the ONVIF node.
    std::string TreeText() const
    {
        std::ostringstream text;
        auto hosts = [&](const DeviceTreeNode* node) {
            std::string out;
            for (const DeviceCommonInfo& device : tree.EntriesOf(node))
                out += device.HostName;
            return out;
        };
        for (const std::string& name : tree.ModelNames())
            text << name << "[" << hosts(tree.ModelNode(name)) << "] ";
        // The ONVIF node is always added last, even when it is empty, which gives "onvif[]".
        text << "onvif[" << hosts(tree.OnvifNode()) << "]";
        return text.str();
    }

    // The kinds of the grid's filters in order, e.g. "0,3".
    std::string GridFilterKinds() const
    {
        std::string text;
        // Each entry is the kind number that the filter at that position reports. An empty string
        // means the grid has no filters.
        for (std::size_t i = 0; i < grid.Filters().size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(grid.Filters().at(i).kind());
        return text;
    }

    // Starting at 5000 ms puts the fixture's clock past the one-second refresh guard (see
    // RefreshIsAcceptedOnceASecondAndNeverInTheFirstSecond), so the first Refresh in a fixture
    // test is accepted.
    std::int64_t now = 5000;
    Events events;
    DeviceInfoDB database;
    MemoryReportGrid reportGrid;
    DeviceListModel grid{reportGrid, nullptr};
    DeviceTreeModel tree;
    DeviceMessageQueue gridQueue;
    DeviceMessageQueue treeQueue;
    // Grid and tree notifications wait in their queues until Pump; the spec observer only logs.
    TaggedObserver gridObserver{"grid", events, &gridQueue};
    TaggedObserver treeObserver{"tree", events, &treeQueue};
    TaggedObserver specObserver{"spec", events, nullptr};
    FakeDiscovery discovery{events};
    FakeToolWindows tools;
    // Built last, in the constructor body, after every member it refers to already exists.
    std::unique_ptr<FrameController> frame;
};

// Each search kind maps to the searches it starts. "All devices" runs both searches with a 2000 ms
// pause between them, and an unknown kind (-1) starts no search but still starts checking. The
// start and stop commands swap their enabled state.
TEST_F(FrameControllerTest, StartDiscoveryRunsTheSearchesTheSearchKindAsksFor)
{
    struct Case {
        int searchKind;
        Events expected;
    };
    const Case cases[] = {
        {kSearchKindAllDevice, {"StartSearch 1", "pause 2000", "StartSearch 268435456", "StartChecking"}},
        {kSearchKindIPDeviceOnly, {"StartSearch 1", "StartChecking"}},
        {kSearchKindOnvifOnly, {"StartSearch 268435456", "StartChecking"}},
        {-1, {"StartChecking"}},
    };
    for (const Case& c : cases) {
        events.clear();
        tools.searchKind = c.searchKind;
        EXPECT_TRUE(frame->IsCommandEnabled(cmd::kStartDiscovery));
        EXPECT_FALSE(frame->IsCommandEnabled(cmd::kStopDiscovery));
        EXPECT_TRUE(frame->OnCommand(cmd::kStartDiscovery));
        EXPECT_EQ(events, c.expected) << c.searchKind;
        EXPECT_TRUE(frame->DiscoveryRunning());
        EXPECT_FALSE(frame->IsCommandEnabled(cmd::kStartDiscovery));
        EXPECT_TRUE(frame->IsCommandEnabled(cmd::kStopDiscovery));

        // A second start changes nothing; a stop stops only the search.
        events.clear();
        // While discovery runs, a second start logs nothing.
        frame->OnCommand(cmd::kStartDiscovery);
        EXPECT_TRUE(events.empty());
        frame->OnCommand(cmd::kStopDiscovery);
        // The repeated stop adds no second "StopSearch", so a stop only acts while discovery is
        // running.
        frame->OnCommand(cmd::kStopDiscovery);
        EXPECT_EQ(events, Events{"StopSearch"});
        EXPECT_FALSE(frame->DiscoveryRunning());
    }
}

TEST_F(FrameControllerTest, ObserversAreAttachedOnceInGridTreeStoreOrder)
{
    // Start, stop and start again must still leave each observer attached once. A single AddDevice
    // then gives exactly three notifications, in grid, tree, spec order.
    frame->StartDiscovery();
    frame->StopDiscovery();
    frame->StartDiscovery();
    events.clear();
    database.AddDevice(Device("A", "M-100", "10.0.0.1"));
    EXPECT_EQ(events, (Events{"notify grid", "notify tree", "notify spec"}));

    // After detaching, database changes reach no observer.
    frame->DetachObservers();
    events.clear();
    database.AddDevice(Device("B", "M-100", "10.0.0.2"));
    EXPECT_TRUE(events.empty());
}

TEST_F(FrameControllerTest, RefreshIsAcceptedOnceASecondAndNeverInTheFirstSecond)
{
    struct Case {
        int searchKind;
        std::vector<std::int64_t> times;
        std::vector<bool> accepted;
    };
    const Case cases[] = {
        {kSearchKindIPDeviceOnly, {0}, {false}},
        {kSearchKindIPDeviceOnly, {999}, {false}},
        {kSearchKindIPDeviceOnly, {1000, 1999, 2000}, {true, false, true}},
        {kSearchKindIPDeviceOnly, {1500, 1600, 2499, 2500}, {true, false, false, true}},
        // The guard counts from the end of a refresh, after the searches' pause.
        {kSearchKindAllDevice, {1000, 3500, 4000}, {true, false, true}},
    };
    // Each case builds a new frame whose own clock starts at 0. In the case {1000, 1999, 2000},
    // 1000 is accepted, 1999 is only 999 ms after it and is refused, and 2000 is accepted. With
    // both searches, the refresh at 1000 pauses 2000 ms, so the guard counts from 3000: 3500 is
    // refused and 4000 is accepted.
    for (const Case& c : cases) {
        FrameControllerOptions options;
        std::int64_t clock = 0;
        options.processTimeMs = [&] { return clock; };
        options.pause = [&](std::chrono::milliseconds duration) { clock += duration.count(); };
        tools.searchKind = c.searchKind;
        // An empty FrameObservers means this frame notifies no views; only the guard's verdicts
        // are checked.
        FrameController fresh(database, grid, tree, {}, discovery, tools, options);
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            // The clock is set before each call, but a refresh's pause can still move it further.
            clock = c.times[i];
            EXPECT_EQ(fresh.Refresh(), c.accepted[i]) << "at " << c.times[i];
        }
    }
}

// With B and D in a group and only M-200 shown, a refresh stops the search and removes every
// device that is not in a group. The devices removed are A and C, so two remain. It then notifies
// all three observers, selects the all-devices node, sets the grid to the IP-range filter only,
// and starts the IP search again.
TEST_F(FrameControllerTest, RefreshKeepsOnlyGroupMembersAndSearchesAgain)
{
    Fill();
    MakeGroup({Stored("B"), Stored("D")});
    tree.Select(tree.ModelNode("M-200"));  // the grid shows one model
    EXPECT_EQ(GridHosts(), "C");
    frame->StartDiscovery();
    events.clear();

    EXPECT_TRUE(frame->OnCommand(cmd::kRefresh));
    EXPECT_EQ(tree.Selected(), tree.AllDevicesNode());
    EXPECT_EQ(GridFilterKinds(), "0");  // "All Devices": only the IP range
    EXPECT_EQ(events,
              (Events{"StopSearch", "notify grid", "notify tree", "notify spec", "StartSearch 1", "StartChecking"}));
    EXPECT_EQ(database.DeviceCount(), 2u);

    // The views change only after Pump. M-200 is gone from the tree, D stays under its KO model
    // and the ONVIF node, and the group still has both members.
    Pump();
    EXPECT_EQ(GridHosts(), "BD");
    EXPECT_EQ(TreeText(), "KO[D] M-100[B] onvif[D]");
    EXPECT_EQ(tree.EntriesOf(tree.Groups().at(0)).size(), 2u);
    // The IP-only search has no pause, so the clock did not move and the recorded refresh time
    // equals now.
    EXPECT_EQ(frame->LastRefreshMs(), now);
}

TEST_F(FrameControllerTest, RefreshKeepsTheGridsSortAndGrouping)
{
    Fill();
    EXPECT_FALSE(frame->IsCommandChecked(cmd::kModelNameGrouping));
    frame->OnCommand(cmd::kModelNameGrouping);
    EXPECT_TRUE(frame->IsCommandChecked(cmd::kModelNameGrouping));
    EXPECT_EQ(reportGrid.GroupOrder(), std::vector<int>{column::kModelName});
    // The sort column is set on the report grid directly rather than through the frame, to check
    // that Refresh keeps a sort it did not set.
    reportGrid.SetSortColumn(column::kModelName);

    // The devices found again land in the order the user chose, under the check
    // mark the menu shows.
    frame->Refresh();
    EXPECT_EQ(reportGrid.GroupOrder(), std::vector<int>{column::kModelName});
    EXPECT_EQ(reportGrid.SortColumn(), column::kModelName);
    EXPECT_TRUE(frame->ModelNameGrouping());

    // A second toggle clears both the frame's flag and the grid's grouping.
    frame->OnCommand(cmd::kModelNameGrouping);
    EXPECT_FALSE(frame->ModelNameGrouping());
    EXPECT_TRUE(reportGrid.GroupOrder().empty());
}

TEST_F(FrameControllerTest, OtherFrameCommands)
{
    // The command calls the showUpdateModelList option, which is the one log entry.
    EXPECT_TRUE(frame->OnCommand(cmd::kUpdateModelList));
    EXPECT_EQ(events, Events{"UpdateModelList"});
    EXPECT_TRUE(frame->OnCommand(cmd::kIPFilterTool));
    EXPECT_TRUE(frame->OnCommand(cmd::kSearchFilterTool));
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::kRefresh));
    // The frame does not handle Assign IP and returns false. The tool-window toggles log nothing,
    // so the log still holds one entry.
    EXPECT_FALSE(frame->OnCommand(cmd::kAssignIP));
    EXPECT_EQ(events.size(), 1u);
}

// One scenario of view messages: the steps in order, then what the views show.
struct MessageCase {
    const char* what;
    std::vector<std::string> steps;
    std::string grid;         // host names of the grid's rows, sorted
    std::string gridFilters;  // filter kinds in order (0 IP range, 3 model, 4 ONVIF, 5 group)
    std::string tree;         // empty: as after the first search
    bool groupView;
    bool ipFilter;  // an IP filter is in force
};

TEST_F(FrameControllerTest, ViewMessagesRefilterTheViews)
{
    // After Fill: the KO model holds D, M-100 holds A and B, M-200 holds C, and the ONVIF node
    // holds D. Only A and B lie in 10.0.0.x, so a low range leaves the tree with M-100 and an
    // empty ONVIF node.
    const std::string full = "KO[D] M-100[AB] M-200[C] onvif[D]";
    const std::string lowRange = "M-100[AB] onvif[]";
    // Points the cases expect: a model and a range combine, so M-200 with 10.0.0.x shows nothing.
    // A group view holds its members whatever range is set. Repeating the same range does not
    // rebuild, so E stays hidden, while a different range shows E. A range change with no tool
    // window changes nothing.
    const MessageCase cases[] = {
        {"nothing yet", {}, "ABCD", "", full, false, true},
        {"all devices", {"all"}, "ABCD", "0", full, false, true},
        {"a model", {"model M-100"}, "AB", "0,3", full, false, true},
        {"onvif", {"onvif"}, "D", "0,4", full, false, true},
        {"a group", {"group"}, "AC", "5", full, true, true},
        {"a group, then all", {"group", "all"}, "ABCD", "0", full, false, true},
        {"a range before any show message", {"range 10.0.0.0 10.0.0.255"}, "AB", "0", lowRange, false, true},
        {"a model, then a range", {"model M-200", "range 10.0.0.0 10.0.0.255"}, "", "3,0", lowRange, false, true},
        {"a range, then a model", {"range 10.0.0.0 10.0.0.255", "model M-100"}, "AB", "0,3", lowRange, false, true},
        {"a group, then a range", {"group", "range 10.0.0.0 10.0.0.255"}, "AC", "5", lowRange, true, true},
        {"a group, a range, then all", {"group", "range 10.0.0.0 10.0.0.255", "all"}, "AB", "0", lowRange, false, true},
        {"a range switched off", {"range 10.0.0.0 10.0.0.255", "off"}, "ABCD", "", full, false, false},
        {"switched off, then all", {"range 10.0.0.0 10.0.0.255", "off", "all"}, "ABCD", "", full, false, false},
        {"switched off, then a model", {"off", "model M-100"}, "AB", "3", full, false, false},
        {"a group, switched off", {"group", "off"}, "AC", "5", full, true, false},
        {"switched off, then on",
         {"off", "range 10.0.1.0 10.0.1.255"},
         "CD",
         "0",
         "KO[D] M-200[C] onvif[D]",
         false,
         true},
        {"the same range twice",
         {"range 10.0.0.0 10.0.0.255", "add E", "range 10.0.0.0 10.0.0.255"},
         "AB",
         "0",
         lowRange,
         false,
         true},
        {"another range",
         {"range 10.0.0.0 10.0.0.255", "add E", "range 10.0.0.0 10.0.0.254"},
         "ABE",
         "0",
         "M-100[ABE] onvif[]",
         false,
         true},
        {"no tool window yet", {"nowindow", "range 10.0.0.0 10.0.0.255"}, "ABCD", "", full, false, true},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each scenario starts from a fresh frame over the same four devices.
        frame.reset();
        tree.SelectAllDevices();
        while (!tree.Groups().empty())
            tree.DeleteGroup(tree.Groups().back());
        database.RetainDevices({});
        Pump();
        grid.ClearFilters();
        tree.ClearFilters();
        tools = FakeToolWindows{};
        // No observers and default options here, so only Fill's direct attachments keep the views
        // up to date.
        frame = std::make_unique<FrameController>(database, grid, tree, FrameObservers{}, discovery, tools);
        Fill();
        const DeviceTreeNode* group = MakeGroup({Stored("A"), Stored("C")});

        for (const std::string& step : c.steps) {
            std::istringstream words(step);
            std::string verb, first, second;
            // Missing words stay empty, so "all" leaves first and second blank.
            words >> verb >> first >> second;
            if (verb == "all") {
                EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_ALL_DEVICES, nullptr, nullptr), 0);
            } else if (verb == "model") {
                EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_MODEL_DEVICES, &first, nullptr), 0);
            } else if (verb == "onvif") {
                EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_ONVIF_DEVICES, nullptr, nullptr), 0);
            } else if (verb == "group") {
                // Selecting the group makes the tree send its entries to the frame, instead of the
                // test calling OnFrameMessage.
                tree.Select(group);  // the tree sends the group's entries
            } else if (verb == "range") {
                tools.enabled = true;
                tools.from = first;
                tools.to = second;
                EXPECT_EQ(frame->OnFrameMessage(WM_IP_FILTER_CHANGED, nullptr, nullptr), 0);
            } else if (verb == "off") {
                tools.enabled = false;
                // The switch-off goes through the handler directly rather than through a message;
                // both paths return 0.
                EXPECT_EQ(frame->OnIPFilterChanged(), 0);
            } else if (verb == "nowindow") {
                tools.hasWindow = false;
            } else if (verb == "add") {
                // Stored but not yet shown: only a rebuild from a snapshot shows it.
                database.AddDevice(Device(first, "M-100", "10.0.0.5"));
                // Dropping the queued notifications keeps E out of both views until the frame
                // rebuilds them from a database snapshot.
                gridQueue.TakeAll();
                treeQueue.TakeAll();
            }
        }
        EXPECT_EQ(GridHosts(), c.grid);
        EXPECT_EQ(GridFilterKinds(), c.gridFilters);
        EXPECT_EQ(TreeText(), c.tree);
        EXPECT_EQ(frame->GroupViewActive(), c.groupView);
        EXPECT_EQ(frame->IPFilter() != nullptr, c.ipFilter);
    }
}

// A model message without a name, a group message without either argument, and the code 3029 all
// return -1. The M-100 view and its "0,3" filters stay as they were.
TEST_F(FrameControllerTest, MessagesWithoutTheirArgumentsChangeNothing)
{
    Fill();
    frame->OnShowModelDevices("M-100");
    const std::string name = "G";
    const DeviceList members{Stored("A")};
    EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_MODEL_DEVICES, nullptr, nullptr), -1);
    EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_GROUP_DEVICES, nullptr, &members), -1);
    EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_GROUP_DEVICES, &name, nullptr), -1);
    EXPECT_EQ(frame->OnFrameMessage(3029, &name, &members), -1);
    EXPECT_EQ(GridHosts(), "AB");
    EXPECT_EQ(GridFilterKinds(), "0,3");
    EXPECT_FALSE(frame->GroupViewActive());

    // With both, the group is shown; its name plays no part.
    EXPECT_EQ(frame->OnFrameMessage(WM_SHOW_GROUP_DEVICES, &name, &members), 0);
    // Only A is a member, and the grid's filters are no longer checked here.
    EXPECT_EQ(GridHosts(), "A");
    EXPECT_TRUE(frame->GroupViewActive());
}

TEST_F(FrameControllerTest, TheIPFilterStartsOpenAndReachesTheTreeOnlyWithARangeChange)
{
    Fill();
    ASSERT_NE(frame->IPFilter(), nullptr);
    EXPECT_EQ(frame->IPFilter()->FromText(), "");
    EXPECT_EQ(frame->IPFilter()->ToText(), "");
    EXPECT_EQ(GridFilterKinds(), "");
    EXPECT_TRUE(tree.Filters().empty());
    frame->OnShowAllDevices();
    EXPECT_EQ(GridFilterKinds(), "0");
    EXPECT_TRUE(tree.Filters().empty());

    tools.enabled = true;
    tools.from = "10.0.0.0";
    tools.to = "10.0.0.1";
    frame->OnIPFilterChanged();
    ASSERT_EQ(tree.Filters().size(), 1u);
    ASSERT_EQ(grid.Filters().size(), 1u);
    // The grid's single filter is the IP filter, now carrying the new upper bound.
    EXPECT_EQ(static_cast<const DeviceIPFilter&>(grid.Filters().at(0)).ToText(), "10.0.0.1");
    EXPECT_EQ(GridHosts(), "A");
}

}  // namespace
}  // namespace orvane
