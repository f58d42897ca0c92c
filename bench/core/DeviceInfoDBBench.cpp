// Device database costs at 1,000 and 10,000 stored devices.
//
//   build/bin/orvane_core_bench --benchmark_filter=DeviceInfoDB
//
// Devices found by the maker's protocol carry a hardware address and are looked up
// through the address index; "NoMac" variants look up by IP address only (devices
// heard through WS-Discovery before their first check), which walks the list.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "core/DeviceInfoDB.h"

namespace orvane {
namespace {

DeviceCommonInfo MakeDevice(int n, bool withMac = true)
{
    DeviceCommonInfo r;
    if (withMac) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "02:A7:F1:%02X:%02X:%02X", (n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
        r.SetMAC(mac);
    }
    r.Addresses[DeviceCommonInfo::IP] = "127." + std::to_string((n >> 16) & 0xFF) + "." +
                                        std::to_string((n >> 8) & 0xFF) + "." + std::to_string(n & 0xFF);
    r.ModelName = "TRN-B2120";
    r.ModelType = "TorModel";
    r.CameraType = "Box";
    r.HostName = "camera-" + std::to_string(n);
    r.FirmwareVersion = "2.3.1.6";
    r.HTTPPort = 80;
    r.HTTPSupport = 1;
    r.ActiveIPIndex = 0;
    return r;
}

void Fill(DeviceInfoDB& db, int count, bool withMac = true)
{
    for (int i = 0; i < count; ++i)
        db.AddDevice(MakeDevice(i, withMac));
}

// Filling an empty database with N devices; the rate is per AddDevice.
void BM_AddDevice_Fill(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DeviceList devices;
    for (int i = 0; i < count; ++i)
        devices.push_back(MakeDevice(i));
    for (auto _ : state) {
        DeviceInfoDB db;
        for (const auto& d : devices)
            benchmark::DoNotOptimize(db.AddDevice(d));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddDevice_Fill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A repeated reply for a stored device: the finder's most common AddDevice.
void BM_AddDevice_Refused(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DeviceInfoDB db;
    Fill(db, count);
    std::mt19937 random(1);
    for (auto _ : state) {
        DeviceCommonInfo again = MakeDevice(static_cast<int>(random() % static_cast<unsigned>(count)));
        benchmark::DoNotOptimize(db.AddDevice(again));
    }
}
BENCHMARK(BM_AddDevice_Refused)->Arg(1000)->Arg(10000);

void BM_FindDevice(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool withMac = state.range(1) != 0;
    DeviceInfoDB db;
    Fill(db, count, withMac);
    DeviceList probes;
    for (int i = 0; i < 256; ++i)
        probes.push_back(MakeDevice((i * 7919) % count, withMac));
    DeviceCommonInfo found;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.FindDevice(probes[next++ % probes.size()], found));
    }
}
BENCHMARK(BM_FindDevice)->ArgsProduct({{1000, 10000}, {1, 0}})->ArgNames({"devices", "mac"});

// The checker's write-back: content alternates so every call replaces a record.
void BM_UpdateDevice(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool withMac = state.range(1) != 0;
    DeviceInfoDB db;
    Fill(db, count, withMac);
    DeviceList updates;
    for (int i = 0; i < 256; ++i) {
        DeviceCommonInfo r = MakeDevice((i * 7919) % count, withMac);
        r.CheckStatus = DeviceStatus::Connected;
        updates.push_back(r);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        DeviceCommonInfo& r = updates[next++ % updates.size()];
        r.CheckStatus = r.CheckStatus == DeviceStatus::Connected ? DeviceStatus::NeedLogin : DeviceStatus::Connected;
        benchmark::DoNotOptimize(db.UpdateDevice(r));
    }
}
BENCHMARK(BM_UpdateDevice)->ArgsProduct({{1000, 10000}, {1, 0}})->ArgNames({"devices", "mac"});

void BM_CopyAll(benchmark::State& state)
{
    DeviceInfoDB db;
    Fill(db, static_cast<int>(state.range(0)));
    DeviceList all;
    for (auto _ : state) {
        db.CopyAll(all);
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(BM_CopyAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane
