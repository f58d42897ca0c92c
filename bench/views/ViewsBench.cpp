// Filling the grid and the tree one database notification at a time, as discovery
// does. The per-device time at 1,000 and at 10,000 devices shows whether the
// models scale linearly.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "views/DeviceListModel.h"
#include "views/DeviceMessageQueue.h"
#include "views/DeviceTreeModel.h"
#include "views/MemoryReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {
namespace {

DeviceList MakeDevices(int count)
{
    DeviceList devices;
    devices.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DeviceCommonInfo d;
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:A7:F1:%02X:%02X:%02X", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
        d.SetMAC(mac);
        d.ModelName = "CM-" + std::to_string(i % 50);
        d.CustomerModelName = d.ModelName;
        d.ModelType = "TorModel";
        d.CameraType = (i % 3 == 0) ? "Dome" : "Box";
        d.HostName = "camera-" + std::to_string(i);
        d.Addresses[DeviceCommonInfo::IP] =
            "10." + std::to_string(i / 65536) + "." + std::to_string((i / 256) % 256) + "." + std::to_string(i % 256);
        d.ActiveIPIndex = 0;
        d.ONVIFSupport = (i % 10 == 0) ? 1 : 0;
        devices.push_back(d);
    }
    return devices;
}

void SetPerDevice(benchmark::State& state, int count)
{
    // kIsIterationInvariantRate multiplies count by the iterations and divides by the elapsed
    // time, giving devices per second, and kInvert flips that into seconds per device: 10,000
    // devices filled in 50 ms per iteration reads as 5 µs per device.
    state.counters["per_device"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// grid layout: 0 plain, 1 grouped by model name, 2 sorted by name
void BM_GridAddOneAtATime(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int layout = static_cast<int>(state.range(1));
    const DeviceList devices = MakeDevices(count);
    MorvexDeviceSpec store;
    store.AddDevices(devices);
    // Every seventh device (indexes 0, 7, 14, …) gets a configuration, so 1,429 of 10,000 rows
    // carry one and the rest have none, and the grid meets both cases.
    for (int i = 0; i < count; i += 7) {
        store.SetDeviceConfig(
            devices[static_cast<std::size_t>(i)].MAC,
            "total_ch=1\ntotal_strm=2\nch1_strm1_codec=H264\nch1_strm1_res=1920x1080\n"
            "ch1_strm2_codec=H264\nch1_strm2_res=640x360\nhttp_port=80\nrtsp_port=554\noptions=ONVIF\n");
    }
    // The devices and the store are built once, outside the timed loop; each iteration makes a
    // fresh grid and model, so only the adding is timed.
    for (auto _ : state) {
        MemoryReportGrid grid;
        // The grouping or sort column is set before the model exists, so every add lands in a grid
        // that is already grouped or sorted.
        if (layout == 1)
            grid.AddGroupColumn(column::kModelName);
        if (layout == 2)
            grid.SetSortColumn(column::kName);
        DeviceListModel model(grid, &store);
        grid.SetTopRowIndex(0);
        for (const DeviceCommonInfo& device : devices) {
            // A one-element list per call makes one notification per device, so any per-call cost
            // is paid count times.
            const DeviceList one{device};
            model.OnDevicesAdded(&one);
        }
        // Using the row count keeps the fill from being treated as unused work.
        benchmark::DoNotOptimize(grid.RowCount());
    }
    SetPerDevice(state, count);
}
BENCHMARK(BM_GridAddOneAtATime)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->ArgNames({"devices", "layout"})
    ->Unit(benchmark::kMillisecond);

// The checker's pass: every shown device updated once, one notification each.
void BM_GridUpdateOneAtATime(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DeviceList devices = MakeDevices(count);
    MemoryReportGrid grid;
    // The model is built without a configuration store, and ReloadDevices fills it once before
    // timing starts, so only the updates are timed.
    DeviceListModel model(grid, nullptr);
    model.ReloadDevices(devices);
    int round = 0;
    for (auto _ : state) {
        // Odd rounds set Connected and even rounds NeedLogin, so every pass gives each device a
        // status different from its current one instead of writing the same value again.
        const DeviceStatus status = (++round % 2) ? DeviceStatus::Connected : DeviceStatus::NeedLogin;
        for (DeviceCommonInfo& device : devices) {
            device.CheckStatus = status;
            const DeviceList one{device};
            model.OnDevicesUpdated(&one);
        }
    }
    SetPerDevice(state, count);
}
BENCHMARK(BM_GridUpdateOneAtATime)->Arg(1000)->Arg(10000)->ArgName("devices")->Unit(benchmark::kMillisecond);

void BM_TreeAddOneAtATime(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const DeviceList devices = MakeDevices(count);
    for (auto _ : state) {
        DeviceTreeModel tree;
        for (const DeviceCommonInfo& device : devices) {
            const DeviceList one{device};
            tree.OnDevicesAdded(&one);
        }
        benchmark::DoNotOptimize(tree.AllDevicesNode()->Text());
    }
    SetPerDevice(state, count);
}
BENCHMARK(BM_TreeAddOneAtATime)->Arg(1000)->Arg(10000)->ArgName("devices")->Unit(benchmark::kMillisecond);

void BM_TreeUpdateOneAtATime(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DeviceList devices = MakeDevices(count);
    DeviceTreeModel tree;
    // The tree is filled with the whole list in one call, outside the timed loop.
    tree.OnDevicesAdded(&devices);
    int round = 0;
    for (auto _ : state) {
        const DeviceStatus status = (++round % 2) ? DeviceStatus::Connected : DeviceStatus::NeedLogin;
        for (DeviceCommonInfo& device : devices) {
            device.CheckStatus = status;
            const DeviceList one{device};
            tree.OnDevicesUpdated(&one);
        }
    }
    SetPerDevice(state, count);
}
BENCHMARK(BM_TreeUpdateOneAtATime)->Arg(1000)->Arg(10000)->ArgName("devices")->Unit(benchmark::kMillisecond);

// From the database through the views' queues, drained the way the widget layer
// drains them (one batch per wake-up).
void BM_DatabaseToViews(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const DeviceList devices = MakeDevices(count);
    for (auto _ : state) {
        DeviceInfoDB db;
        DeviceMessageQueue gridQueue;
        DeviceMessageQueue treeQueue;
        // Passing nullptr gives the observer no wake-up callback to run; this loop drains the
        // queues itself.
        DeviceViewObserver gridObserver(gridQueue, nullptr);
        DeviceViewObserver treeObserver(treeQueue, nullptr);
        db.Attach(&gridObserver);
        db.Attach(&treeObserver);
        MemoryReportGrid grid;
        DeviceListModel list(grid, nullptr);
        DeviceTreeModel tree;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            db.AddDevice(devices[i]);
            // A drain follows every 64th device and the last one: for 1,000 devices, i = 63, 127,
            // …, 959 give 15 drains, and i = 999 gives the 16th.
            if (i % 64 == 63 || i + 1 == devices.size()) {
                for (const auto& message : gridQueue.TakeAll())
                    list.OnDeviceMessage(message.code, &message.devices);
                for (const auto& message : treeQueue.TakeAll())
                    tree.OnDeviceMessage(message.code, &message.devices);
            }
        }
        db.Detach(&gridObserver);
        db.Detach(&treeObserver);
        benchmark::DoNotOptimize(grid.RowCount());
    }
    SetPerDevice(state, count);
}
BENCHMARK(BM_DatabaseToViews)->Arg(1000)->Arg(10000)->ArgName("devices")->Unit(benchmark::kMillisecond);

// Returns the VmRSS line of /proc/self/status, in kB; where that file or line does not exist (off
// Linux), it returns 0, and both memory counters then read from zero.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // rfind with position 0 only matches at the start of the line, so it is a prefix test;
    // substr(6) drops "VmRSS:", and stol skips the spaces and stops at " kB".
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Memory of the core with state.range(0) devices: the database, the configuration
// store (a configuration list for every device), the grid and the tree, filled
// through the views' queues as discovery fills them. Reports the process's resident
// size (the benchmark program itself is a few MB) and the growth per device.
void BM_ResidentWithDevices(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The baseline is read before anything is built, so the device list made inside the block
        // also counts toward the growth.
        const long before = ResidentKilobytes();
        {
            DeviceInfoDB db;
            MorvexDeviceSpec store;
            DeviceMessageQueue gridQueue;
            DeviceMessageQueue treeQueue;
            DeviceViewObserver gridObserver(gridQueue, nullptr);
            DeviceViewObserver treeObserver(treeQueue, nullptr);
            db.Attach(&store);
            db.Attach(&gridObserver);
            db.Attach(&treeObserver);
            MemoryReportGrid grid;
            DeviceListModel list(grid, &store);
            DeviceTreeModel tree;
            const DeviceList devices = MakeDevices(count);
            for (std::size_t i = 0; i < devices.size(); ++i) {
                db.AddDevice(devices[i]);
                store.SetDeviceConfig(devices[i].MAC,
                                      "total_ch=1\ntotal_strm=2\nch1_strm1_codec=H264\nch1_strm1_res=1920x1080\n"
                                      "ch1_strm2_codec=H264\nch1_strm2_res=640x360\nhttp_port=80\nrtsp_port=554\n"
                                      "options=ONVIF\n");
                if (i % 64 == 63 || i + 1 == devices.size()) {
                    for (const auto& message : gridQueue.TakeAll())
                        list.OnDeviceMessage(message.code, &message.devices);
                    for (const auto& message : treeQueue.TakeAll())
                        tree.OnDeviceMessage(message.code, &message.devices);
                }
            }
            // Resident size is read while every object in the block is still alive, before the
            // closing brace destroys them.
            const long after = ResidentKilobytes();
            state.counters["rss_MB"] = static_cast<double>(after) / 1024.0;
            // 40,000 kB of growth over 10,000 devices reads as 4 kB per device.
            state.counters["growth_per_device_kB"] = static_cast<double>(after - before) / count;
            // The observers and the store were declared after db, so they are destroyed before it;
            // detaching them first keeps db from holding pointers to destroyed objects.
            db.Detach(&gridObserver);
            db.Detach(&treeObserver);
            db.Detach(&store);
            benchmark::DoNotOptimize(grid.RowCount());
        }
    }
}
BENCHMARK(BM_ResidentWithDevices)->Arg(10000)->ArgName("devices")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

// No QApplication is made in this program; these benchmarks use the models, the queues and
// MemoryReportGrid without any window.
BENCHMARK_MAIN();
