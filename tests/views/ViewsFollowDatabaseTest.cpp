// The grid and the tree must always show what the database holds. A random walk of
// database changes (adds, updates, address and model changes, removals) arrives at
// the views through their queues, drained a few devices at a time as the window does,
// while every refill path runs in between: tree-node selection (all devices, a model,
// ONVIF, a group), IP ranges applied and switched off, and Refresh. After each step the
// queues are drained and the grid rows and every tree label are compared with a plain
// walk of the database: no duplicate, no ghost, no stale row, counts equal.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/DeviceInfoDB.h"
#include "filters/DeviceIPFilter.h"
#include "views/DeviceListModel.h"
#include "views/DeviceMessageQueue.h"
#include "views/DeviceTreeModel.h"
#include "views/FrameController.h"
#include "views/MemoryReportGrid.h"

namespace orvane {
namespace {

class NoDiscovery final : public IFrameDiscovery {
public:
    bool StartSearch(std::uint32_t) override { return true; }
    void StopSearch() override {}
    void StartChecking() override {}
};

struct RangeWindow final : IFrameToolWindows {
    bool HasIPFilterWindow() const override { return true; }
    bool IsIPFilterEnabled() const override { return enabled; }
    std::string FromText() const override { return from; }
    std::string ToText() const override { return to; }
    int SearchKindIndex() const override { return kSearchKindAllDevice; }
    bool enabled = false;
    std::string from;
    std::string to;
};

// What a user sees of a record.
std::string Shown(const DeviceCommonInfo& d)
{
    std::ostringstream out;
    out << d.MAC << '|' << d.Address(0) << '|' << d.HostName << '|' << d.CustomerModelName << '|' << d.ModelName << '|'
        << d.ONVIFSupport << '|' << static_cast<int>(d.CheckStatus) << '|' << d.ActiveIPIndex;
    return out.str();
}

class ViewsFollowDatabase : public ::testing::Test {
protected:
    ViewsFollowDatabase() : gridObserver(gridQueue, {}), treeObserver(treeQueue, {})
    {
        FrameControllerOptions options;
        options.processTimeMs = [this] { return now; };
        options.pause = [](std::chrono::milliseconds) {};
        options.settleViews = [this] { Settle(); };
        frame = std::make_unique<FrameController>(
            database, gridModel, tree, FrameObservers{&gridObserver, &treeObserver}, discovery, window, options);
        frame->StartDiscovery();
    }
    ~ViewsFollowDatabase() override { frame->DetachObservers(); }

    // What the window does on each event-loop turn: a slice of each queue. A drain is
    // never entered again from inside one (a change that empties the selected model
    // node moves the selection, which refills the grid).
    void DrainSlice(std::size_t devices)
    {
        if (draining)
            return;
        draining = true;
        for (DeviceMessage& message : gridQueue.TakeUpTo(devices))
            gridModel.OnDeviceMessage(message.code, &message.devices);
        for (DeviceMessage& message : treeQueue.TakeUpTo(devices))
            tree.OnDeviceMessage(message.code, &message.devices);
        draining = false;
    }
    void Settle()
    {
        while (!draining && (!gridQueue.Empty() || !treeQueue.Empty()))
            DrainSlice(1000);
    }

    DeviceCommonInfo RandomDevice(int id)
    {
        DeviceCommonInfo d;
        // Most devices have a hardware address; a few are known by address only.
        if (id % 7 != 3)
            d.SetMAC("02:A7:F1:00:01:" + std::to_string(10 + id));
        d.Addresses[DeviceCommonInfo::IP] = RandomAddress(id + 1);
        d.ActiveIPIndex = DeviceCommonInfo::IP;
        RandomizeDetails(d);
        return d;
    }
    // Hosts 1 to 90 on one of three subnets; a device moved gets one of 100 to 159, so a
    // device known only by its address never shares it with another.
    std::string RandomAddress(int host)
    {
        const int subnet = static_cast<int>(random() % 3);
        return "10.0." + std::to_string(subnet) + "." + std::to_string(host);
    }
    void RandomizeDetails(DeviceCommonInfo& d)
    {
        static const char* const kModels[] = {"M-100", "M-200", "M-300", ""};
        const std::string model = kModels[random() % 4];
        d.ONVIFSupport = model.empty() || random() % 3 == 0 ? 1 : 0;
        d.CustomerModelName = model;
        d.ModelName = model.empty() ? std::string(kUnknownOnvifModelName) : model;
        d.ModelType = model.empty() ? "" : "VekModel";
        d.HostName = "cam-" + std::to_string(random() % 50);
        d.CheckStatus = static_cast<DeviceStatus>(static_cast<int>(random() % 4) - 1);
        d.ActiveIPIndex = static_cast<std::int32_t>(random() % 3);
    }

    DeviceList Stored() const
    {
        DeviceList all;
        database.CopyAll(all);
        return all;
    }

    // --- the steps ---
    void ChangeDatabase()
    {
        DeviceList all = Stored();
        const int what = static_cast<int>(random() % 10);
        if (what < 4 || all.empty()) {
            // A device found again after a refresh has the hardware address it had.
            database.AddDevice(RandomDevice(nextId++ % 90));
        } else if (what < 8) {
            DeviceCommonInfo d = all[random() % all.size()];
            if (random() % 2 == 0)
                RandomizeDetails(d);
            else if (!d.MAC.empty())
                d.Addresses[DeviceCommonInfo::IP] = RandomAddress(100 + static_cast<int>(random() % 60));
            else
                d.HostName = "moved-" + std::to_string(random() % 50);
            database.UpdateDevice(d);
        } else {
            // What a refresh does: devices in a group stay.
            DeviceList keep;
            for (const DeviceCommonInfo& d : all)
                if (random() % 4 != 0 || tree.IsInAnyGroup(d))
                    keep.push_back(d);
            database.RetainDevices(keep);
        }
    }

    void Refill()
    {
        switch (random() % 7) {
        case 0: tree.Select(tree.AllDevicesNode()); break;
        case 1: {
            const std::vector<std::string> names = tree.ModelNames();
            if (!names.empty())
                tree.Select(tree.ModelNode(names[random() % names.size()]));
            break;
        }
        case 2: tree.Select(tree.OnvifNode()); break;
        case 3: {
            if (tree.Groups().empty() || random() % 3 == 0) {
                const DeviceTreeNode* group = tree.AddGroup();
                DeviceList members;
                for (const DeviceCommonInfo& d : Stored())
                    if (random() % 4 == 0)
                        members.push_back(d);
                tree.DropDevices(members, group);
            }
            tree.Select(tree.Groups()[random() % tree.Groups().size()]);
            break;
        }
        case 4:
        case 5: {
            const DeviceTreeNode* before = tree.Selected();
            const std::string model =
                before != nullptr && before->Kind() == TreeNodeKind::ModelNode ? tree.BaseName(before) : std::string();
            window.enabled = random() % 4 != 0;
            const int low = static_cast<int>(random() % 3);
            const int high = low + static_cast<int>(random() % 2);
            window.from = "10.0." + std::to_string(low) + ".0";
            window.to = "10.0." + std::to_string(high) + ".255";
            frame->OnIPFilterChanged();
            // The model shown before is still shown, as long as it has devices in the range.
            if (!model.empty() && tree.ModelNode(model) != nullptr) {
                ASSERT_NE(tree.Selected(), nullptr);
                EXPECT_EQ(tree.BaseName(tree.Selected()), model)
                    << "after applying " << window.from << "-" << window.to;
            }
            break;
        }
        default:
            now += 2000;
            frame->Refresh();
            break;
        }
    }

    // --- the comparison ---
    bool ShownInGrid(const DeviceCommonInfo& d) const
    {
        const DeviceTreeNode* selected = tree.Selected();
        if (selected != nullptr && selected->Kind() == TreeNodeKind::Group) {
            for (const DeviceCommonInfo& member : tree.EntriesOf(selected))
                if (member.Matches(d, true))
                    return true;
            return false;
        }
        if (frame->IPFilter() != nullptr && !frame->IPFilter()->Accept(d))
            return false;
        if (selected == nullptr || selected->Kind() == TreeNodeKind::AllDevices)
            return true;
        if (selected->Kind() == TreeNodeKind::Onvif)
            return d.ONVIFSupport != 0;
        return d.CustomerModelName == tree.BaseName(selected);
    }

    void ExpectViewsEqualDatabase(int step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        const DeviceList stored = Stored();

        std::multiset<std::string> expectedRows, rows;
        for (const DeviceCommonInfo& d : stored)
            if (ShownInGrid(d))
                expectedRows.insert(Shown(d));
        for (const ReportDeviceRecord* record : grid.Records())
            rows.insert(Shown(record->Device()));
        EXPECT_EQ(rows, expectedRows);

        // The tree: entries under each model node and under "ONVIF", their labels, and
        // the counts in the labels.
        std::map<std::string, std::multiset<std::string>> expectedNodes, nodes;
        long allDevices = 0;
        for (const DeviceCommonInfo& d : stored) {
            if (!tree.Filters().PassesFilters(d))
                continue;
            if (!d.CustomerModelName.empty()) {
                expectedNodes[d.CustomerModelName].insert(Shown(d));
                ++allDevices;
            }
            if (d.ONVIFSupport != 0) {
                expectedNodes["ONVIF"].insert(Shown(d));
                if (!d.IsKnownFamily() && d.ModelName == kUnknownOnvifModelName)
                    ++allDevices;
            }
        }
        const auto collect = [&](const DeviceTreeNode* node, const std::string& name) {
            for (std::size_t i = 0; i < node->ChildCount(); ++i) {
                const DeviceTreeNode* entry = node->Child(i);
                nodes[name].insert(Shown(*entry->Record()));
                EXPECT_EQ(entry->Text(), entry->Record()->HostName);
            }
            const std::string label =
                node->ChildCount() > 0 ? name + " (" + std::to_string(node->ChildCount()) + ")" : name;
            EXPECT_EQ(node->Text(), label);
        };
        for (const std::string& name : tree.ModelNames()) {
            EXPECT_GT(tree.ModelNode(name)->ChildCount(), 0u) << name;
            collect(tree.ModelNode(name), name);
        }
        if (tree.OnvifNode()->ChildCount() > 0)
            collect(tree.OnvifNode(), "ONVIF");
        else
            EXPECT_EQ(tree.OnvifNode()->Text(), "ONVIF");
        EXPECT_EQ(nodes, expectedNodes);
        EXPECT_EQ(tree.AllDevicesNode()->Text(), "All Devices (" + std::to_string(allDevices) + ")");

        // Group entries show the devices as stored, for those still stored.
        for (const DeviceTreeNode* group : tree.Groups()) {
            for (const DeviceCommonInfo& member : tree.EntriesOf(group)) {
                for (const DeviceCommonInfo& d : stored) {
                    if (d.Matches(member, true)) {
                        EXPECT_EQ(Shown(member), Shown(d));
                    }
                }
            }
        }
    }

    bool draining = false;
    std::mt19937 random{19};
    std::int64_t now = 10000;
    int nextId = 0;
    DeviceInfoDB database;
    MemoryReportGrid grid;
    DeviceListModel gridModel{grid, nullptr};
    DeviceTreeModel tree;
    DeviceMessageQueue gridQueue;
    DeviceMessageQueue treeQueue;
    DeviceViewObserver gridObserver;
    DeviceViewObserver treeObserver;
    NoDiscovery discovery;
    RangeWindow window;
    std::unique_ptr<FrameController> frame;
};

TEST_F(ViewsFollowDatabase, AfterEveryRefillAndChange)
{
    for (int step = 0; step < 600; ++step) {
        // A burst of changes, part of which the window has drained when the refill comes.
        const int changes = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < changes; ++i) {
            ChangeDatabase();
            if (random() % 3 == 0)
                DrainSlice(1 + random() % 4);
        }
        Refill();
        Settle();
        ExpectViewsEqualDatabase(step);
        if (HasFailure())
            break;
    }
}

}  // namespace
}  // namespace orvane
