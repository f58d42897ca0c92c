#include "FaultNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "devsim/Scenario.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"

namespace orvane::faults {

namespace {

std::string Hex(int value)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string ModelListPath()
{
    return std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
}

std::int64_t StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atoll(line.c_str() + field.size() + 1);
    return 0;
}

}  // namespace

std::string Loopback(int second, int third, int fourth)
{
    return "127." + std::to_string(second) + "." + std::to_string(third) + "." + std::to_string(fourth);
}

std::string MakerMac(int second, int third, int fourth)
{
    return "02:A7:F1:" + Hex(second) + ":" + Hex(third) + ":" + Hex(fourth);
}

std::string OtherMac(int second, int third, int fourth)
{
    return "0A:4B:10:" + Hex(second) + ":" + Hex(third) + ":" + Hex(fourth);
}

devsim::DeviceSpec MakerCamera(const std::string& mac, const std::string& ip)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Maker;
    spec.family = "VekModel";
    spec.model = "VKC-1300";
    spec.cameraType = "Dome";
    spec.manufacturer = "Morvex";
    spec.firmware = "3.4.19";
    spec.factory.ip = ip;
    spec.factory.hostName = "cam";
    spec.search = true;
    spec.wsd = false;
    spec.onvif = false;
    return spec;
}

devsim::DeviceSpec OnvifCamera(const std::string& mac, const std::string& ip)
{
    devsim::DeviceSpec spec;
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Onvif;
    spec.model = "KO-IPC210";
    spec.manufacturer = "Kestrel Optics";
    spec.firmware = "V1.2.3";
    spec.factory.ip = ip;
    spec.factory.hostName = "ipc";
    spec.search = false;
    spec.wsd = true;
    spec.onvif = true;
    return spec;
}

devsim::Fault FaultOf(devsim::FaultKind kind, unsigned services)
{
    devsim::Fault fault;
    fault.kind = kind;
    fault.services = services;
    return fault;
}

std::unique_ptr<devsim::Simulator> StartSimulator(std::vector<devsim::DeviceSpec>& devices, std::string& error)
{
    devsim::ShiftLowPorts(devices, 20000);
    devsim::SimulatorOptions options;
    options.replyDelayMs = 0;
    options.searchDelayMs = 0;
    auto simulator = std::make_unique<devsim::Simulator>(options);
    if (!simulator->Start(devices, error))
        return nullptr;
    return simulator;
}

SearchReach ReachFor(const std::vector<devsim::DeviceSpec>& devices)
{
    SearchReach reach;
    for (const devsim::DeviceSpec& spec : devices)
        for (const std::string* address : {&spec.factory.ip, &spec.factory.zeroConfIp, &spec.factory.wirelessIp})
            if (!address->empty())
                reach.targets += (reach.targets.empty() ? "" : ",") + *address;
    return reach;
}

Application::Application(const SearchReach& reach, std::chrono::milliseconds roundPause)
{
    DeviceFinderOptions finderOptions;
    finderOptions.modelListPath = ModelListPath();
    finderOptions.reach = reach;
    finder = std::make_unique<DeviceFinder>(&database, finderOptions);
    DeviceCheckerOptions checkerOptions;
    checkerOptions.modelListPath = ModelListPath();
    checkerOptions.roundPause = roundPause;
    checker = std::make_unique<DeviceChecker>(&database, &store, checkerOptions);
}

Application::~Application()
{
    if (!exited)
        Exit();
}

void Application::StartDiscovery(std::chrono::milliseconds pause)
{
    database.Attach(&store);
    finder->StartSearch(kSearchProtocolMaker);
    std::this_thread::sleep_for(pause);
    finder->StartSearch(kSearchProtocolOnvif);
    checker->StartChecking();
}

void Application::Refresh()
{
    finder->StopSearch();
    database.RetainDevices({});
    StartDiscovery(std::chrono::milliseconds(0));
}

std::chrono::milliseconds Application::Exit()
{
    const auto start = std::chrono::steady_clock::now();
    finder->StopSearch();
    checker->StopChecking();
    database.Detach(&store);
    exited = true;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

std::optional<DeviceCommonInfo> Application::Find(const std::string& mac) const
{
    DeviceList all;
    database.CopyAll(all);
    for (const DeviceCommonInfo& record : all)
        if (record.MAC == mac)
            return record;
    return std::nullopt;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

std::int64_t ResidentKiB()
{
    return StatusKiB("VmRSS");
}

std::int64_t PeakResidentKiB()
{
    return StatusKiB("VmHWM");
}

std::string LongText(std::size_t length, char first)
{
    std::string text(length, first);
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(first + i % 26);
    return text;
}

}  // namespace orvane::faults
