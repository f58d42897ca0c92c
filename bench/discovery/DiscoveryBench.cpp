// Discovery speed: the parsers, the finder's queue-to-database path, and a whole search
// of simulated devices on loopback addresses (127.69.x.x, always through a target list).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/DeviceInfoDB.h"
#include "core/ModelCatalog.h"
#include "devsim/NetworkGenerator.h"
#include "devsim/Scenario.h"
#include "devsim/SearchProtocol.h"
#include "devsim/Simulator.h"
#include "devsim/WsDiscovery.h"
#include "discovery/DeviceFinder.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/IDiscoveryContext.h"
#include "discovery/WsDiscoveryReply.h"
#include "search/DiscoveryTargets.h"

namespace {

using namespace orvane;

// A discovery context with nothing around it: it always reports a search in progress, keeps its
// own catalog, and stores merged records straight into its own database.
class BenchContext : public IDiscoveryContext {
public:
    bool Searching() const override { return true; }
    const ModelCatalog& Catalog() const override { return catalog; }
    // The merge gets a pointer to the stored copy when the lookup finds a device, and null for a
    // new one. An empty result stores nothing and returns false; otherwise the record is updated
    // or added. The last argument is ignored.
    bool MergeAndStore(const DeviceCommonInfo& lookup, const Merge& merge, std::int32_t) override
    {
        DeviceCommonInfo stored;
        const bool known = database.FindDevice(lookup, stored);
        const auto record = merge(known ? &stored : nullptr);
        return record && (known ? database.UpdateDevice(*record) : database.AddDevice(*record));
    }
    // A default answer, so the parsers never learn a hardware address by asking.
    HardwareAddressAnswer AskHardwareAddress(const DeviceCommonInfo&, bool) override { return {}; }

    DeviceInfoDB database;
    ModelCatalog catalog;
};

// Puts the low 24 bits of the index into the last three bytes, e.g. index 258 gives
// 02:A7:F1:00:01:02.
std::string MacOf(int index)
{
    char text[32];
    std::snprintf(text, sizeof text, "02:A7:F1:%02X:%02X:%02X", (index >> 16) & 0xFF, (index >> 8) & 0xFF,
                  index & 0xFF);
    return text;
}

std::string InfoReply(int index)
{
    devsim::InfoRecord info;
    // The address takes the same three bytes as the MAC, so every index below 2^24 gets its own
    // address and its own MAC.
    info.ip = "10." + std::to_string((index >> 16) & 0xFF) + "." + std::to_string((index >> 8) & 0xFF) + "." +
              std::to_string(index & 0xFF);
    info.name = "cam-" + std::to_string(index);
    info.mac = MacOf(index);
    info.model = "TRN-B2120";
    info.fw = "3.4.19";
    info.httpPort = 80;
    info.ssl = 2;
    return devsim::BuildSearchReply("1", info);
}

std::string ProbeMatches(int index)
{
    devsim::ProbeMatchInfo info;
    // The MAC without its colons goes into the endpoint address. The service URL uses only the low
    // byte, so indexes 256 apart share a URL but not an endpoint.
    std::string tail = MacOf(index);
    std::erase(tail, ':');
    info.endpointAddress = devsim::EndpointWithHardwareAddress(tail);
    info.xaddrs = {"http://10.0.0." + std::to_string(index & 0xFF) + "/onvif/device_service"};
    return devsim::BuildProbeMatches(info);
}

// Parsing information records into a database of state.range(0) devices, all new.
void BM_ParseDeviceInfoReply(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(InfoReply(i));
    for (auto _ : state) {
        // A fresh context for each iteration, so every reply is a new device. Loading the model
        // list is inside the timed loop.
        BenchContext context;
        context.catalog.LoadFile(std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml");
        for (const std::string& reply : replies)
            ParseDeviceInfoReply(context, reply, 0);
        benchmark::DoNotOptimize(context.database.DeviceCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParseDeviceInfoReply)->Arg(1000)->Unit(benchmark::kMillisecond);

// WS-Discovery answers of the maker's devices (no ONVIF look-up), known and new.
void BM_ParseWsDiscoveryReply(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(ProbeMatches(i));
    for (auto _ : state) {
        BenchContext context;
        for (const std::string& reply : replies)
            ParseWsDiscoveryReply(context, reply, 0);
        benchmark::DoNotOptimize(context.database.DeviceCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ParseWsDiscoveryReply)->Arg(1000)->Unit(benchmark::kMillisecond);

// A search library whose start succeeds but never calls back, so only the replies the benchmark
// feeds in by hand reach the finder.
SearchLibraryApi QuietLibrary()
{
    SearchLibraryApi api;
    api.initialize = [] { return SearchHandle{1}; };
    api.destroy = [](SearchHandle) { return 0; };
    api.start = [](SearchHandle, std::uint32_t, SearchReplyCallback, int, void*) { return 0; };
    api.stop = [](SearchHandle) { return 0; };
    return api;
}

// From the library's callback to the database: queue, worker, pool, parse, store.
void BM_FinderReplyToDatabase(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(InfoReply(i));
    for (auto _ : state) {
        DeviceInfoDB database;
        DeviceFinderOptions options;
        options.library = QuietLibrary();
        options.modelListPath = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
        DeviceFinder finder(&database, options);
        finder.StartSearch(kSearchProtocolMaker);
        for (const std::string& reply : replies)
            DeviceFinder::OnSearchReply(kSearchProtocolMaker, reply.c_str(), 0, &finder);
        // Waits up to 60 s for the queue and pool to drain. A short count afterwards means replies
        // were lost or merged into one record.
        finder.WaitUntilIdle(std::chrono::seconds(60));
        finder.StopSearch();
        if (database.DeviceCount() != static_cast<std::size_t>(count))
            state.SkipWithError("not every reply was stored");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FinderReplyToDatabase)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole search of state.range(0) simulated devices of the maker's by unicast to a
// target list: time until every device is in the database.
void BM_SearchSimulatedDevices(benchmark::State& state)
{
    devsim::GeneratorOptions generator;
    generator.count = static_cast<int>(state.range(0));
    generator.base = 0x7F450000;  // 127.69.0.0
    generator.faults = false;
    std::vector<devsim::DeviceSpec> devices;
    for (devsim::DeviceSpec& spec : devsim::GenerateNetwork(generator))
        if (spec.search) {
            spec.wsd = false;
            devices.push_back(std::move(spec));
        }
    devsim::ShiftLowPorts(devices, 20000);
    devsim::SimulatorOptions simulatorOptions;
    simulatorOptions.searchDelayMs = 0;
    devsim::Simulator simulator(simulatorOptions);
    std::string error;
    if (!simulator.Start(devices, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DeviceFinderOptions options;
    options.reach.targets = "127.69.0.0/20";
    for (auto _ : state) {
        DeviceInfoDB database;
        DeviceFinder finder(&database, options);
        const auto start = std::chrono::steady_clock::now();
        finder.StartSearch(kSearchProtocolMaker);
        // Polls every millisecond. A search that times out still records its 30 s before the skip.
        while (database.DeviceCount() < devices.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        finder.StopSearch();
        if (database.DeviceCount() != devices.size())
            state.SkipWithError("not every device was found");
    }
    // Reports how many devices were actually searched after the filtering.
    state.counters["devices"] = static_cast<double>(devices.size());
}
BENCHMARK(BM_SearchSimulatedDevices)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
