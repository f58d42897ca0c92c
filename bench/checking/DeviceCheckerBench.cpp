// Device checker costs.
//
//   build/bin/orvane_checking_bench
//
// CheckOrder: ordering a round's snapshot of 1,000 and 10,000 devices.
// FirstRound: one checker round over N simulated devices on loopback (web probes of
//   every family and ONVIF probes), from StartChecking until every device was checked;
//   the rate is devices checked per second with the pool's default worker count.
// StopWithSilentDevices: StopChecking while 50 of 200 devices hold workers with
//   requests they never answer (the bound is the longest single time-out, 10 s).
// SiteLoginTries/<kind>/<setting>: the cost of site logins sent by challenge-response
//   first. 20 devices of one login kind (0 web Basic, 1 web Digest, 2 TorModel query,
//   3 ONVIF either password form, 4 ONVIF PasswordText only, 5 ONVIF HTTP Digest) on
//   the third login of the list factory, "other", site password, each checked once
//   with Checker/ClearTextLogins never (0), maker (1) or all (2). Counters: requests
//   each device received (web and ONVIF, the whole check), devices connected, per
//   device; the time is one check.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "devsim/Simulator.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr int kHttpPort = 18080;

std::string Mac(int block, int host)
{
    char text[18];
    std::snprintf(text, sizeof text, "02:A7:F2:%02X:%02X:00", block & 0xFF, host & 0xFF);
    return text;
}

// Device n of a network on 127.78.<block>.x: the maker's five families in turn and an
// ONVIF camera every sixth; a `silent` one accepts connections and never answers.
devsim::DeviceSpec Device(int block, int n, bool silent)
{
    static const char* families[] = {"VekModel", "TorModel", "VekNModel", "LunModel", "VekModel2"};
    devsim::DeviceSpec device;
    device.mac = Mac(block, n);
    device.search = false;
    device.factory.ip = "127.78." + std::to_string(block) + "." + std::to_string(n);
    device.factory.httpPort = kHttpPort;
    device.firmware = "1.0";
    if (n % 6 == 5) {
        device.kind = devsim::DeviceKind::Onvif;
        device.onvif = true;
        device.model = "ACME-IPC100";
    } else {
        device.kind = devsim::DeviceKind::Maker;
        device.family = families[n % 5];
        device.model = "SIM-" + device.family;
    }
    if (silent) {
        devsim::Fault hang;
        hang.kind = devsim::FaultKind::Hang;
        device.faults = {hang};
    }
    return device;
}

DeviceCommonInfo RecordOf(const devsim::DeviceSpec& device)
{
    DeviceCommonInfo record;
    record.Addresses[DeviceCommonInfo::IP] = device.factory.ip;
    record.ActiveIPIndex = 0;
    if (device.kind == devsim::DeviceKind::Maker) {
        record.SetMAC(device.mac);
        record.ModelName = device.model;
        record.ModelType = device.family;
        record.HTTPPort = kHttpPort;
        record.HTTPSupport = 1;
    } else {
        record.ONVIFSupport = 1;
        record.HTTPSupport = 3;
        record.ONVIFServiceURI =
            "http://" + device.factory.ip + ":" + std::to_string(kHttpPort) + "/onvif/device_service";
    }
    return record;
}

struct Network {
    std::vector<devsim::DeviceSpec> devices;
    std::unique_ptr<devsim::Simulator> simulator;
};

std::unique_ptr<Network> StartNetwork(int block, int count, bool withSilent)
{
    auto network = std::make_unique<Network>();
    for (int n = 1; n <= count; ++n)
        network->devices.push_back(Device(block, n, withSilent && n % 4 == 0));
    devsim::SimulatorOptions options;
    network->simulator = std::make_unique<devsim::Simulator>(options);
    std::string error;
    if (!network->simulator->Start(network->devices, error))
        return nullptr;
    return network;
}

void BM_CheckOrder(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    DeviceList snapshot(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        snapshot[static_cast<std::size_t>(i)].SetMAC(Mac(i >> 8, i & 0xFF));
        snapshot[static_cast<std::size_t>(i)].CheckStatus = static_cast<DeviceStatus>(i % 4 - 1);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DeviceChecker::CheckOrder(snapshot));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CheckOrder)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FirstRound(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto network = StartNetwork(1, count, false);
    if (!network) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        DeviceInfoDB database;
        MorvexDeviceSpec store;
        database.Attach(&store);
        for (const auto& device : network->devices)
            database.AddDevice(RecordOf(device));
        DeviceCheckerOptions options;
        options.roundPause = 10min;
        DeviceChecker checker(&database, &store, options);
        const auto started = std::chrono::steady_clock::now();
        checker.StartChecking();
        while (checker.ChecksFinished() < static_cast<std::uint64_t>(count))
            std::this_thread::sleep_for(5ms);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        checker.StopChecking();
        database.Detach(&store);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FirstRound)->Arg(50)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StopWithSilentDevices(benchmark::State& state)
{
    const auto network = StartNetwork(2, 200, true);
    if (!network) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    for (auto _ : state) {
        DeviceInfoDB database;
        for (const auto& device : network->devices)
            database.AddDevice(RecordOf(device));
        DeviceChecker checker(&database, nullptr);
        checker.StartChecking();
        // Let silent devices take the workers.
        while (checker.ChecksFinished() < 20 || checker.RunningProbeCount() == 0)
            std::this_thread::sleep_for(5ms);
        const auto started = std::chrono::steady_clock::now();
        checker.StopChecking();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}
BENCHMARK(BM_StopWithSilentDevices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One device of the login kinds of SiteLoginTries, on 127.78.<block>.<n>.
devsim::DeviceSpec LoginDevice(int block, int n, int kind)
{
    devsim::DeviceSpec device = Device(block, n, false);
    device.factory.password = "S1te-pw";
    device.digestAlgorithms = {"MD5"};
    if (kind <= 2) {
        device.kind = devsim::DeviceKind::Maker;
        device.onvif = false;
        device.family = kind == 2 ? "TorModel" : "VekModel";
        device.model = "SIM-" + device.family;
        device.webAuth = kind == 1 ? devsim::WebAuth::Digest : devsim::WebAuth::Basic;
    } else {
        device.kind = devsim::DeviceKind::Onvif;
        device.onvif = true;
        device.family.clear();
        device.model = "ACME-IPC100";
        device.onvifAuth = kind == 3   ? devsim::OnvifAuth::WsSecurity
                           : kind == 4 ? devsim::OnvifAuth::WsSecurityText
                                       : devsim::OnvifAuth::HttpDigest;
    }
    return device;
}

void BM_SiteLoginTries(benchmark::State& state)
{
    constexpr int kDevices = 20;
    const int kind = static_cast<int>(state.range(0));
    const auto setting = static_cast<ClearTextLogins>(state.range(1));
    std::vector<devsim::DeviceSpec> devices;
    for (int n = 1; n <= kDevices; ++n)
        devices.push_back(LoginDevice(10 + kind, n, kind));
    devsim::Simulator simulator{devsim::SimulatorOptions{}};
    std::string error;
    if (!simulator.Start(devices, error)) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    CheckerLogins logins;
    logins.site = {{"admin", "qilto"}, {"admin", "other"}, {"admin", "S1te-pw"}};
    logins.startingLogin = {"admin", "qilto"};
    logins.clearText = setting;
    double requests = 0;
    double connected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DeviceInfoDB database;
        for (const auto& device : devices) {
            DeviceCommonInfo record = RecordOf(device);
            record.SetUserName("admin");
            record.SetPassword("qilto");
            database.AddDevice(record);
        }
        DeviceChecker checker(&database, nullptr);
        checker.SetLogins(logins);
        simulator.ResetCounters();
        DeviceList snapshot;
        database.CopyAll(snapshot);
        state.ResumeTiming();
        for (const DeviceCommonInfo& record : snapshot)
            checker.RunCheck(record);
        state.PauseTiming();
        const devsim::DeviceCounters totals = simulator.Stats().totals;
        requests += static_cast<double>(totals.web + totals.onvif);
        DeviceList checked;
        database.CopyAll(checked);
        for (const DeviceCommonInfo& record : checked)
            connected += record.CheckStatus == DeviceStatus::Connected ? 1 : 0;
        state.ResumeTiming();
    }
    const double checks = static_cast<double>(state.iterations()) * kDevices;
    state.counters["requests"] = requests / checks;
    state.counters["connected"] = connected / checks;
    state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SiteLoginTries)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace orvane

BENCHMARK_MAIN();
