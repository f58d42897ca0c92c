#include "views/DeviceMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestDevices.h"
#include "core/DeviceInfoDB.h"
#include "views/DeviceListModel.h"
#include "views/DeviceTreeModel.h"
#include "views/MemoryReportGrid.h"

namespace orvane {
namespace {

TEST(DeviceMessageQueue, MergesRunsOfOneKindAndKeepsTheOrder)
{
    DeviceMessageQueue queue;
    int wakes = 0;
    DeviceViewObserver observer(queue, [&] { ++wakes; });
    observer.Update(2024, {test::Device("01")});
    observer.Update(2024, {test::Device("02")});
    observer.Update(2025, {test::Device("01")});
    observer.Update(2024, {test::Device("03")});
    observer.Update(2024, {});                    // empty: nothing
    observer.Update(2030, {test::Device("04")});  // not a device message
    EXPECT_EQ(wakes, 1);                          // one wake per batch

    queue.DrainBegins();
    const auto messages = queue.TakeAll();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].code, 2024);
    ASSERT_EQ(messages[0].devices.size(), 2u);
    EXPECT_EQ(messages[0].devices[1].MAC, "02");
    EXPECT_EQ(messages[1].code, 2025);
    EXPECT_EQ(messages[2].code, 2024);
    EXPECT_TRUE(queue.Empty());

    observer.Update(2026, {test::Device("01")});
    EXPECT_EQ(wakes, 2);  // the next change after a drain wakes again
}

// A second drain posted behind the first would run in the same turn of the event loop
// and take a second slice there: one is awaited at a time, and none is lost.
TEST(DeviceMessageQueue, AtMostOneDrainIsAwaitedAndNoneIsMissed)
{
    DeviceMessageQueue queue;
    EXPECT_TRUE(queue.Push(2024, {test::Device("01"), test::Device("02"), test::Device("03")}));
    EXPECT_FALSE(queue.Push(2024, {test::Device("04")})) << "a drain is awaited already";

    queue.DrainBegins();
    EXPECT_EQ(queue.TakeUpTo(2).front().devices.size(), 2u);
    EXPECT_TRUE(queue.Push(2024, {test::Device("05")})) << "arrived while the drain ran: it wakes";
    EXPECT_FALSE(queue.DrainAgain()) << "the wake posted the next drain";

    queue.DrainBegins();
    queue.TakeUpTo(1);
    EXPECT_TRUE(queue.DrainAgain()) << "devices left, none awaited";
    EXPECT_FALSE(queue.Push(2024, {test::Device("06")}));

    // A drain that returns before taking anything (the grid not made yet, or a drain
    // inside a drain) still counts as come: the next one is posted.
    queue.DrainBegins();
    queue.DrainBegins();
    EXPECT_TRUE(queue.DrainAgain());

    queue.DrainBegins();
    queue.TakeAll();
    EXPECT_FALSE(queue.DrainAgain()) << "nothing left";
    EXPECT_TRUE(queue.Push(2024, {test::Device("07")}));
}

TEST(DeviceMessageQueue, TakesSlicesInOrderSplittingALongMessage)
{
    DeviceMessageQueue queue;
    queue.Push(2024, {test::Device("01"), test::Device("02")});
    queue.Push(2025, {test::Device("01"), test::Device("02"), test::Device("03"), test::Device("04")});
    queue.Push(2024, {test::Device("05")});

    auto slice = queue.TakeUpTo(3);  // the first message whole, one device of the second
    ASSERT_EQ(slice.size(), 2u);
    EXPECT_EQ(slice[0].code, 2024);
    EXPECT_EQ(slice[0].devices.size(), 2u);
    EXPECT_EQ(slice[1].code, 2025);
    ASSERT_EQ(slice[1].devices.size(), 1u);
    EXPECT_EQ(slice[1].devices[0].MAC, "01");

    slice = queue.TakeUpTo(0);  // never nothing while something waits
    ASSERT_EQ(slice.size(), 1u);
    EXPECT_EQ(slice[0].devices[0].MAC, "02");

    slice = queue.TakeUpTo(100);
    ASSERT_EQ(slice.size(), 2u);
    ASSERT_EQ(slice[0].devices.size(), 2u);
    EXPECT_EQ(slice[0].devices[1].MAC, "04");
    EXPECT_EQ(slice[1].code, 2024);
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(queue.TakeUpTo(10).empty());
}

// The whole road from the database to both views, with notifications from
// several threads at once.
TEST(DeviceMessageQueue, CarriesDatabaseChangesToTheViews)
{
    DeviceInfoDB db;
    DeviceMessageQueue gridQueue;
    DeviceMessageQueue treeQueue;
    std::atomic<int> wakes{0};
    DeviceViewObserver gridObserver(gridQueue, [&] { ++wakes; });
    DeviceViewObserver treeObserver(treeQueue, [&] { ++wakes; });
    db.Attach(&gridObserver);
    db.Attach(&treeObserver);

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&db, t] {
            for (int i = 0; i < 250; ++i) {
                DeviceCommonInfo d =
                    test::Device(std::to_string(t) + ":" + std::to_string(i), "CM-" + std::to_string(t));
                db.AddDevice(d);
                d.CheckStatus = DeviceStatus::NeedLogin;
                db.UpdateDevice(d);
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    MemoryReportGrid grid;
    DeviceListModel list(grid, nullptr);
    DeviceTreeModel tree;
    for (const auto& message : gridQueue.TakeAll())
        ASSERT_EQ(list.OnDeviceMessage(message.code, &message.devices), 0);
    for (const auto& message : treeQueue.TakeAll())
        ASSERT_EQ(tree.OnDeviceMessage(message.code, &message.devices), 0);
    EXPECT_EQ(list.RecordCount(), 1000u);
    EXPECT_EQ(grid.RowCount(), 1000);
    for (int row = 0; row < grid.RowCount(); ++row) {
        ASSERT_EQ(grid.RecordOfRow(row)->Device().CheckStatus, DeviceStatus::NeedLogin);
    }
    EXPECT_EQ(tree.AllDevicesNode()->Text(), "All Devices (1000)");
    EXPECT_GE(wakes.load(), 2);

    db.RetainDevices({});
    for (const auto& message : gridQueue.TakeAll())
        list.OnDeviceMessage(message.code, &message.devices);
    for (const auto& message : treeQueue.TakeAll())
        tree.OnDeviceMessage(message.code, &message.devices);
    EXPECT_EQ(list.RecordCount(), 0u);
    EXPECT_EQ(tree.AllDevicesNode()->ChildCount(), 0u);
    db.Detach(&gridObserver);
    db.Detach(&treeObserver);
}

}  // namespace
}  // namespace orvane
