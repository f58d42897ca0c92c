// orvane-scan: the output formats, and the program run against simulated devices on
// loopback addresses (always through --targets).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "DeviceTableWriter.h"
#include "LoginsFile.h"
#include "AddressBlock.h"
#include "Programs.h"
#include "SimulatedDevices.h"

namespace orvane::scan {
namespace {

// One record whose host name holds a quote, a comma and an ESC byte, with its MAC given in lower
// case and a password set. The writers must escape the name and leave the password out.
DeviceCommonInfo Record()
{
    DeviceCommonInfo record;
    record.SetMAC("02:a7:f1:68:00:01");
    record.ModelName = "TRN-B2120";
    record.HostName = "Gate \"A\", north\x1b[31m";
    record.Addresses[DeviceCommonInfo::IP] = "127.68.0.1";
    record.ActiveIPIndex = 0;
    record.HTTPPort = 80;
    record.HTTPSupport = 3;
    record.SetPassword("secret-6284");
    return record;
}

TEST(DeviceTableWriter, EveryFieldButThePassword)
{
    // Each of the three formats is checked for the same things: no password text, no ESC byte,
    // every column name present, and as many values as column names.
    for (OutputFormat format : {OutputFormat::Table, OutputFormat::RecordCsv, OutputFormat::Json}) {
        std::ostringstream out;
        WriteDevices({Record()}, format, out);
        EXPECT_EQ(out.str().find("secret"), std::string::npos);
        EXPECT_EQ(out.str().find('\x1b'), std::string::npos);  // nothing steers a terminal
        for (const std::string& column : ColumnNames())
            EXPECT_NE(out.str().find(column), std::string::npos) << column;
        EXPECT_EQ(ColumnNames().size(), ColumnValues(Record()).size());
    }
    std::ostringstream csv;
    WriteDevices({Record()}, OutputFormat::RecordCsv, csv);
    // CSV quotes the host name, doubles its inner quotes and replaces the ESC byte with '?'.
    EXPECT_NE(csv.str().find(",\"Gate \"\"A\"\", north?[31m\","), std::string::npos) << csv.str();

    // JSON keeps the host name exactly, ESC included, since the encoding escapes it and parsing
    // restores it. The MAC comes out upper case, CheckStatus defaults to "NotChecked", and there
    // is no Password key.
    std::ostringstream json;
    WriteDevices({Record(), Record()}, OutputFormat::Json, json);
    const auto parsed = nlohmann::json::parse(json.str());
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["MAC"], "02:A7:F1:68:00:01");
    EXPECT_EQ(parsed[0]["HostName"], "Gate \"A\", north\x1b[31m");
    EXPECT_EQ(parsed[0]["HTTPSupport"], 3);
    EXPECT_EQ(parsed[0]["CheckStatus"], "NotChecked");
    EXPECT_FALSE(parsed[0].contains("Password"));
}

// ParseLoginsText returns the site logins, one user:password pair a line, with the factory
// credential placed among them.
TEST(LoginsFile, OneUserAndPasswordALineInOrderAfterTheFactoryLoginAndNoTextInMessages)
{
    const Credential factory{"admin", "qilto"};
    struct Case {
        const char* text;
        CredentialList expected;
    };
    // Comment lines, blank lines, space-only lines and CR endings are skipped, and only the first
    // colon splits user from password. A repeated login is dropped, and an empty password is
    // allowed. The factory login goes first unless a trimmed "factory" line places it elsewhere or
    // a "no-factory" line removes it.
    for (const Case& c : {
             Case{"# site\r\nadmin:one\r\n\n  \noperator:two:with:colons\nadmin:one\nviewer:\n",
                  {factory, {"admin", "one"}, {"operator", "two:with:colons"}, {"viewer", ""}}},
             Case{"admin:one\n  factory \r\nviewer:two\n", {{"admin", "one"}, factory, {"viewer", "two"}}},
             Case{"no-factory\nadmin:one\n", {{"admin", "one"}}},
             Case{"admin:qilto\nfactory\nfactory\n", {factory}},
             Case{"", {factory}},
         }) {
        CredentialList logins;
        std::string error;
        ASSERT_TRUE(ParseLoginsText(c.text, factory, logins, error)) << c.text << error;
        EXPECT_EQ(logins, c.expected) << c.text;
    }
    // A line with no colon, an empty user, or both "factory" and "no-factory" in either order
    // fails the parse. On failure logins stays empty, and the error names a line without quoting
    // its text.
    for (const char* bad :
         {"admin:one\nSecretWithoutColon\n", ":nouser\n", "factory\nno-factory\n", "no-factory\nfactory\n"}) {
        CredentialList logins;
        std::string error;
        EXPECT_FALSE(ParseLoginsText(bad, factory, logins, error)) << bad;
        EXPECT_TRUE(logins.empty());
        EXPECT_EQ(error.find("Secret"), std::string::npos) << error;
        EXPECT_EQ(error.find("nouser"), std::string::npos) << error;
        EXPECT_NE(error.find("line"), std::string::npos) << error;
    }
}

struct Result {
    int status = -1;
    std::string output;
};

Result RunScan(const std::string& arguments)
{
    const test::ProgramRun run =
        test::RunProgram(std::string(ORVANE_BINARY_DIR) + "/bin/orvane-scan " + arguments + " 2>/dev/null");
    return Result{run.exitCode, run.output};
}

// Three devices: a maker device that also answers WS-Discovery and ONVIF, a plain maker device,
// and an ONVIF-only device.
TEST(ScanProgram, FindsSimulatedDevicesThroughBothProtocols)
{
    std::vector<devsim::DeviceSpec> devices{
        test::MakerDevice("02:A7:F1:68:01:01", test::Loopback(1, 1), {{"wsd", true}, {"onvif", true}}),
        test::MakerDevice("02:A7:F1:68:01:02", test::Loopback(1, 2)),
        test::OnvifDevice("0A:4B:10:68:01:03", test::Loopback(1, 3)),
    };
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string timingsPath = std::string(ORVANE_BINARY_DIR) + "/scan-test-timings.json";
    // Any timings file left from an earlier run is removed, so the parse below reads this run's
    // file.
    std::remove(timingsPath.c_str());
    const Result result =
        RunScan("--targets " + test::Block(1).Range() + " --seconds 3 --format json --timings " + timingsPath +
                " --model-list " + std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml");
    ASSERT_EQ(result.status, 0);
    // The timings say when the three devices arrived, within the search.
    std::ifstream timingsFile(timingsPath);
    const auto timings = nlohmann::json::parse(timingsFile, nullptr, false);
    ASSERT_TRUE(timings.is_object());
    // devices_added counts the three arrivals, and the last arrival falls after the search starts
    // and no later than it ends. There is no "check" key without --check.
    EXPECT_EQ(timings["devices_added"], 3);
    EXPECT_GT(timings["last_device_added_unix_ms"].get<double>(), timings["search_started_unix_ms"].get<double>());
    EXPECT_LE(timings["last_device_added_unix_ms"].get<double>(), timings["search_ended_unix_ms"].get<double>());
    EXPECT_FALSE(timings.contains("check"));
    const auto parsed = nlohmann::json::parse(result.output, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << result.output;
    // Records are keyed by MAC, so three keys means three distinct devices.
    std::map<std::string, nlohmann::json> byMac;
    for (const auto& device : parsed)
        byMac[device["MAC"]] = device;
    ASSERT_EQ(byMac.size(), 3u) << result.output;
    // The maker model name comes from ModelList.xml. The ONVIF-only device gets the generic name.
    EXPECT_EQ(byMac["02:A7:F1:68:01:01"]["ModelName"], "VKC-1300");
    EXPECT_EQ(byMac["02:A7:F1:68:01:01"]["ONVIFSupport"], 1);
    EXPECT_EQ(byMac["02:A7:F1:68:01:02"]["ONVIFSupport"], 0);
    EXPECT_EQ(byMac["0A:4B:10:68:01:03"]["ModelName"], "Unknown ONVIF Device");

    // Targets can be a comma-separated list. With --protocol maker the ONVIF-only device is not
    // reported even though its address is targeted.
    const Result makerOnly = RunScan("--protocol maker --targets " + test::Loopback(1, 1) + "," + test::Loopback(1, 3) +
                                     " --seconds 2 --format csv");
    EXPECT_EQ(makerOnly.status, 0);
    EXPECT_NE(makerOnly.output.find("02:A7:F1:68:01:01"), std::string::npos);
    EXPECT_EQ(makerOnly.output.find("0A:4B:10:68:01:03"), std::string::npos);
}

// Checks the workbook report written with --check. It is read back as JSON rows by the report
// reader, one header row plus one row per device.
TEST(ScanProgram, WritesTheSiteReportOfCheckedDevices)
{
    std::vector<devsim::DeviceSpec> devices{
        test::MakerDevice("02:A7:F1:68:03:01", test::Loopback(3, 1)),
        test::MakerDevice("02:A7:F1:68:03:02", test::Loopback(3, 2)),
    };
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string path = std::string(ORVANE_BINARY_DIR) + "/scan-test-report.xlsx";
    std::remove(path.c_str());
    const Result result = RunScan("--protocol maker --targets " + test::Block(3).Range() +
                                  " --seconds 2 --check --format xlsx --output " + path + " --model-list " +
                                  std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml");
    ASSERT_EQ(result.status, 0);
    // The report goes to the --output file, so stdout stays empty.
    EXPECT_EQ(result.output, "");  // the report went to the file

    const test::ProgramRun read = test::RunProgram(std::string(ORVANE_REPORT_READER) + " " + path);
    ASSERT_EQ(read.exitCode, 0);
    const std::string& text = read.output;
    const auto report = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(report.is_object()) << text;
    const auto& rows = report["rows"];
    // A header row and two device rows. Column 0 holds Status and column 8 holds Last Check, and
    // each device row is checked and carries a last-check value.
    ASSERT_EQ(rows.size(), 3u) << text;
    EXPECT_EQ(rows[0][0], "Status");
    EXPECT_EQ(rows[0][8], "Last Check");
    for (std::size_t row = 1; row < rows.size(); ++row) {
        EXPECT_NE(rows[row][0], "Not Checked") << rows[row].dump();
        EXPECT_NE(rows[row][8], "") << rows[row].dump();
    }
}

// Cameras that report a placeholder instead of their hardware address stay apart, each
// known by its endpoint, and each is checked.
TEST(ScanProgram, CamerasReportingTheSamePlaceholderHardwareAddressStayApart)
{
    // Five placeholder hardware addresses, each given to two cameras, makes ten cameras at hosts 1
    // to 10. With wsd_mac_scope false the announcements carry no MAC either.
    const std::vector<std::string> placeholders{"00:00:00:00:00:00", "FF:FF:FF:FF:FF:FF", "01:00:5E:00:00:FB",
                                                "000000000000", "not-an-address"};
    std::vector<devsim::DeviceSpec> devices;
    int host = 0;
    for (const std::string& placeholder : placeholders)
        for (int copy = 0; copy < 2; ++copy) {
            ++host;
            devices.push_back(test::OnvifDevice(test::OtherMac(0x68, 5, host), test::Loopback(5, host),
                                                {{"onvif_hw_address", placeholder}, {"wsd_mac_scope", false}}));
        }
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const Result result = RunScan("--protocol onvif --targets " + test::Block(5).Range() +
                                  " --seconds 2 --check --format json --model-list " + std::string(ORVANE_SOURCE_DIR) +
                                  "/data/ModelList.xml");
    ASSERT_EQ(result.status, 0);
    const auto parsed = nlohmann::json::parse(result.output, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << result.output;
    std::set<std::string> addresses;
    for (const auto& device : parsed) {
        addresses.insert(device["IP"].get<std::string>());
        // Each record's MAC is empty and each camera is connected. Ten distinct IPs and ten
        // records show that no two cameras were merged.
        EXPECT_EQ(device["MAC"], "") << device.dump();
        EXPECT_EQ(device["CheckStatus"], "Connected") << device.dump();
    }
    EXPECT_EQ(addresses.size(), devices.size()) << result.output;
    EXPECT_EQ(parsed.size(), devices.size()) << result.output;
}

// Cameras list their service on addresses this machine cannot use before the one it
// can: each is found, at the address it answered from.
TEST(ScanProgram, CamerasAreFoundAtTheServiceAddressThisMachineCanReach)
{
    const std::string path = "/onvif/device_service";
    // Each camera lists one or two service addresses this machine cannot use before its loopback
    // one.
    const std::vector<std::vector<std::string>> listedFirst{
        {"http://[fe80::84b:10ff:fe68:701]" + path},                      // link-local, no zone
        {"http://[fe80::84b:10ff:fe68:702%25eth0]" + path},               // link-local with a zone
        {"http://camera-703.local" + path},                               // a host name
        {"http://198.51.100.4" + path, "http://[2001:db8::704]" + path},  // another adapter's addresses
    };
    std::vector<devsim::DeviceSpec> devices;
    for (std::size_t i = 0; i < listedFirst.size(); ++i) {
        const int host = static_cast<int>(i) + 1;
        devices.push_back(test::OnvifDevice(test::OtherMac(0x68, 7, host), test::Loopback(7, host),
                                            {{"wsd_xaddrs_before", listedFirst[i]}}));
    }
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const Result result =
        RunScan("--protocol onvif --targets " + test::Block(7).Range() + " --seconds 2 --format json --model-list " +
                std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml");
    ASSERT_EQ(result.status, 0);
    const auto parsed = nlohmann::json::parse(result.output, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << result.output;
    std::map<std::string, nlohmann::json> byMac;
    for (const auto& device : parsed)
        byMac[device["MAC"]] = device;
    for (const devsim::DeviceSpec& spec : devices) {
        ASSERT_TRUE(byMac.count(spec.mac)) << spec.mac << " not found: " << result.output;
        const auto& device = byMac[spec.mac];
        // The record's IP is the loopback address, and rfind at position 0 checks that the service
        // URI starts with that address followed by a port.
        EXPECT_EQ(device["IP"], spec.factory.ip) << device.dump();
        EXPECT_EQ(device["ONVIFServiceURI"].get<std::string>().rfind("http://" + spec.factory.ip + ":", 0), 0u)
            << device.dump();
    }
    EXPECT_EQ(parsed.size(), devices.size()) << result.output;
}

// A host that invents a device in every answer makes no more records than one address
// answers for, and the scan says so once; the devices beside it are all found.
TEST(ScanProgram, AHostInventingDevicesMakesABoundedNumberOfRecords)
{
    // The first device answers a search with 2000 replies, each under a new MAC.
    std::vector<devsim::DeviceSpec> devices{
        test::MakerDevice("02:A7:F1:68:08:01", test::Loopback(8, 1),
                          {{"faults", {{{"kind", "flood"}, {"on", {"search"}}, {"count", 2000}, {"new_macs", true}}}}}),
        test::MakerDevice("02:A7:F1:68:08:02", test::Loopback(8, 2)),
        test::MakerDevice("02:A7:F1:68:08:03", test::Loopback(8, 3)),
    };
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string errPath = std::string(ORVANE_BINARY_DIR) + "/scan-test-flood.err";
    // stderr goes to a file so the warning about the flooding host can be counted.
    const test::ProgramRun run =
        test::RunProgram(std::string(ORVANE_BINARY_DIR) + "/bin/orvane-scan --protocol maker --targets " +
                         test::Block(8).Range() + " --seconds 3 --format json 2>" + errPath);
    ASSERT_EQ(run.exitCode, 0);
    const auto parsed = nlohmann::json::parse(run.output, nullptr, false);
    ASSERT_TRUE(parsed.is_array()) << run.output.substr(0, 2000);
    std::map<std::string, int> byAddress;
    std::set<std::string> macs;
    for (const auto& device : parsed) {
        ++byAddress[device["IP"].get<std::string>()];
        macs.insert(device["MAC"].get<std::string>());
    }
    // That one address yields exactly 128 records however many MACs it invents.
    EXPECT_EQ(byAddress[test::Loopback(8, 1)], 128);
    EXPECT_TRUE(macs.count("02:A7:F1:68:08:02"));
    EXPECT_TRUE(macs.count("02:A7:F1:68:08:03"));
    // Said once, naming the address.
    std::ifstream errFile(errPath);
    const std::string said((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    // The second find starts just past the first match, so npos there means the warning appears
    // exactly once.
    const std::size_t first = said.find("announced by " + test::Loopback(8, 1));
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("announced by", first + 1), std::string::npos) << said;
}

TEST(ScanProgram, RefusesTargetsThatDoNotParse)
{
    // A whole /8 block, a non-address and a multicast address are each refused with status 2.
    for (const char* targets : {"127.0.0.0/8", "not-an-address", "239.255.255.250"})
        EXPECT_EQ(RunScan(std::string("--seconds 1 --targets ") + targets).status, 2) << targets;
    // An unknown format and a zero-second search also give status 2.
    EXPECT_EQ(RunScan("--seconds 1 --targets 127.68.9.1 --format xml").status, 2);
    EXPECT_EQ(RunScan("--seconds 0 --targets 127.68.9.1").status, 2);
    // A workbook needs a file; only the site report goes to one.
    EXPECT_EQ(RunScan("--seconds 1 --targets 127.68.9.1 --format xlsx").status, 2);
    EXPECT_EQ(RunScan("--seconds 1 --targets 127.68.9.1 --format table --output /dev/null").status, 2);
}

}  // namespace
}  // namespace orvane::scan
