// Discovery from the search library to the database against the device simulator, on
// loopback addresses only (blocks of AddressBlock.h): every search goes to a target list.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "core/DeviceInfoDB.h"
#include "core/Settings.h"
#include "devsim/ModelList.h"
#include "devsim/NetworkGenerator.h"
#include "discovery/DeviceFinder.h"
#include "AddressBlock.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Searches the way the frame does: the maker's protocol, WS-Discovery two seconds later.
void SearchBothProtocols(DeviceInfoDB& database, DeviceFinder& finder, std::size_t expected)
{
    ASSERT_TRUE(finder.StartSearch(kSearchProtocolMaker));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(finder.StartSearch(kSearchProtocolOnvif));
    // Generous: sanitizer builds on a loaded machine are slow.
    const auto deadline = Clock::now() + 60s;
    while (database.DeviceCount() < expected && Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(2s);  // late repeats must not add anything
    EXPECT_TRUE(finder.WaitUntilIdle(30s));
    EXPECT_TRUE(finder.StopSearch());
}

TEST(DiscoveryEndToEnd, FiftyMixedDevicesEndAsOneRecordEach)
{
    devsim::GeneratorOptions generator;
    generator.count = 50;
    generator.seed = 6;
    const test::AddressBlock& block = test::Block(0);
    generator.base = block.Base();  // link-local and wireless addresses in its companions
    generator.faults = false;
    std::string error;
    generator.models = devsim::LoadModelList(test::ModelListPath(), error);
    std::vector<devsim::DeviceSpec> devices = devsim::GenerateNetwork(generator);
    // Make sure one device of the maker's speaks ONVIF and has a link-local address.
    for (devsim::DeviceSpec& spec : devices)
        if (spec.kind == devsim::DeviceKind::Maker && spec.wsd) {
            spec.factory.zeroConfIp = block.ZeroConf(std::stoi(spec.factory.ip.substr(spec.factory.ip.rfind('.') + 1)));
            break;
        }
    test::SimulatorSetup setup;
    setup.options.replyDelayMs = 200;
    auto simulator = test::StartSimulator(devices, setup);
    ASSERT_TRUE(simulator);

    // Every device is found. Another maker's camera whose hardware address can be learnt
    // neither from WS-Discovery nor with the default login is listed without one.
    const std::string defaultPassword = std::string(kFactoryPassword);
    std::map<std::string, const devsim::DeviceSpec*> expected;
    std::map<std::string, const devsim::DeviceSpec*> withoutMac;  // by address
    int bothProtocols = 0;
    int linkLocalOnvif = 0;
    for (const devsim::DeviceSpec& spec : devices) {
        if (spec.kind == devsim::DeviceKind::Onvif && spec.factory.password != defaultPassword && !spec.wsdMacScope) {
            withoutMac[spec.factory.ip] = &spec;
            continue;
        }
        expected[spec.mac] = &spec;
        bothProtocols += spec.kind == devsim::DeviceKind::Maker && spec.wsd;
        linkLocalOnvif += spec.kind == devsim::DeviceKind::Maker && spec.wsd && !spec.factory.zeroConfIp.empty();
    }
    ASSERT_GT(bothProtocols, 0);
    ASSERT_GT(linkLocalOnvif, 0);

    DeviceInfoDB database;
    DeviceFinderOptions options;
    options.modelListPath = test::ModelListPath();
    options.reach = test::ReachOf(test::TargetsFor(devices));
    DeviceFinder finder(&database, options);
    ASSERT_GT(withoutMac.size(), 0u);
    SearchBothProtocols(database, finder, expected.size() + withoutMac.size());

    DeviceList records;
    database.CopyAll(records);
    EXPECT_EQ(records.size(), expected.size() + withoutMac.size());
    std::map<std::string, int> seen;
    for (const DeviceCommonInfo& record : records) {
        const std::string key = record.MAC.empty() ? record.Address(DeviceCommonInfo::IP) : record.MAC;
        ++seen[key];
        const auto& table = record.MAC.empty() ? withoutMac : expected;
        const auto found = table.find(key);
        ASSERT_NE(found, table.end()) << "unexpected record " << record.MAC << " " << record.ActiveIP();
        const devsim::DeviceSpec& spec = *found->second;
        const devsim::DeviceSettings& s = spec.factory;
        SCOPED_TRACE(spec.mac + " " + s.ip);
        EXPECT_EQ(record.Address(DeviceCommonInfo::IP), s.ip);  // the wired address, even when announced elsewhere
        EXPECT_EQ(record.ActiveIPIndex, 0);
        if (spec.kind == devsim::DeviceKind::Maker) {
            EXPECT_EQ(record.Address(DeviceCommonInfo::ZeroConfIP), s.zeroConfIp);
            EXPECT_EQ(record.Address(DeviceCommonInfo::WirelessIP), s.wirelessIp);
            EXPECT_EQ(record.ModelName, spec.model);
            EXPECT_EQ(record.ModelType, spec.family);
            EXPECT_EQ(record.CameraType, spec.cameraType);
            EXPECT_EQ(record.CustomerModelName, spec.customerModel.empty() ? spec.model : spec.customerModel);
            EXPECT_EQ(record.HostName, s.camName.empty() ? s.hostName : s.camName);
            EXPECT_EQ(record.FirmwareVersion, spec.firmware);
            EXPECT_EQ(record.HTTPPort, s.httpPort);
            EXPECT_EQ(record.HTTPSPort, s.httpsPort);
            EXPECT_EQ(record.VideoPort, s.videoPort);
            EXPECT_EQ(record.Customer, spec.customer);
            if (spec.customer == "TAVEN" || spec.customer == "RUDAX") {
                EXPECT_EQ(record.UserName, spec.customer == "TAVEN" ? "admin" : "ADMIN");
                EXPECT_EQ(record.Password, "6284");
            }
            // What the device serves, whichever protocol heard it first.
            EXPECT_EQ(record.HTTPSupport, s.http && s.https ? 3u : s.https ? 2u : s.http ? 1u : 0u);
            if (spec.wsd) {
                EXPECT_EQ(record.ONVIFSupport, 1u);
                EXPECT_FALSE(record.ONVIFServiceURI.empty());
            } else {
                EXPECT_EQ(record.ONVIFSupport, 0u);
            }
        } else {
            EXPECT_EQ(record.ModelName, "Unknown ONVIF Device");
            EXPECT_FALSE(record.EndpointReference.empty());
            EXPECT_EQ(record.ONVIFSupport, 1u);
            EXPECT_EQ(record.HTTPSupport, 3u);
            const std::string port = s.httpPort == 80 ? "" : ":" + std::to_string(s.httpPort);
            EXPECT_EQ(record.ONVIFServiceURI, "http://" + s.ip + port + "/onvif/device_service");
        }
    }
    for (const auto& [mac, count] : seen)
        EXPECT_EQ(count, 1) << mac;
}

TEST(DiscoveryEndToEnd, StopReturnsPromptlyWhileRepliesStillArrive)
{
    // Cameras whose ONVIF service accepts and never answers: every look-up of their
    // hardware address hangs until the stop aborts it. Answers trickle in for seconds.
    std::vector<devsim::DeviceSpec> devices;
    for (int host = 1; host <= 12; ++host) {
        devices.push_back(test::OnvifDevice(test::OtherMac(0x67, 0, 10 + host), test::Loopback(0, host)));
        devsim::Fault hang;
        hang.kind = devsim::FaultKind::Hang;
        hang.services = devsim::kServiceOnvif;
        devices.back().faults.push_back(hang);
        devices.back().replyDelayMs = 4000;
        devices.back().wsdMacScope = false;  // their hardware address must be asked for
    }
    for (int host = 20; host <= 40; ++host)
        devices.push_back(test::MakerDevice(test::MakerMac(0x67, 0, host), test::Loopback(0, host)));
    test::SimulatorSetup setup;
    setup.options.replyDelayMs = 4000;
    auto simulator = test::StartSimulator(devices, setup);
    ASSERT_TRUE(simulator);

    DeviceInfoDB database;
    DeviceFinderOptions options;
    options.modelListPath = test::ModelListPath();
    options.reach = test::ReachOf(test::TargetsFor(devices));
    options.workerCount = 2;
    DeviceFinder finder(&database, options);
    ASSERT_TRUE(finder.StartSearch(kSearchProtocolOnvif));
    ASSERT_TRUE(finder.StartSearch(kSearchProtocolMaker));
    const auto deadline = Clock::now() + 20s;
    while (simulator->Stats().totals.onvif == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(50ms);  // look-ups have reached the hanging services
    ASSERT_GT(simulator->Stats().totals.onvif, 0u);

    const auto start = Clock::now();
    EXPECT_TRUE(finder.StopSearch());
    EXPECT_LT(Clock::now() - start, 5s);  // far below the 10 s each look-up would take
    const std::size_t stored = database.DeviceCount();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(database.DeviceCount(), stored);
}

}  // namespace
}  // namespace orvane
