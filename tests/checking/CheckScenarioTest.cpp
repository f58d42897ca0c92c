// End to end against the device simulator: one checker round over a network that
// holds every family, both web schemes, every way a web or ONVIF check can fail, and
// devices that answer only on their wireless or link-local address. Every device must
// end with the status, active address, details and configuration list its case says,
// and nothing else of its record may change.
//
// Addresses: block 1 holds the devices' wired addresses, block 2 their wireless ones,
// block 3 their link-local ones; block 4 addresses are served by nobody, so a record
// naming one there is a device whose address refuses connections.

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckedDevices.h"
#include "Records.h"
#include "TestFiles.h"
#include "WaitUntil.h"
#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"

namespace orvane {
namespace {

using devsim::DeviceSpec;
using devsim::Fault;
using devsim::FaultKind;
using test::Address;

constexpr int kWired = 1, kWireless = 2, kLinkLocal = 3, kDead = 4;

struct Case {
    std::string name;
    DeviceSpec device;
    // Turns the record discovery would store into the one this case starts from.
    std::function<void(DeviceCommonInfo&)> seed;
    // Turns the starting record into the one the check must leave.
    std::function<void(DeviceCommonInfo&)> expect;
    // The "model" of the device's configuration list afterwards ("" = no list was fetched).
    std::string configModel;
    // Configuration text stored before the check (must survive a failed fetch).
    std::string seedConfig;
    // Web requests the device must have seen (-1: not counted).
    int webRequests = -1;
};

void Status(DeviceCommonInfo& r, DeviceStatus status, std::int32_t active)
{
    r.CheckStatus = status;
    r.ActiveIPIndex = active;
}

// Maker's device number `n` of `family`, on its wired address.
DeviceSpec Maker(int n, const std::string& family)
{
    return test::CheckedMaker(test::MakerMac(1, n), family, Address(kWired, n));
}

DeviceSpec Camera(int n, const std::string& model = "ACME-IPC100")
{
    return test::CheckedCamera(test::MakerMac(1, n), model, Address(kWired, n));
}

Fault On(FaultKind kind, unsigned services)
{
    Fault fault;
    fault.kind = kind;
    fault.services = services;
    return fault;
}

std::vector<Case> Cases()
{
    const auto none = [](DeviceCommonInfo&) {};
    std::vector<Case> cases;
    int n = 0;
    const auto add = [&](Case c) { cases.push_back(std::move(c)); };

    // ---- system-network probe (LunModel, VekModel, VekModel2) ----
    {
        Case c{"LunModel answers 200 on IP", Maker(++n, "LunModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "SIM-LunModel"};
        c.webRequests = 2;  // the network page and the configuration
        add(c);
    }
    {
        // 401 on IP ends the walk although the wireless address would answer too.
        Case c{"VekModel refuses the login on IP", Maker(++n, "VekModel"),
               [](DeviceCommonInfo& r) { r.SetPassword("wrong"); },
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::NeedLogin, 0); }};
        c.device.factory.wirelessIp = Address(kWireless, n);
        c.seed = [w = Address(kWireless, n)](DeviceCommonInfo& r) {
            r.SetPassword("wrong");
            r.Addresses[DeviceCommonInfo::WirelessIP] = w;
        };
        c.webRequests = 2;  // the network page on IP, then the configuration (401 too)
        add(c);
    }
    {
        Case c{"VekModel2 over HTTPS only", Maker(++n, "VekModel2"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "SIM-VekModel2"};
        c.device.factory.http = false;
        c.device.factory.https = true;
        add(c);
    }
    {
        Case c{"VekModel reachable only on its wireless address", Maker(++n, "VekModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 1); }, "SIM-VekModel"};
        c.device.factory.wirelessIp = Address(kWireless, n);
        c.seed = [dead = Address(kDead, n), w = Address(kWireless, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, w, ""};
        };
        add(c);
    }
    {
        Case c{"VekModel2 reachable only on its link-local address", Maker(++n, "VekModel2"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 2); }, "SIM-VekModel2"};
        c.device.factory.zeroConfIp = Address(kLinkLocal, n);
        c.seed = [dead = Address(kDead, n), z = Address(kLinkLocal, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, Address(5, 1), z};
        };
        add(c);
    }
    {
        Case c{"VekModel never answers", Maker(++n, "VekModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        c.device.faults = {On(FaultKind::Hang, devsim::kServiceWeb)};
        add(c);
    }
    {
        Case c{"VekModel answers 500", Maker(++n, "VekModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        c.device.faults = {On(FaultKind::Http500, devsim::kServiceWeb)};
        add(c);
    }
    {
        Case c{"LunModel that failed before refuses connections", Maker(++n, "LunModel"),
               [dead = Address(kDead, n)](DeviceCommonInfo& r) {
                   r.Addresses[DeviceCommonInfo::IP] = dead;
                   r.CheckStatus = DeviceStatus::ConnectionFailed;
               },
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        add(c);
    }
    {
        // HTTPS to a port that speaks plain HTTP: the handshake fails.
        Case c{"VekModel TLS handshake fails", Maker(++n, "VekModel"),
               [](DeviceCommonInfo& r) {
                   r.HTTPSupport = 2;
                   r.HTTPSPort = test::kHttpPort;
               },
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        add(c);
    }
    {
        Case c{"VekModel without any web scheme", Maker(++n, "VekModel"),
               [](DeviceCommonInfo& r) { r.HTTPSupport = 0; },
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::ConnectionFailed; }};
        c.webRequests = 0;
        add(c);
    }

    // ---- admin-network probe (TorModel) ----
    {
        Case c{"TorModel accepts the login", Maker(++n, "TorModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "TRN-B2120"};
        add(c);
    }
    {
        // The page says "res=e"; the configuration request is refused (401), so the
        // list stored earlier stays.
        Case c{"TorModel refuses the login with res=e",
               Maker(++n, "TorModel"),
               [](DeviceCommonInfo& r) { r.SetPassword("wrong"); },
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::NeedLogin, 0); },
               "old",
               "model=old\n"};
        c.webRequests = 2;
        add(c);
    }
    {
        // Characters that would add or end query parameters reach the device intact.
        Case c{"TorModel login with query characters", Maker(++n, "TorModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "TRN-B2120"};
        c.device.factory.user = "op&user=admin";
        c.device.factory.password = "p%41ss word#=&?";
        c.seed = [](DeviceCommonInfo& r) {
            r.SetUserName("op&user=admin");
            r.SetPassword("p%41ss word#=&?");
        };
        add(c);
    }
    {
        Case c{"TorModel reachable only on its wireless address", Maker(++n, "TorModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        c.device.factory.wirelessIp = Address(kWireless, n);
        c.seed = [dead = Address(kDead, n), w = Address(kWireless, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, w, ""};
        };
        c.webRequests = 0;
        add(c);
    }
    {
        Case c{"TorModel answers 500", Maker(++n, "TorModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        c.device.faults = {On(FaultKind::Http500, devsim::kServiceWeb)};
        add(c);
    }

    // ---- setup-code probe (VekNModel) ----
    {
        Case c{"VekNModel answers on setup.php", Maker(++n, "VekNModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "SIM-VekNModel"};
        c.webRequests = 2;
        add(c);
    }
    {
        Case c{"VekNModel answers 404 on setup.php and 200 on setup.cgi", Maker(++n, "VekNModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 0); }, "SIM-VekNModel"};
        c.device.setupPage = "/setup.cgi";
        c.webRequests = 3;
        add(c);
    }
    {
        Case c{"VekNModel refuses the login", Maker(++n, "VekNModel"),
               [](DeviceCommonInfo& r) { r.SetPassword("wrong"); },
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::NeedLogin, 0); }};
        c.webRequests = 2;
        add(c);
    }
    {
        Case c{"VekNModel reachable only on its link-local address", Maker(++n, "VekNModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::Connected, 2); }, "SIM-VekNModel"};
        c.device.factory.zeroConfIp = Address(kLinkLocal, n);
        c.seed = [dead = Address(kDead, n), z = Address(kLinkLocal, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, "", z};
        };
        add(c);
    }
    {
        // This family never tries the wireless address.
        Case c{"VekNModel reachable only on its wireless address", Maker(++n, "VekNModel"), none,
               [](DeviceCommonInfo& r) { Status(r, DeviceStatus::ConnectionFailed, 0); }};
        c.device.factory.wirelessIp = Address(kWireless, n);
        c.seed = [dead = Address(kDead, n), w = Address(kWireless, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, w, ""};
        };
        c.webRequests = 0;
        add(c);
    }
    {
        Case c{"device of no family and without ONVIF", Maker(++n, "VekModel"),
               [](DeviceCommonInfo& r) { r.ModelType.clear(); }, none};
        c.webRequests = 0;
        add(c);
    }

    // ---- ONVIF probe ----
    // What a successful ONVIF check stores for camera `n` (the simulator names it
    // "cam-<wired address>").
    const auto connected = [&n](std::string mac, int videoPort, int httpPort, int httpsPort, std::uint32_t support) {
        return [=, host = "cam-" + Address(kWired, n)](DeviceCommonInfo& r) {
            r.SetMAC(mac);
            r.ModelName = r.CustomerModelName = "ACME-IPC100";
            r.ModelType.clear();
            r.CameraType.clear();
            r.FirmwareVersion = "4.2.1";
            if (r.HostName.empty())
                r.HostName = host;
            r.VideoPort = videoPort;
            r.HTTPPort = httpPort;
            r.HTTPSPort = httpsPort;
            r.HTTPSupport = support;
            r.CheckStatus = DeviceStatus::Connected;
        };
    };
    {
        Case c{"ONVIF camera over HTTP", Camera(++n), none,
               connected(test::MakerMac(1, n), test::kHttpPort, test::kHttpPort, 443, 1)};
        add(c);
    }
    {
        Case c{"ONVIF camera with a twelve-digit hardware address", Camera(++n), none,
               connected("00:11:AA:BB:CC:0" + std::to_string(n % 10), test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifHwAddress = "0011aabbcc0" + std::to_string(n % 10);
        add(c);
    }
    {
        Case c{"ONVIF camera with a hyphenated hardware address", Camera(++n), none,
               connected("00:11:AA:BB:CC:DD", test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifHwAddress = "00-11-aa-bb-cc-dd";
        add(c);
    }
    {
        Case c{"ONVIF camera over HTTPS only", Camera(++n), none,
               connected(test::MakerMac(1, n), test::kHttpsPort, 80, test::kHttpsPort, 2)};
        c.device.factory.http = false;
        c.device.factory.https = true;
        add(c);
    }
    {
        Case c{"ONVIF camera over HTTP and HTTPS", Camera(++n), none,
               connected(test::MakerMac(1, n), test::kHttpPort, test::kHttpPort, test::kHttpsPort, 3)};
        c.device.factory.https = true;
        add(c);
    }
    {
        // Its host name is never asked for: the operation would fail the probe.
        Case c{"ONVIF camera that already has a host name", Camera(++n),
               [](DeviceCommonInfo& r) { r.HostName = "lobby"; },
               connected(test::MakerMac(1, n), test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifFailingOperations = {"GetHostname"};
        add(c);
    }
    {
        Case c{"ONVIF camera of a catalogued model", Camera(++n, "TRN-B2120"), none, nullptr};
        c.expect =
            [base = connected(test::MakerMac(1, n), test::kHttpPort, test::kHttpPort, 443, 1)](DeviceCommonInfo& r) {
                base(r);
                r.ModelName = r.CustomerModelName = "TRN-B2120";
                r.ModelType = "TorModel";
                r.CameraType = "Box";
            };
        add(c);
    }
    {
        Case c{"ONVIF camera reachable only on its link-local address", Camera(++n), nullptr, nullptr};
        c.device.factory.zeroConfIp = Address(kLinkLocal, n);
        c.seed = [dead = Address(kDead, n), z = Address(kLinkLocal, n)](DeviceCommonInfo& r) {
            r.Addresses = {dead, "", z};
            r.ONVIFServiceURI = test::ServiceUri(dead, test::kHttpPort);
            r.ActiveIPIndex = DeviceCommonInfo::ZeroConfIP;
        };
        c.expect = connected(test::MakerMac(1, n), test::kHttpPort, test::kHttpPort, 443, 1);
        add(c);
    }
    {
        Case c{"ONVIF camera whose protocols cannot be read", Camera(++n), none,
               connected(test::MakerMac(1, n), 554, 80, 443, 0)};
        c.device.onvifFailingOperations = {"GetNetworkProtocols"};
        add(c);
    }
    {
        // Nothing answers: the first exchange fails, which is not "never checked".
        Case c{"ONVIF service does not answer", Camera(++n),
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::Connected; },
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::ConnectionFailed; }};
        c.device.faults = {On(FaultKind::Reset, devsim::kServiceOnvif)};
        add(c);
    }
    {
        // A service address that is not one cannot be checked at all.
        Case c{"ONVIF service address is not an address", Camera(++n),
               [](DeviceCommonInfo& r) {
                   r.CheckStatus = DeviceStatus::Connected;
                   r.ONVIFServiceURI = "rtsp://" + r.Addresses[DeviceCommonInfo::IP] + "/onvif/device_service";
               },
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::NotChecked; }};
        add(c);
    }
    {
        Case c{"ONVIF camera refuses the login", Camera(++n), [](DeviceCommonInfo& r) { r.SetPassword("wrong"); },
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::NeedLogin; }};
        add(c);
    }
    {
        Case c{"ONVIF interfaces fail otherwise", Camera(++n), none,
               [](DeviceCommonInfo& r) { r.CheckStatus = DeviceStatus::ConnectionFailed; }};
        c.device.faults = {On(FaultKind::Http500, devsim::kServiceOnvif)};
        add(c);
    }
    // No usable hardware address in the interfaces: checked all the same, and known as
    // discovery left it (here without one).
    {
        Case c{"ONVIF camera lists no interface", Camera(++n), none,
               connected("", test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifInterfaces = devsim::OnvifInterfaces::None;
        add(c);
    }
    {
        Case c{"ONVIF interface without Info", Camera(++n), none,
               connected("", test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifInterfaces = devsim::OnvifInterfaces::NoInfo;
        add(c);
    }
    for (const char* placeholder : {"00:11:aa:bb:cc", "00:00:00:00:00:00", "ff:ff:ff:ff:ff:ff"}) {
        Case c{std::string("ONVIF hardware address ") + placeholder, Camera(++n), none,
               connected("", test::kHttpPort, test::kHttpPort, 443, 1)};
        c.device.onvifHwAddress = placeholder;
        add(c);
    }
    {
        Case c{"ONVIF device information fails", Camera(++n), none, none};
        c.device.onvifFailingOperations = {"GetDeviceInformation"};
        add(c);
    }
    {
        Case c{"ONVIF host name fails", Camera(++n), none, none};
        c.device.onvifFailingOperations = {"GetHostname"};
        add(c);
    }
    return cases;
}

std::string Describe(const DeviceCommonInfo& r)
{
    return "MAC=" + r.MAC + " status=" + std::string(StatusText(r.CheckStatus)) +
           " active=" + std::to_string(r.ActiveIPIndex) + " model=" + r.ModelName + "/" + r.CustomerModelName +
           " type=" + r.ModelType + "/" + r.CameraType + " fw=" + r.FirmwareVersion + " host=" + r.HostName +
           " ports=" + std::to_string(r.VideoPort) + "/" + std::to_string(r.HTTPPort) + "/" +
           std::to_string(r.HTTPSPort) + " support=" + std::to_string(r.HTTPSupport) +
           " onvif=" + std::to_string(r.ONVIFSupport) + " uri=" + r.ONVIFServiceURI + " login=" + r.UserName + ":" +
           r.Password + " addresses=" + r.Addresses[0] + "," + r.Addresses[1] + "," + r.Addresses[2];
}

// What the reason kept in the record must say for some cases: the outcome text
// (a part of it) and the request that decided (a part of it).
struct ReasonCase {
    std::string outcome;
    std::string probe;
};

// "at 127.s.t." of the test's block `block`: a request to any of its addresses.
std::string At(int block)
{
    std::string address = Address(block, 0);
    address.pop_back();
    return "at " + address;
}

const std::map<std::string, ReasonCase>& Reasons()
{
    static const std::map<std::string, ReasonCase> reasons = {
        {"LunModel answers 200 on IP", {"answered (HTTP 200)", "HTTP POST /system/network.php " + At(kWired)}},
        {"VekModel refuses the login on IP", {"login refused (HTTP 401)", "/system/network.php"}},
        {"VekModel never answers", {"timed out", "/system/network.php"}},
        {"VekModel answers 500", {"HTTP 500", "/system/network.php"}},
        {"LunModel that failed before refuses connections", {"connection refused", At(kDead)}},
        {"VekModel TLS handshake fails", {"TLS failure", "HTTPS POST"}},
        {"VekModel without any web scheme", {"neither HTTP nor HTTPS", "web interface"}},
        {"TorModel refuses the login with res=e",
         {"login refused (the page answered res=e)", "GET /admin/network.html"}},
        {"ONVIF camera refuses the login", {"login refused", "ONVIF GetNetworkInterfaces"}},
        {"ONVIF interfaces fail otherwise", {"failed", "ONVIF GetNetworkInterfaces"}},
        {"ONVIF camera over HTTP", {"answered", "ONVIF GetNetworkInterfaces"}},
    };
    return reasons;
}

// The case's name as a test name: its words joined, each capitalised.
std::string TestNameOf(const std::string& name)
{
    std::string out;
    bool wordStart = true;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            wordStart = true;
            continue;
        }
        out += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return out;
}

// One checker round over every case's device, run once for the whole suite: each test
// then reads what the round left of its own case's record.
struct Round {
    std::vector<Case> cases = Cases();
    std::unique_ptr<devsim::Simulator> simulator;
    DeviceInfoDB database;
    MorvexDeviceSpec store;
    std::vector<DeviceCommonInfo> seeded;
    DeviceList stored;
    std::string problem;  // why the round could not run; empty when it ran

    void Run()
    {
        std::vector<DeviceSpec> devices;
        for (const Case& c : cases)
            devices.push_back(c.device);
        simulator = test::StartSimulator(devices, test::CheckerSetup());
        if (!simulator) {
            problem = "the simulator did not start";
            return;
        }
        database.Attach(&store);
        for (const Case& c : cases) {
            DeviceCommonInfo record = test::RecordOf(c.device);
            if (c.seed)
                c.seed(record);
            if (!database.AddDevice(record))
                problem += "the database refused " + c.name + "; ";
            if (!c.seedConfig.empty())
                store.SetDeviceConfig(record.MAC, c.seedConfig);
            seeded.push_back(record);
        }

        DeviceCheckerOptions options;
        options.modelListPath = test::ModelListPath();
        options.roundPause = std::chrono::minutes(10);  // one round only
        DeviceChecker checker(&database, &store, options);
        if (!checker.Catalog().IsLoaded()) {
            problem += "the model list did not load";
            return;
        }
        checker.StartChecking();
        if (!test::WaitUntil([&] { return checker.ChecksFinished() >= cases.size(); }, std::chrono::seconds(90)))
            problem +=
                std::to_string(checker.ChecksFinished()) + " of " + std::to_string(cases.size()) + " checks finished; ";
        if (!checker.StopChecking())
            problem += "the checker did not stop; ";
        database.CopyAll(stored);
        database.Detach(&store);
        if (stored.size() != cases.size())
            problem += "the database holds " + std::to_string(stored.size()) + " records";
    }
};

class CheckScenario : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite()
    {
        round = new Round;
        round->Run();
    }
    static void TearDownTestSuite()
    {
        delete round;
        round = nullptr;
    }

    static Round* round;
};

Round* CheckScenario::round = nullptr;

TEST_P(CheckScenario, DeviceEndsWithItsPrescribedRecord)
{
    ASSERT_TRUE(round->problem.empty()) << round->problem;
    const std::size_t i = GetParam();
    const Case& c = round->cases[i];
    const DeviceCommonInfo& seeded = round->seeded[i];
    DeviceCommonInfo expected = seeded;
    if (c.expect)
        c.expect(expected);
    const DeviceCommonInfo& actual = round->stored[i];
    // The reason and the details are checked below, where a case names them.
    expected.Reason = actual.Reason;
    expected.Details = actual.Details;
    if (const auto reason = Reasons().find(c.name); reason != Reasons().end()) {
        EXPECT_NE(actual.Reason.Outcome.find(reason->second.outcome), std::string::npos) << actual.Reason.Outcome;
        EXPECT_NE(actual.Reason.Probe.find(reason->second.probe), std::string::npos) << actual.Reason.Probe;
        EXPECT_EQ(actual.Reason.UserName, seeded.UserName);
    }
    // The login stays out of the reason even where the request carries it.
    if (!actual.Password.empty()) {
        EXPECT_EQ(actual.Reason.Probe.find(actual.Password), std::string::npos) << actual.Reason.Probe;
    }
    // The time of the last answer: set by any answer (a 500 too), never by silence.
    if (actual.CheckStatus == DeviceStatus::Connected || actual.CheckStatus == DeviceStatus::NeedLogin) {
        EXPECT_GT(actual.Reason.AnsweredAt, 0);
    }
    if (actual.Reason.Outcome == "timed out" || actual.Reason.Outcome == "connection refused") {
        EXPECT_EQ(actual.Reason.AnsweredAt, 0);
    }
    EXPECT_TRUE(actual.Matches(expected, false) && actual.MAC == expected.MAC &&
                actual.ActiveIPIndex == expected.ActiveIPIndex && actual.Customer == expected.Customer)
        << "expected " << Describe(expected) << "\n  actual " << Describe(actual);

    KeyValueList config;
    const bool listed = round->store.GetDeviceConfig(actual.MAC, config);
    if (!c.configModel.empty()) {
        EXPECT_TRUE(listed);
        EXPECT_EQ(config.Get("model"), c.configModel);
    } else if (listed) {
        EXPECT_TRUE(config.Empty()) << "a configuration list was stored: model=" << config.Get("model");
    }
    if (c.webRequests >= 0) {
        const auto status = round->simulator->Device(c.device.mac);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->counters.web, static_cast<std::uint64_t>(c.webRequests));
    }
}

// Every case by its name; the suite runs in one process (tests/checking/CMakeLists.txt),
// so the round runs once.
INSTANTIATE_TEST_SUITE_P(Cases, CheckScenario, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& caseInfo) {
                             return TestNameOf(Cases()[caseInfo.param].name);
                         });

}  // namespace
}  // namespace orvane
