// orvane-scan --check against simulated devices found through both search protocols:
// each device ends with the grid's status text, the address that reached it, and
// whether its configuration list was fetched, devices that answer only on their
// wireless or link-local address included.

#include <sys/wait.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CheckedDevices.h"
#include "Programs.h"
#include "Records.h"
#include "TestFiles.h"
#include "WaitUntil.h"

namespace orvane {
namespace {

using devsim::DeviceSpec;
using test::Address;

// All devices of the first test sit in this address block; the login test uses block 45, so their
// simulated devices never share addresses.
constexpr int kBlock = 30;

// These are the three JSON fields compared per device. Status texts begin with a space, as the
// grid shows them.
struct Expected {
    std::string status, activeIp, config;
};

// The scan binary runs through test::RunProgram; its output is returned and its exit code is
// stored in exitStatus.
std::string RunScan(const std::string& arguments, int& exitStatus)
{
    // Arguments ending in "2>&1" keep the messages; otherwise they are dropped.
    const bool withMessages = arguments.size() >= 4 && arguments.compare(arguments.size() - 4, 4, "2>&1") == 0;
    const std::string command =
        std::string(ORVANE_SCAN_BINARY) + " " + arguments + (withMessages ? "" : " 2>/dev/null");
    const test::ProgramRun run = test::RunProgram(command);
    exitStatus = run.exitCode;
    return run.output;
}

// Builds the n-th maker device in kBlock, with a MAC and address derived from n, answering the
// maker's own search.
DeviceSpec Found(int n, const std::string& family, const std::string& model)
{
    DeviceSpec device = test::CheckedMaker(test::MakerMac(kBlock, n), family, Address(kBlock, n));
    device.model = model;
    device.search = true;
    return device;
}

TEST(ScanCheck, PrintsStatusActiveAddressAndConfigurationOfEveryDevice)
{
    std::vector<DeviceSpec> devices{
        Found(1, "TorModel", "TRN-B2120"),
        Found(2, "VekModel", "VKS-1101"),
        Found(3, "VekModel2", "VKS2-3101"),
        Found(4, "LunModel", "LNC-1100"),
        Found(5, "VekNModel", "VKN-4004"),
        test::CheckedCamera("0A:4B:10:1E:00:06", "KO-IPC210", Address(kBlock, 6)),
        // One of the maker's devices heard only through WS-Discovery, of a model the
        // catalog does not know: it is checked over ONVIF.
        Found(7, "VekModel", "ZZ-9000"),
        // Wired addresses that refuse connections: only the wireless or link-local one works.
        Found(8, "VekModel", "VKS-1101"),
        Found(9, "VekNModel", "VKN-4004"),
        Found(10, "TorModel", "TRN-B2120"),
    };
    // Device 2 has a changed password, so its factory login is refused: it ends Need Login with no
    // configuration list.
    devices[1].factory.password = "changed";
    // Device 3 serves only HTTPS and still ends Connected at its own address with its
    // configuration fetched.
    devices[2].factory.http = false;
    devices[2].factory.https = true;
    // An HTTP 500 from the web service turns the LunModel device into Connection Failed, as
    // StatusForReply maps 500.
    devsim::Fault failure;
    failure.kind = devsim::FaultKind::Http500;
    failure.services = devsim::kServiceWeb;
    devices[3].faults = {failure};
    devices[4].setupPage = "/setup.cgi";
    // The camera also answers WS-Discovery; it is Connected but no configuration list is fetched
    // for it.
    devices[5].wsd = true;
    // Device 7 is heard only through WS-Discovery and ONVIF, and its changed password makes it
    // Need Login.
    devices[6].search = false;
    devices[6].wsd = devices[6].onvif = true;
    devices[6].factory.password = "changed";
    // Connections are reset only on the web service and only at the wired IP, leaving the other
    // addresses of devices 8 to 10 reachable.
    devsim::Fault wiredDown;
    wiredDown.kind = devsim::FaultKind::Reset;
    wiredDown.services = devsim::kServiceWeb;
    wiredDown.addresses = devsim::kAddressIp;
    // Device 8's wireless address lies in block kBlock+1 and device 9's link-local address in
    // kBlock+2, both outside the searched /24. Both still end Connected at those addresses.
    devices[7].factory.wirelessIp = Address(kBlock + 1, 8);
    devices[8].factory.zeroConfIp = Address(kBlock + 2, 9);
    // Device 10 has a wireless address too, yet it is expected Connection Failed at its wired IP,
    // since for this family only the IP is tried.
    devices[9].factory.wirelessIp = Address(kBlock + 1, 10);
    for (std::size_t i : {7, 8, 9})
        devices[i].faults = {wiredDown};
    const std::map<std::string, Expected> expected{
        {devices[0].mac, {" Connected", Address(kBlock, 1), "yes"}},
        {devices[1].mac, {" Need Login", Address(kBlock, 2), "no"}},
        {devices[2].mac, {" Connected", Address(kBlock, 3), "yes"}},
        {devices[3].mac, {" Connection Failed", Address(kBlock, 4), "no"}},
        {devices[4].mac, {" Connected", Address(kBlock, 5), "yes"}},
        {devices[5].mac, {" Connected", Address(kBlock, 6), "no"}},
        {devices[6].mac, {" Need Login", Address(kBlock, 7), "no"}},
        {devices[7].mac, {" Connected", Address(kBlock + 1, 8), "yes"}},
        {devices[8].mac, {" Connected", Address(kBlock + 2, 9), "yes"}},
        {devices[9].mac, {" Connection Failed", Address(kBlock, 10), "no"}},  // tries IP only
    };

    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);
    int exitStatus = -1;
    // The /24 covers all ten wired addresses in kBlock.
    const std::string output =
        RunScan("--targets " + Address(kBlock, 0) + "/24 --seconds 3 --check --format json --model-list " +
                    test::ModelListPath(),
                exitStatus);
    ASSERT_EQ(exitStatus, 0) << output;
    // Parsing without exceptions yields a discarded value on bad output, so the is_array assertion
    // prints the output instead of throwing.
    const auto parsed = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << output;
    std::map<std::string, nlohmann::json> byMac;
    for (const auto& device : parsed)
        byMac[device["MAC"].get<std::string>()] = device;
    // Duplicate MACs collapse in the map, so equal sizes mean exactly ten distinct devices were
    // reported.
    ASSERT_EQ(byMac.size(), expected.size()) << output;
    for (const auto& [mac, want] : expected) {
        SCOPED_TRACE(mac);
        ASSERT_TRUE(byMac.count(mac)) << output;
        const nlohmann::json& device = byMac[mac];
        EXPECT_EQ(device["Status"], want.status) << device.dump();
        EXPECT_EQ(device["ActiveIP"], want.activeIp) << device.dump();
        EXPECT_EQ(device["Config"], want.config) << device.dump();
    }
}

// The file's logins add to the factory login, as in the window, unless the file
// leaves it out.
TEST(ScanCheck, SiteLoginsComeFromAPrivateFileAndNoPasswordIsPrinted)
{
    constexpr int kLoginBlock = 45;
    std::vector<DeviceSpec> devices;
    for (int n = 1; n <= 4; ++n) {
        DeviceSpec device = test::CheckedMaker(test::MakerMac(kLoginBlock, n), "VekModel", Address(kLoginBlock, n));
        device.model = "VKS-1101";
        device.search = true;
        // Devices 1 and 2 accept the file's login, device 3 accepts no offered login, and device 4
        // keeps a password that the results show only the factory login matches.
        device.factory.password = n == 3 ? "Unlisted-pw" : n == 4 ? "qilto" : "S1te-pw";
        devices.push_back(device);
    }
    auto simulator = test::StartSimulator(devices, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    char pattern[] = "/tmp/orvane-scan-logins-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why pattern is a writable array.
    const std::string folder = ::mkdtemp(pattern);
    const std::string settings = folder + "/settings.conf";
    const std::string logins = folder + "/logins";
    {
        std::ofstream(settings) << "# no settings\n";
    }
    {
        // The file holds a comment, a line with three fields, a blank line and a CRLF-ended login.
        // Devices 1 and 2 must still connect with S1te-pw, and "wrong:pw" must never be printed.
        std::ofstream(logins) << "# site logins\nadmin:wrong:pw\n\nadmin:S1te-pw\r\n";
    }
    const std::string targets = "--targets " + Address(kLoginBlock, 0) + "/29";
    const std::string base = "--settings " + settings + " " + targets +
                             " --seconds 2 --check --format json --model-list " + test::ModelListPath();

    // A file other users can read is refused before anything is searched.
    ::chmod(logins.c_str(), 0644);
    int exitStatus = -1;
    std::string refused = RunScan(base + " --logins " + logins + " 2>&1", exitStatus);
    EXPECT_EQ(exitStatus, 2);
    EXPECT_NE(refused.find("chmod 600"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("S1te-pw"), std::string::npos);

    ::chmod(logins.c_str(), 0600);
    // Reruns the scan and maps MAC to status. Unparsable output yields an empty map, so the
    // comparison fails rather than throws.
    const auto statuses = [&] {
        const std::string output = RunScan(base + " --logins " + logins, exitStatus);
        EXPECT_EQ(exitStatus, 0) << output;
        EXPECT_EQ(output.find("S1te-pw"), std::string::npos);
        EXPECT_EQ(output.find("wrong:pw"), std::string::npos);
        const auto parsed = nlohmann::json::parse(output, nullptr, false);
        std::map<std::string, std::string> status;
        if (!parsed.is_array())
            return status;
        for (const auto& device : parsed)
            status[device["MAC"].get<std::string>()] = device["Status"].get<std::string>();
        return status;
    };
    EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{devices[0].mac, " Connected"},
                                                              {devices[1].mac, " Connected"},
                                                              {devices[2].mac, " Need Login"},
                                                              {devices[3].mac, " Connected"}}));

    {
        // The "no-factory" line drops the factory login: device 4, which only that login reached,
        // becomes Need Login.
        std::ofstream(logins) << "no-factory\nadmin:S1te-pw\n";
    }
    EXPECT_EQ(statuses(), (std::map<std::string, std::string>{{devices[0].mac, " Connected"},
                                                              {devices[1].mac, " Connected"},
                                                              {devices[2].mac, " Need Login"},
                                                              {devices[3].mac, " Need Login"}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvane
