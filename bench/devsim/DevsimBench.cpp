// Scale of the device simulator: how fast 5,000 devices start, what each costs in memory,
// how idle the process sits, and how fast one device answers.
#include "devsim/NetworkGenerator.h"
#include "devsim/SearchProtocol.h"
#include "devsim/Simulator.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <malloc.h>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace orvane::devsim;

// Scans /proc/self/status for the VmRSS line, which the kernel reports in kB after the
// six-character prefix; stol skips the spaces and stops at " kB". Returns 0 when no such line is
// read, so a difference taken from it then reads as no growth.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Heap bytes in use: unlike the resident size, not hidden by memory an earlier run freed.
std::size_t HeapBytes()
{
    // uordblks is the total that malloc has handed out and not yet had back.
    return mallinfo2().uordblks;
}

// User plus system time of the whole process, every thread included, so the simulator's own
// threads are counted. The microsecond parts are added before dividing, so a sum over one second
// still comes out right.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The fixed seed gives every run the same device mix, and with faults off no generated device
// hangs or misbehaves during a measurement. Each benchmark passes its own base, so their networks
// never share addresses.
std::vector<DeviceSpec> Network(int count, std::uint32_t base)
{
    GeneratorOptions options;
    options.count = count;
    options.seed = 11;
    options.base = base;
    options.faults = false;
    auto devices = GenerateNetwork(options);
    // Ports of our own above 1024, so the benchmark needs no privileges.
    for (DeviceSpec& spec : devices) {
        spec.factory.httpPort = 18080;
        spec.factory.httpsPort = 18443;
    }
    return devices;
}

// Starts 5,000 devices, then watches the idle process for two seconds.
void StartNetwork(benchmark::State& state, BindMode bind, std::uint32_t base)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<DeviceSpec> devices = Network(count, base);
    for (auto _ : state) {
        // Both memory readings are taken before the Simulator is built, so the growth covers
        // everything its constructor and Start allocate.
        const long before = ResidentKilobytes();
        const std::size_t heapBefore = HeapBytes();
        SimulatorOptions options;
        options.bind = bind;
        if (bind == BindMode::Wildcard) {
            options.searchPort = 29761;
            options.wsdPort = 23703;
        }
        Simulator simulator(options);
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        // On failure, returning leaves the loop; with Iterations(1) that is the only run.
        if (!simulator.Start(devices, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double startSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const long after = ResidentKilobytes();
        const std::size_t heapAfter = HeapBytes();
        const double cpuBefore = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // CPU seconds per wall second over the two-second sleep. For example, 0.04 s of CPU in 2 s
        // gives 0.02, shown as 2 %.
        const double idleCpu = (CpuSeconds() - cpuBefore) / 2.0;
        state.counters["start_ms"] = startSeconds * 1000;
        // Example: a growth of 50,000 kB over 5,000 devices gives 10 kB per device.
        state.counters["rss_per_device_kB"] = static_cast<double>(after - before) / count;
        state.counters["heap_per_device_kB"] = static_cast<double>(heapAfter - heapBefore) / 1024.0 / count;
        state.counters["idle_cpu_percent"] = idleCpu * 100;
        state.counters["sockets"] = static_cast<double>(simulator.Stats().sockets);
        // Stopping thousands of devices stays out of the timed part.
        state.PauseTiming();
        simulator.Stop();
        state.ResumeTiming();
    }
}

void BM_StartPerAddress(benchmark::State& state)
{
    StartNetwork(state, BindMode::PerAddress, 0x7FD20000);
}
void BM_StartWildcard(benchmark::State& state)
{
    StartNetwork(state, BindMode::Wildcard, 0x7FD30000);
}
// One iteration only: each run binds a socket set for 5,000 devices and then sleeps for two
// seconds.
BENCHMARK(BM_StartPerAddress)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartWildcard)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One search request and its reply, on a network of 5,000 devices.
void BM_SearchRoundTrip(benchmark::State& state)
{
    const std::vector<DeviceSpec> devices = Network(5000, 0x7FD40000);
    SimulatorOptions options;
    // With no search delay, the round trip is the simulator's handling alone.
    options.searchDelayMs = 0;
    Simulator simulator(options);
    std::string error;
    if (!simulator.Start(devices, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The socket is never bound; the first sendto gives it an ephemeral port, and the replies come
    // back to that port.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(kSearchPort);
    const std::string request = "<request version=\"1\" seq=\"1\" cmd=\"search\"/>";
    char buffer[4096];
    std::size_t next = 0;
    for (auto _ : state) {
        // Maker devices only: the generated mix also holds other makers' cameras.
        while (!devices[next % devices.size()].search)
            ++next;
        // The post-increment sends each iteration to the next device, so the requests spread over
        // the whole network.
        inet_pton(AF_INET, devices[next++ % devices.size()].factory.ip.c_str(), &target.sin_addr);
        sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
        pollfd waiting{fd, POLLIN, 0};
        // Waits up to one second. A time-out or a failed read ends the benchmark with an error;
        // any datagram that arrives counts as the reply.
        if (poll(&waiting, 1, 1000) <= 0 || recv(fd, buffer, sizeof buffer, 0) <= 0) {
            state.SkipWithError("no reply");
            break;
        }
    }
    close(fd);
}
BENCHMARK(BM_SearchRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
