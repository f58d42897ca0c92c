// Discovery and checking against a network where some devices are broken or hostile:
// they hang, trickle, reset, send endless or malformed replies, stall TLS, flood the
// searches or answer with absurd field lengths. Orvane must keep running, find and
// check every healthy device, give each faulty one the status its failure calls for,
// keep its memory bounded and still stop within a few seconds.
//
// Address blocks: 0 for the healthy devices, 1 for the faulty ones.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FaultNetwork.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using devsim::FaultKind;

struct FaultyDevice {
    std::string name;
    devsim::DeviceSpec spec;
    // The status the device must end with; nullopt: the device must not be found.
    std::optional<DeviceStatus> status;
};

constexpr int kMacBlock = 150;  // the hardware addresses\' fourth byte

std::vector<FaultyDevice> FaultyDevices()
{
    std::vector<FaultyDevice> devices;
    int host = 0;
    const auto maker = [&](const std::string& name, devsim::FaultKind kind, DeviceStatus status) {
        ++host;
        devsim::DeviceSpec spec = test::MakerDevice(test::MakerMac(kMacBlock, 1, host), test::Loopback(1, host));
        spec.faults.push_back(faults::FaultOf(kind, devsim::kServiceWeb));
        devices.push_back({name, spec, status});
        return &devices.back();
    };
    const auto fails = DeviceStatus::ConnectionFailed;
    // Web replies that never complete or break HTTP: the check fails on its time-out,
    // the size limit or the broken framing.
    maker("accepts and hangs", FaultKind::Hang, fails);
    maker("trickles one byte a second", FaultKind::Trickle, fails);
    maker("resets mid-reply", FaultKind::Reset, fails);
    maker("sends an endless body", FaultKind::EndlessBody, fails);
    maker("sends an endless header line", FaultKind::EndlessHeader, fails);
    maker("announces more body than it sends", FaultKind::BadLength, fails);
    maker("sends an overflowing chunk size", FaultKind::ChunkOverflow, fails);
    maker("answers bytes that are not HTTP", FaultKind::MalformedHttp, fails);
    maker("answers 500", FaultKind::Http500, fails);
    // Odd lines in the header block are skipped; of two length lines the last counts,
    // and "-5" reads as 0, so the 200 reply is complete.
    maker("sends odd header lines", FaultKind::OddHeaders, DeviceStatus::Connected);
    {
        FaultyDevice* stall = maker("stalls the TLS handshake", FaultKind::TlsStall, fails);
        stall->spec.factory.http = false;
        stall->spec.factory.https = true;
    }
    // Thousands of identical search answers: found once, checked as usual.
    {
        FaultyDevice* flood = maker("floods the search", FaultKind::Flood, DeviceStatus::Connected);
        flood->spec.faults.back().services = devsim::kServiceSearch;
        flood->spec.faults.back().count = 3000;
    }

    const auto camera = [&](const std::string& name, std::optional<DeviceStatus> status) {
        ++host;
        devsim::DeviceSpec spec = test::OnvifDevice(test::OtherMac(kMacBlock, 1, host), test::Loopback(1, host));
        devices.push_back({name, spec, status});
        return &devices.back();
    };
    // Thousands of WS-Discovery answers: duplicates, new message numbers and service
    // addresses that moved to ports nobody serves. Found once, and checked.
    {
        FaultyDevice* flood = camera("floods WS-Discovery", DeviceStatus::Connected);
        flood->spec.faults.push_back(faults::FaultOf(FaultKind::Flood, devsim::kServiceWsd));
        flood->spec.faults.back().count = 3000;
    }
    // Fields far longer than any device writes: stored, checked, nothing breaks.
    {
        FaultyDevice* absurd = camera("answers absurd field lengths", DeviceStatus::Connected);
        absurd->spec.model = faults::LongText(20000, 'A');  // also in its WS-Discovery scopes
        absurd->spec.factory.camName = "long";
        absurd->spec.firmware = faults::LongText(1 << 20);
        absurd->spec.factory.hostName = faults::LongText(1 << 20);
    }
    // Without a usable hardware address (none in WS-Discovery, none from the device) an
    // ONVIF device is listed by its address only, never under a hardware address.
    {
        FaultyDevice* address = camera("writes an absurd hardware address", std::nullopt);
        address->spec.onvifHwAddress = faults::LongText(100000);
        address->spec.wsdMacScope = false;
    }
    {
        FaultyDevice* xml = camera("answers cut-off ONVIF XML", std::nullopt);
        xml->spec.faults.push_back(faults::FaultOf(FaultKind::MalformedXml, devsim::kServiceOnvif));
        xml->spec.wsdMacScope = false;
    }
    {
        FaultyDevice* hang = camera("hangs its ONVIF service", std::nullopt);
        hang->spec.faults.push_back(faults::FaultOf(FaultKind::Hang, devsim::kServiceOnvif));
        hang->spec.wsdMacScope = false;
    }
    {
        FaultyDevice* xml = camera("answers cut-off WS-Discovery XML", std::nullopt);
        xml->spec.faults.push_back(faults::FaultOf(FaultKind::MalformedXml, devsim::kServiceWsd));
    }
    return devices;
}

TEST(HostileDevices, HealthyDevicesAreFoundAndCheckedFaultyOnesGetTheirStatus)
{
    std::vector<devsim::DeviceSpec> specs;
    std::vector<std::string> healthy;
    for (int host = 1; host <= 6; ++host) {
        specs.push_back(test::MakerDevice(test::MakerMac(kMacBlock, 0, host), test::Loopback(0, host)));
        healthy.push_back(specs.back().mac);
    }
    for (int host = 11; host <= 13; ++host) {
        specs.push_back(test::OnvifDevice(test::OtherMac(kMacBlock, 0, host), test::Loopback(0, host)));
        healthy.push_back(specs.back().mac);
    }
    const std::vector<FaultyDevice> faulty = FaultyDevices();
    for (const FaultyDevice& device : faulty)
        specs.push_back(device.spec);

    auto simulator = test::StartSimulator(specs);
    ASSERT_TRUE(simulator);
    const SearchReach targets = test::ReachOf(test::TargetsFor(specs));

    const std::int64_t residentBefore = faults::ResidentKiB();
    faults::Application app(targets);
    app.StartDiscovery();

    const auto settled = [&] {
        for (const std::string& mac : healthy) {
            const auto record = app.Find(mac);
            if (!record || record->CheckStatus != DeviceStatus::Connected)
                return false;
        }
        for (const FaultyDevice& device : faulty) {
            if (!device.status)
                continue;
            const auto record = app.Find(device.spec.mac);
            if (!record || record->CheckStatus != *device.status)
                return false;
        }
        return true;
    };
    // Generous: the slowest faults take tens of seconds, sanitizer builds are slow.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(test::WaitUntil(settled, 240s));
    const auto settledAfter =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);

    // Nothing changes its mind a round later, and the flood left one record per device.
    std::this_thread::sleep_for(3s);
    for (const std::string& mac : healthy) {
        const auto record = app.Find(mac);
        ASSERT_TRUE(record) << mac << " was not found";
        EXPECT_EQ(record->CheckStatus, DeviceStatus::Connected) << mac;
    }
    for (const FaultyDevice& device : faulty) {
        SCOPED_TRACE(device.name);
        const auto record = app.Find(device.spec.mac);
        if (!device.status) {
            EXPECT_FALSE(record);
            continue;
        }
        ASSERT_TRUE(record);
        EXPECT_EQ(static_cast<int>(record->CheckStatus), static_cast<int>(*device.status));
    }
    DeviceList all;
    app.database.CopyAll(all);
    std::map<std::string, int> perMac;
    for (const DeviceCommonInfo& record : all)
        if (!record.MAC.empty())
            ++perMac[record.MAC];
    for (const auto& [mac, count] : perMac)
        EXPECT_EQ(count, 1) << mac;

    // Exit with probes of hanging and trickling devices still running.
    const auto exitTook = app.Exit();
    EXPECT_LT(exitTook, 20s);
    // Replies are capped at 16 MiB each and a handful run at once (about 65 MiB of growth
    // in a normal build); sanitizer builds keep freed memory in quarantine for a while.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr std::int64_t kMemoryBoundMiB = 1024;
#else
    constexpr std::int64_t kMemoryBoundMiB = 256;
#endif
    const std::int64_t grownMiB = (faults::PeakResidentKiB() - residentBefore) / 1024;
    std::printf("settled after %d s, exit took %d ms, peak resident memory grew by %d MiB\n",
                static_cast<int>(settledAfter.count()), static_cast<int>(exitTook.count()), static_cast<int>(grownMiB));
    EXPECT_LT(grownMiB, kMemoryBoundMiB);
}

}  // namespace
}  // namespace orvane
