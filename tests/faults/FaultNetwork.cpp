/*
 * Builds the pieces the fault tests share: a Fault value, an Application that owns a database, a
 * store, a finder and a checker, and memory readings from /proc/self/status. The constructor gives
 * the finder the database, and the checker both the database and the store. StartDiscovery
 * attaches the store, starts the maker search, waits, starts the ONVIF search, then starts
 * checking. Refresh and Exit stop the finder first, and the destructor calls Exit unless it
 * already ran.
 */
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

// Looks for the line starting with "field:" and reads the number after the colon with atoll, which
// stops at " kB". It returns 0 if the file or field is missing.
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

devsim::Fault FaultOf(devsim::FaultKind kind, unsigned services)
{
    devsim::Fault fault;
    fault.kind = kind;
    fault.services = services;
    return fault;
}

Application::Application(const SearchReach& reach, std::chrono::milliseconds roundPause)
{
    DeviceFinderOptions finderOptions;
    finderOptions.modelListPath = test::ModelListPath();
    finderOptions.reach = reach;
    finder = std::make_unique<DeviceFinder>(&database, finderOptions);
    DeviceCheckerOptions checkerOptions;
    checkerOptions.modelListPath = test::ModelListPath();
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
    // Retaining an empty list drops every device, and the search then restarts with no pause
    // between protocols.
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
    // Only the stop calls are timed, so tests can bound how long shutdown waits on hung probes.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

std::optional<DeviceCommonInfo> Application::Find(const std::string& mac) const
{
    DeviceList all;
    // The whole list is copied, and MACs are compared exactly, so letter case matters.
    database.CopyAll(all);
    for (const DeviceCommonInfo& record : all)
        if (record.MAC == mac)
            return record;
    return std::nullopt;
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
    // Each character steps through 26 codes from `first`: with 'a', index 27 gives 'b'.
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(first + i % 26);
    return text;
}

}  // namespace orvane::faults
