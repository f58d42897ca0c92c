/*
 * Runs the plan subcommand. It reads and checks the plan file and the optional logins file, then
 * searches with the maker's protocol and WS-Discovery for the given seconds. It hands the found
 * devices to ApplyAddressPlan with four actions that send, mark and verify each change. No
 * settings file is read, so the finder starts from default DeviceFinderOptions, and the targets
 * come from --targets or else the environment. Every input problem returns kScanUsage before any
 * search starts; a search that cannot start, or a plan line whose outcome is not "ok", returns
 * kScanFailed.
 */
#include "PlanCommand.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "AddressPlan.h"
#include "LoginsFile.h"
#include "ScanCommand.h"
#include "commands/DeviceCtrler.h"
#include "core/DeviceInfoDB.h"
#include "discovery/AddressAnswers.h"
#include "discovery/DeviceFinder.h"
#include "search/DiscoveryTargets.h"
#include "platform/NetworkAdapters.h"
#include "search/Nexara.h"

namespace orvane::scan {
namespace {

using namespace std::chrono_literals;

constexpr auto kSecondProtocolDelay = 2000ms;
constexpr auto kFinishParsing = 15s;
// 4 << 20 is 4194304 bytes, the 4 MiB that the size message names.
constexpr std::size_t kMaxPlanBytes = std::size_t{4} << 20;

}  // namespace

void PlanCommand::AddTo(CLI::App& app)
{
    command_ = app.add_subcommand(
        "plan", "apply an address plan (CSV: mac,ip,netmask,gateway; ip may be \"dhcp\") to the devices found");
    command_->add_option("file", options_.path, "the plan")->required();
    command_->add_option("--targets", options_.targets,
                         "search only these IPv4 addresses and CIDR ranges, by unicast (as orvane-scan --targets)");
    command_->add_option("--seconds", options_.seconds, "how long to search before applying the plan")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    command_->add_option("--model-list", options_.modelList, "model list file (default: ModelList.xml here)");
    command_->add_option("--logins", options_.loginsFile,
                         "site logins to identify devices with (as orvane-scan --logins; the file must be "
                         "readable by its owner only)");
}

bool PlanCommand::Chosen() const
{
    return command_ && command_->parsed();
}

int PlanCommand::Run(std::ostream& out, std::ostream& err)
{
    std::ifstream file(options_.path, std::ios::binary);
    if (!file) {
        err << "orvane-scan: cannot read " << options_.path << "\n";
        return kScanUsage;
    }
    // One byte more than the limit is requested, so a file of exactly 4194304 bytes passes, while
    // a longer one reads 4194305 bytes and is refused.
    std::string text(kMaxPlanBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxPlanBytes) {
        err << "orvane-scan: " << options_.path << " is larger than a plan can be (4 MiB)\n";
        return kScanUsage;
    }
    std::vector<PlanEntry> entries;
    std::string error;
    if (!ReadAddressPlan(text, entries, error)) {
        err << "orvane-scan: " << options_.path << ": " << error << "\n";
        return kScanUsage;
    }

    // No settings file is read here: the built-in factory login, the targets given,
    // else the environment's.
    DeviceFinderOptions finderOptions;
    if (!options_.loginsFile.empty()) {
        CredentialList logins;
        // The factory login that the file places is the finder's default new-device login, since
        // no settings supply another.
        if (!ReadLoginsFile(options_.loginsFile, finderOptions.logins.newDevice, logins, error)) {
            err << "orvane-scan: --logins: " << error << "\n";
            return kScanUsage;
        }
        // Devices announced without their hardware address are asked for it with these.
        finderOptions.siteLogins = [logins] {
            std::vector<LookupLogin> lookup;
            // Never in clear text: the plan reads no settings that could allow it.
            for (const Credential& login : logins)
                lookup.push_back({login.userName, login.password, false});
            return lookup;
        };
    }
    SearchReach reach;
    reach.targets = options_.targets.empty() ? options_.environmentTargets : options_.targets;
    DiscoveryTargets targets;
    // The targets are parsed here only to reject a bad list with status 2 before anything is sent.
    if (!ParseDiscoveryTargets(reach.targets, targets, error)) {
        err << "orvane-scan: targets: " << error << "\n";
        return kScanUsage;
    }

    // The search, as a scan makes it.
    DeviceInfoDB database;
    finderOptions.modelListPath = options_.modelList;
    finderOptions.reach = reach;
    // The copies of the lambda share this mutex, so notices from the finder's threads do not
    // interleave on err.
    auto noticeLock = std::make_shared<std::mutex>();
    finderOptions.notice = [&err, noticeLock](const std::string& notice) {
        std::lock_guard guard(*noticeLock);
        err << "orvane-scan: " << notice << "\n" << std::flush;
    };
    DeviceFinder finder(&database, finderOptions);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(options_.seconds);
    if (!finder.StartSearch(kSearchProtocolMaker)) {
        err << "orvane-scan: the maker's search could not start\n";
        return kScanFailed;
    }
    // WS-Discovery starts 2 s after the maker's search, or at the end time when that comes sooner:
    // with --seconds 1 it starts after 1 s, as the search time runs out.
    std::this_thread::sleep_until(std::min(end, start + kSecondProtocolDelay));
    if (!finder.StartSearch(kSearchProtocolOnvif)) {
        err << "orvane-scan: the WS-Discovery search could not start\n";
        finder.StopSearch();
        return kScanFailed;
    }
    std::this_thread::sleep_until(end);
    // Replies already heard get up to 15 s more to be parsed before the search stops.
    finder.WaitUntilIdle(kFinishParsing);
    finder.StopSearch();

    DeviceList devices;
    // The plan works on a copy of the records, taken once the search has stopped.
    database.CopyAll(devices);
    const SearchHandle handle = finder.Handle();
    DeviceCtrler ctrler(&database);
    PlanActions actions;
    actions.assignMaker = [handle](const DeviceCommonInfo& device, const PlanEntry& entry) {
        const std::string current = device.Address(DeviceCommonInfo::IP);
        // For a DHCP line, the device's current address is sent in place of the plan's, with the
        // dhcp flag set to 1.
        const std::string address = entry.dhcp ? current : entry.ip;
        return Nexara_SetAssignNetwork(handle, kSearchProtocolMaker, device.MAC.c_str(), current.c_str(),
                                       address.c_str(), entry.netmask.c_str(), entry.gateway.c_str(),
                                       entry.dhcp ? 1 : 0);
    };
    actions.assignOnvif = [handle](const DeviceCommonInfo& device, const PlanEntry& entry) {
        // The ONVIF command authenticates with the login the record already holds.
        return Nexara_Device_AssignNetwork(handle, kSearchProtocolOnvif, device.ServiceURIForActiveIP().c_str(),
                                           device.Address(DeviceCommonInfo::IP).c_str(), entry.ip.c_str(),
                                           entry.netmask.c_str(), entry.gateway.c_str(), device.UserName.c_str(),
                                           device.Password.c_str());
    };
    // A device that was sent a change is marked unchecked in the database.
    actions.sent = [&ctrler](const DeviceCommonInfo& device) { ctrler.MarkUnchecked(device); };
    actions.verify = [](const DeviceCommonInfo& device, const PlanEntry& entry) {
        std::uint32_t address = 0;
        ParseIpv4Address(entry.ip, address);
        // Verification asks who now answers at the planned address and judges those answers
        // against the device.
        return JudgeAnswers(device, AskWhoAnswersAt(address, device));
    };
    std::vector<std::uint32_t> laptop;
    for (const platform::Ipv4Interface& adapter : platform::ListIpv4Interfaces())
        laptop.push_back(adapter.address);
    // The machine's own adapter addresses go to ApplyAddressPlan along with the entries and the
    // devices.
    const std::vector<PlanResult> results = ApplyAddressPlan(entries, devices, actions, laptop);
    WritePlanResults(results, out);
    // Any line whose outcome is not "ok" makes the exit status 1; this happens only after all
    // results are printed.
    for (const PlanResult& result : results)
        if (result.outcome != "ok")
            return kScanFailed;
    return out.good() ? kScanRan : kScanFailed;
}

}  // namespace orvane::scan
