// orvane-scan plan: reading address plans, applying them through the command calls, and
// the program run against simulated devices on loopback addresses (always
// through --targets).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "AddressPlan.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"
#include "AddressBlock.h"
#include "Programs.h"
#include "SimulatedDevices.h"

namespace orvane::scan {
namespace {

using namespace std::chrono_literals;

// ReadAddressPlan succeeds for the text as a whole even though most of its lines are faulty. Each
// faulty line still becomes an entry, and that entry's problem text says what is wrong with it. A
// line with nothing wrong gets an empty problem.
TEST(AddressPlan, LinesAreReadOrGetTheirProblem)
{
    // The header row, the blank line and the "#" line yield no entries, so these fourteen lines
    // give eleven entries. Addresses are trimmed of spaces and quotes, and hardware addresses
    // written bare, with dashes or in lower case all come out colon-separated and upper case. A
    // field reading DHCP in any case sets dhcp and leaves ip empty.
    const std::string text = "mac,ip,netmask,gateway\n"
                             "02:A7:F1:00:00:01, 10.99.1.1 ,255.255.0.0,10.99.255.254\n"
                             "\n"
                             "# a comment\n"
                             "02a7f1000002,DHCP,,\n"
                             "\"02-a7-f1-00-00-03\",\"10.99.1.3\"\r\n"
                             "02:A7:F1:00:00:04,10.99.1.300,255.255.0.0,\n"
                             "02:A7:F1:00:00:05,10.99.1.5,255.0.255.0,\n"
                             "02:A7:F1:00:00:06,10.99.1.6,255.255.0.0,224.0.0.1\n"
                             "02:A7:F1:00:00:01,10.99.1.7,,\n"
                             "02:A7:F1:00:00:08,10.99.1.1,,\n"
                             "not-a-mac,10.99.1.9,,\n"
                             "02:A7:F1:00:00:0A,10.99.1.10,,,extra\n"
                             "02:A7:F1:00:00:0B,255.255.255.255,,\n";
    std::vector<PlanEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadAddressPlan(text, entries, error));
    // Each row lists the fields one entry must have, in the order its line appears in the text.
    struct Expected {
        const char* mac;
        const char* ip;
        bool dhcp;
        const char* problem;  // a part of it; nullptr: none
    };
    const Expected expected[] = {
        {"02:A7:F1:00:00:01", "10.99.1.1", false, nullptr},
        {"02:A7:F1:00:00:02", "", true, nullptr},
        {"02:A7:F1:00:00:03", "10.99.1.3", false, nullptr},
        {"02:A7:F1:00:00:04", "10.99.1.300", false, "not a usable IPv4 address"},
        {"02:A7:F1:00:00:05", "10.99.1.5", false, "not a netmask"},
        {"02:A7:F1:00:00:06", "10.99.1.6", false, "not a usable gateway"},
        {"02:A7:F1:00:00:01", "10.99.1.7", false, "hardware address is planned twice"},
        {"02:A7:F1:00:00:08", "10.99.1.1", false, "10.99.1.1 is planned twice"},
        {"not-a-mac", "10.99.1.9", false, "not a hardware address"},
        {"02:A7:F1:00:00:0A", "10.99.1.10", false, "more than four fields"},
        {"02:A7:F1:00:00:0B", "255.255.255.255", false, "not a usable IPv4 address"},
    };
    // The count is asserted first so the loop below never reads past the end of expected.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // SCOPED_TRACE adds the entry index to every failure inside this iteration.
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].mac, expected[i].mac);
        EXPECT_EQ(entries[i].ip, expected[i].ip);
        EXPECT_EQ(entries[i].dhcp, expected[i].dhcp);
        // The problem text only needs to contain the expected phrase; extra wording around it is
        // allowed.
        if (expected[i].problem)
            EXPECT_NE(entries[i].problem.find(expected[i].problem), std::string::npos) << entries[i].problem;
        else
            EXPECT_EQ(entries[i].problem, "");
    }
    // Netmask and gateway are kept as written. The line field is 1-based and counts the header, so
    // the first data line is 2. Entry 2 had only two fields, so its netmask is empty.
    EXPECT_EQ(entries[0].netmask, "255.255.0.0");
    EXPECT_EQ(entries[0].gateway, "10.99.255.254");
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[2].netmask, "");

    // A plan with a header and comments but no data lines makes the read itself fail and fill
    // error, rather than succeed with nothing in it.
    EXPECT_FALSE(ReadAddressPlan("mac,ip,netmask,gateway\n# nothing\n", entries, error));
    EXPECT_FALSE(error.empty());
}

// ApplyAddressPlan picks an assign action for each matched device and returns one result per plan
// line, in plan order. The results are then written as CSV.
TEST(AddressPlan, EachDeviceGetsTheWindowsCommandAndOneResult)
{
    // The two 02:A7:F1 devices go through assignMaker, whether or not ONVIFSupport is set and
    // whether or not ModelType is. The 0A:4B:10 device, which has ONVIFSupport, goes through
    // assignOnvif.
    DeviceList devices(3);
    devices[0].SetMAC("02:A7:F1:00:00:01");
    devices[0].ModelType = "TorModel";
    devices[0].ONVIFSupport = 1;  // the maker's family decides: the maker's protocol
    devices[0].Addresses[DeviceCommonInfo::IP] = "192.168.0.64";
    devices[1].SetMAC("0A:4B:10:00:00:02");
    devices[1].ONVIFSupport = 1;
    devices[1].Addresses[DeviceCommonInfo::IP] = "192.168.0.65";
    devices[2].SetMAC("02:A7:F1:00:00:03");
    devices[2].Addresses[DeviceCommonInfo::IP] = "192.168.0.66";

    std::vector<PlanEntry> entries;
    std::string error;
    // The second line's lower-case MAC still matches device 1. The fourth names a MAC no device
    // has, so it gives "not found". The fifth repeats the second line's MAC and IP, so it gives
    // "invalid" and sends nothing.
    ASSERT_TRUE(ReadAddressPlan("02:A7:F1:00:00:01,10.0.0.1,255.255.0.0,10.0.255.254\n"
                                "0a:4b:10:00:00:02,10.0.0.2,,\n"
                                "02:A7:F1:00:00:03,dhcp\n"
                                "02:A7:F1:00:00:09,10.0.0.9\n"
                                "0A:4B:10:00:00:02,10.0.0.2\n",
                                entries, error));
    std::vector<std::string> calls;
    PlanActions actions;
    // kNexaraOk becomes the outcome "ok" and kNexaraNoReply becomes "no reply". The recorded
    // string includes the netmask, so the DHCP line, which has none, ends with a trailing space in
    // the expected calls.
    actions.assignMaker = [&](const DeviceCommonInfo& device, const PlanEntry& entry) {
        calls.push_back("maker " + device.MAC + " " + (entry.dhcp ? "dhcp" : entry.ip) + " " + entry.netmask);
        return device.MAC == "02:A7:F1:00:00:03" ? kNexaraNoReply : kNexaraOk;
    };
    // Only an ONVIF return of 10 is tried here; it becomes the outcome "refused".
    actions.assignOnvif = [&](const DeviceCommonInfo& device, const PlanEntry& entry) {
        calls.push_back("onvif " + device.MAC + " " + entry.ip);
        return 10;  // the camera refuses the login
    };
    int marked = 0;
    // sent is counted for the three devices a command went to, including the refused one and the
    // one that gave no reply. It is not counted for the not-found or invalid lines.
    actions.sent = [&](const DeviceCommonInfo&) { ++marked; };
    const std::vector<PlanResult> results = ApplyAddressPlan(entries, devices, actions);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(calls, (std::vector<std::string>{"maker 02:A7:F1:00:00:01 10.0.0.1 255.255.0.0",
                                               "onvif 0A:4B:10:00:00:02 10.0.0.2", "maker 02:A7:F1:00:00:03 dhcp "}));
    EXPECT_EQ(marked, 3);
    // The outcomes line up with the five plan lines in order.
    const char* outcomes[] = {"ok", "refused", "no reply", "not found", "invalid"};
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i].outcome, outcomes[i]) << i;
    // detail records the device's previous address, taken from Addresses[IP]. A DHCP line reports
    // its ip as "dhcp".
    EXPECT_EQ(results[0].detail, "was 192.168.0.64");
    EXPECT_EQ(results[2].ip, "dhcp");

    // WritePlanResults writes a header row and then one row per result, with the fields in MAC,
    // IP, Result, Detail order.
    std::ostringstream out;
    WritePlanResults(results, out);
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "MAC,IP,Result,Detail");
    std::getline(lines, line);
    EXPECT_EQ(line, "02:A7:F1:00:00:01,10.0.0.1,ok,was 192.168.0.64");
}

// The rules are checked for every line before anything is sent; a line they refuse says
// why and sends nothing, the others go ahead.
TEST(AddressPlan, LinesTheRulesRefuseSendNothingAndSayWhy)
{
    DeviceList devices(3);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        devices[i].SetMAC("02:A7:F1:00:00:0" + std::to_string(i + 1));
        devices[i].ModelType = "TorModel";
        devices[i].Addresses[DeviceCommonInfo::IP] = "10.99.0." + std::to_string(i + 1);
        devices[i].Details.SubnetMask = "255.255.0.0";
    }
    // This computer's address is parsed to a 32-bit value and passed as the fourth argument of
    // ApplyAddressPlan. The plan may not give that address to a device.
    std::uint32_t laptop = 0;
    ParseIpv4Address("10.99.255.254", laptop);

    std::vector<PlanEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadAddressPlan("00:00:00:00:00:00,10.99.1.9\n"
                                "01:00:5E:00:00:01,10.99.1.8\n"
                                "02:A7:F1:00:00:01,10.99.0.2,255.255.0.0,\n"  // the second device's
                                "02:A7:F1:00:00:01,10.99.1.1,,\n"             // the MAC twice
                                "02:A7:F1:00:00:02,10.99.255.254,,\n"         // the laptop's
                                "02:A7:F1:00:00:03,10.99.255.255,,\n",        // the subnet's broadcast
                                entries, error));
    std::vector<std::string> calls;
    PlanActions actions;
    actions.assignMaker = [&](const DeviceCommonInfo& device, const PlanEntry& entry) {
        calls.push_back(device.MAC + " " + entry.ip);
        return kNexaraOk;
    };
    actions.sent = [](const DeviceCommonInfo&) {};
    std::vector<PlanResult> results = ApplyAddressPlan(entries, devices, actions, {laptop});
    // Not one assign call is made, because every line fails a rule before anything is sent.
    EXPECT_TRUE(calls.empty());
    const char* reasons[] = {"names no device",        "group",
                             "held by another device", "planned twice",
                             "this computer's own",    "broadcast address of 10.99.0.0/16"};
    ASSERT_EQ(results.size(), std::size(reasons));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].outcome, "invalid") << i;
        EXPECT_NE(results[i].detail.find(reasons[i]), std::string::npos) << results[i].detail;
    }

    // A gateway off the subnet, and a loopback address for a device on the wire.
    ASSERT_TRUE(ReadAddressPlan("02:A7:F1:00:00:01,10.99.1.1,255.255.255.0,10.99.2.1\n"
                                "02:A7:F1:00:00:02,127.0.0.9,,\n"
                                "02:A7:F1:00:00:03,10.99.1.3,255.255.0.0,10.99.255.254\n",
                                entries, error));
    results = ApplyAddressPlan(entries, devices, actions, {laptop});
    EXPECT_NE(results[0].detail.find("outside the device's subnet 10.99.1.0/24"), std::string::npos)
        << results[0].detail;
    EXPECT_NE(results[1].detail.find("loopback"), std::string::npos) << results[1].detail;
    EXPECT_EQ(results[2].outcome, "ok");
    // calls is still empty from the first batch, so this one entry shows that only the valid line
    // was sent.
    EXPECT_EQ(calls, std::vector<std::string>{"02:A7:F1:00:00:03 10.99.1.3"});
}

// A device that took its address while another device answers there too is a conflict
// of its own, not "ok".
TEST(AddressPlan, AnotherDeviceAnsweringAtTheNewAddressIsAConflict)
{
    DeviceList devices(2);
    devices[0].SetMAC("02:A7:F1:00:00:01");
    devices[0].Addresses[DeviceCommonInfo::IP] = "10.99.0.1";
    devices[1].SetMAC("02:A7:F1:00:00:02");
    devices[1].Addresses[DeviceCommonInfo::IP] = "10.99.0.2";
    std::vector<PlanEntry> entries;
    std::string error;
    ASSERT_TRUE(ReadAddressPlan("02:A7:F1:00:00:01,10.99.1.1\n02:A7:F1:00:00:02,10.99.1.2\n", entries, error));
    PlanActions actions;
    actions.assignMaker = [](const DeviceCommonInfo&, const PlanEntry&) { return kNexaraOk; };
    actions.sent = [](const DeviceCommonInfo&) {};
    // verify reports who answers at the new address after the send. Both devices answered, but the
    // second also has another holder, which turns its outcome into "conflict". The detail then
    // names that holder before the previous address.
    actions.verify = [](const DeviceCommonInfo& device, const PlanEntry&) {
        AddressHolderCheck check;
        check.deviceAnswered = true;
        if (device.MAC == "02:A7:F1:00:00:02")
            check.otherHolder = "0A:4B:10:99:99:99";  // a device no search had found
        return check;
    };
    const std::vector<PlanResult> results = ApplyAddressPlan(entries, devices, actions);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, "ok");
    EXPECT_EQ(results[1].outcome, "conflict");
    EXPECT_EQ(results[1].detail, "10.99.1.2 is also answered by 0A:4B:10:99:99:99; was 10.99.0.2");
}

struct PlanRun {
    // status stays -1 until a run fills it in.
    int status = -1;
    std::string output;
};

// The shell command sends stderr to /dev/null, so output holds only what the program writes to
// stdout.
PlanRun RunPlan(const std::string& arguments)
{
    const test::ProgramRun run =
        test::RunProgram(std::string(ORVANE_BINARY_DIR) + "/bin/orvane-scan plan " + arguments + " 2>/dev/null");
    return PlanRun{run.exitCode, run.output};
}

TEST(PlanProgram, MovesSimulatedDevicesAndReportsEachOne)
{
    // Two simulated maker devices on loopback block 2. The plan moves one to a static address with
    // a netmask and gateway, switches the other to DHCP, and names a third MAC that is not
    // simulated.
    std::vector<devsim::DeviceSpec> devices{
        test::MakerDevice("02:A7:F1:68:02:01", test::Loopback(2, 1)),
        test::MakerDevice("02:A7:F1:68:02:02", test::Loopback(2, 2)),
    };
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string path = std::string(ORVANE_BINARY_DIR) + "/plan-test.csv";
    {
        std::ofstream plan(path);
        plan << "mac,ip,netmask,gateway\n"
                "02:A7:F1:68:02:01," +
                    test::Loopback(2, 101) + ",255.255.255.0," + test::Loopback(2, 254) +
                    "\n"
                    "02:A7:F1:68:02:02,dhcp,,\n"
                    "02:A7:F1:68:02:09," +
                    test::Loopback(2, 109) + ",,\n";
    }
    // --targets limits the search to block 2's range, and --seconds sets how long the search runs.
    const PlanRun run = RunPlan(path + " --targets " + test::Block(2).Range() + " --seconds 2");
    EXPECT_EQ(run.status, 1) << run.output;  // one device of the plan is not there
    // Each device's line in the output gives its new IP, the outcome and the address it had
    // before.
    EXPECT_NE(run.output.find("02:A7:F1:68:02:01," + test::Loopback(2, 101) + ",ok,was " + test::Loopback(2, 1)),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("02:A7:F1:68:02:02,dhcp,ok,was " + test::Loopback(2, 2)), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("02:A7:F1:68:02:09," + test::Loopback(2, 109) + ",not found,"), std::string::npos)
        << run.output;

    // The simulator's own record confirms that the first device took the planned IP, netmask and
    // gateway, and that DHCP is off.
    const auto moved = simulator->Device("02:A7:F1:68:02:01");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->settings.ip, test::Loopback(2, 101));
    EXPECT_EQ(moved->settings.netmask, "255.255.255.0");
    EXPECT_EQ(moved->settings.gateway, test::Loopback(2, 254));
    EXPECT_FALSE(moved->settings.dhcp);
    const auto dhcp = simulator->Device("02:A7:F1:68:02:02");
    ASSERT_TRUE(dhcp);
    // The DHCP device reports its old address with the dhcp flag set.
    EXPECT_EQ(dhcp->settings.ip, test::Loopback(2, 2));
    EXPECT_TRUE(dhcp->settings.dhcp);

    // A plan file that cannot be opened gives status 2, which is distinct from the status 1 of a
    // plan with unmet lines.
    EXPECT_EQ(RunPlan(std::string(ORVANE_BINARY_DIR) + "/no-such-plan.csv --targets 127.68.2.1 --seconds 1").status, 2);
}

// Another maker's camera on a password of its own, whose announcement names no hardware
// address, is identified with the site logins of --logins (the same file as a scan's),
// and moved with its netmask and gateway.
TEST(PlanProgram, FindsACameraOnItsOwnPasswordWithTheSiteLogins)
{
    const std::string mac = test::OtherMac(0x68, 4, 1);
    std::vector<devsim::DeviceSpec> devices{
        test::OnvifDevice(mac, test::Loopback(4, 1), {{"password", "cam-2468"}, {"wsd_mac_scope", false}})};
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string folder = std::string(ORVANE_BINARY_DIR) + "/plan-logins-test";
    std::filesystem::create_directories(folder);
    const std::string plan = folder + "/plan.csv";
    const std::string logins = folder + "/logins";
    {
        std::ofstream(plan) << "mac,ip,netmask,gateway\n"
                            << mac << "," << test::Loopback(4, 101) << ",255.255.255.0," << test::Loopback(4, 254)
                            << "\n";
        // The logins file holds a wrong login ahead of the right one.
        std::ofstream(logins) << "viewer:nothing\nadmin:cam-2468\n";
    }
    // The logins file is limited to owner read and write before either run.
    std::filesystem::permissions(logins, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // WS-Discovery starts 2 s after the maker's search, as in the window.
    const std::string base = plan + " --targets " + test::Block(4).Range() + " --seconds 4";

    // Without --logins the camera cannot be matched to the plan's MAC, so its line reports "not
    // found".
    EXPECT_NE(RunPlan(base).output.find(mac + "," + test::Loopback(4, 101) + ",not found"), std::string::npos);
    const PlanRun run = RunPlan(base + " --logins " + logins);
    // With the site logins every plan line succeeds, so the status is 0.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(mac + "," + test::Loopback(4, 101) + ",ok"), std::string::npos) << run.output;
    // The password that worked must not appear anywhere in the program's output.
    EXPECT_EQ(run.output.find("cam-2468"), std::string::npos);
    // Over ONVIF too the netmask and the gateway go with the address.
    const devsim::DeviceSettings moved = test::SettingsOf(*simulator, mac);
    EXPECT_EQ(moved.ip, test::Loopback(4, 101));
    EXPECT_EQ(moved.netmask, "255.255.255.0");
    EXPECT_EQ(moved.gateway, test::Loopback(4, 254));
    // The folder is removed so the next run starts without an old plan or logins file.
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvane::scan
