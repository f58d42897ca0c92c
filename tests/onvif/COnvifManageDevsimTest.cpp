// End to end against the device simulator on loopback: every login kind real cameras
// use, a device whose clock is hours off, refused credentials, the device commands,
// and aborting a call the device never answers.
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "devsim/Simulator.h"
#include "onvif/COnvifManage.h"

#include "AddressBlock.h"
#include "SimulatedDevices.h"
#include "WaitUntil.h"

namespace orvane {
namespace {

using devsim::DeviceSpec;
using devsim::OnvifAuth;

// Camera stores this port as each device's factory.httpPort, and UrlOf builds the service address
// from it. The two stay in step only because both read this one constant.
constexpr int kPort = 8080;

// The host of the test's own address block `block` (AddressBlock.h).
std::string Ip(int block, int host)
{
    return test::Loopback(block, host);
}

// Builds the spec for camera n with login kind auth in address block block. Every identity field
// derives from n: for n = 3 the MAC ends in ":03", and the model, firmware, serial, password and
// host name are "SIM-3", "4.2.3", "SN3", "pass3" and "simcam-3". The address is Ip(block, 3). Only
// the ONVIF service is on; search and WSD are off.
DeviceSpec Camera(int n, OnvifAuth auth, int block)
{
    DeviceSpec spec;
    // Holds the 15-character prefix, two hex digits and the terminator, 18 bytes in all. n must
    // stay within 0..255: "%02X" of a larger n prints three digits, and snprintf cuts the text to
    // fit the buffer.
    char mac[18];
    std::snprintf(mac, sizeof mac, "00:40:8C:4F:05:%02X", n);
    spec.mac = mac;
    spec.kind = devsim::DeviceKind::Onvif;
    spec.search = false;
    spec.wsd = false;
    spec.onvif = true;
    spec.onvifAuth = auth;
    spec.model = "SIM-" + std::to_string(n);
    spec.manufacturer = "Simulated";
    spec.firmware = "4.2." + std::to_string(n);
    spec.serial = "SN" + std::to_string(n);
    spec.hardwareId = "HW";
    spec.factory.ip = Ip(block, n);
    spec.factory.netmask = "255.255.255.0";
    spec.factory.user = "admin";
    spec.factory.password = "pass" + std::to_string(n);
    spec.factory.hostName = "simcam-" + std::to_string(n);
    spec.factory.httpPort = kPort;
    return spec;
}

std::string UrlOf(const DeviceSpec& spec)
{
    return "http://" + spec.factory.ip + ":" + std::to_string(kPort) + "/onvif/device_service";
}

// The suite starts one simulator for all its tests, and the tests pick devices by position in
// devices_. Index i is camera i + 1, so reordering the list in SetUpTestSuite changes which device
// each test reaches.
class DevsimTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Index 3 (camera 4) also offers SHA-256 digest, and index 4 and index 5 have skewed
        // clocks. Index 6 (camera 7) is left for the command test, index 7 (camera 8) hangs, and
        // index 8 (camera 9) asks for no login.
        devices_ = {Camera(1, OnvifAuth::WsSecurity, block_), Camera(2, OnvifAuth::WsSecurityText, block_),
                    Camera(3, OnvifAuth::HttpDigest, block_), Camera(4, OnvifAuth::HttpDigest, block_),
                    Camera(5, OnvifAuth::WsSecurity, block_), Camera(6, OnvifAuth::Any, block_),
                    Camera(7, OnvifAuth::WsSecurity, block_), Camera(8, OnvifAuth::WsSecurity, block_),
                    Camera(9, OnvifAuth::None, block_)};
        devices_[3].digestAlgorithms = {"MD5", "SHA-256"};
        // That is 18017 seconds ahead. The login test expects ClockOffset within 2 seconds of this
        // value.
        devices_[4].clockSkewS = 5 * 3600 + 17;  // hours ahead
        devices_[5].clockSkewS = -3 * 3600;      // hours behind, wants WS-Security or Digest
        // Camera 8 never answers its ONVIF service. Only HungCallIsAbortedWithinASecond uses it,
        // and the login test's case list skips index 7.
        devices_[7].faults.push_back(devsim::Fault{devsim::FaultKind::Hang, devsim::kServiceOnvif});
        test::SimulatorSetup setup;
        setup.options.restartMs = 200;
        // release moves ownership into the raw static pointer, and TearDownTestSuite deletes it.
        // If StartSimulator yields null, simulator_ stays null and SetUp fails every test with a
        // message instead of crashing.
        simulator_ = test::StartSimulator(devices_, setup).release();
    }
    static void TearDownTestSuite()
    {
        delete simulator_;
        simulator_ = nullptr;
    }
    // An ASSERT failure in SetUp keeps the test body from running against a missing simulator.
    void SetUp() override { ASSERT_NE(simulator_, nullptr) << "the simulator did not start"; }

    static std::vector<DeviceSpec> devices_;
    static devsim::Simulator* simulator_;
    static int block_;
};

std::vector<DeviceSpec> DevsimTest::devices_;
devsim::Simulator* DevsimTest::simulator_ = nullptr;
// The address block that every device of this suite lives in, passed to Camera and reused for the
// new address in the command test.
int DevsimTest::block_ = 5;

// Index 6 is left out because the command test changes that device, and index 7 is left out
// because it hangs. Index 8 accepts any request, and the client is still expected to report
// WsseDigest for it.
TEST_F(DevsimTest, EveryLoginKindGivesTheDeviceValues)
{
    struct Case {
        size_t device;
        OnvifAuthMethod method;
    };
    for (const Case& c : std::vector<Case>{{0, OnvifAuthMethod::WsseDigest},
                                           {1, OnvifAuthMethod::WsseText},
                                           {2, OnvifAuthMethod::HttpDigest},
                                           {3, OnvifAuthMethod::HttpDigest},
                                           {4, OnvifAuthMethod::WsseDigest},
                                           {5, OnvifAuthMethod::WsseDigest},
                                           {8, OnvifAuthMethod::WsseDigest}}) {
        const DeviceSpec& spec = devices_[c.device];
        SCOPED_TRACE(spec.model);
        // The 10 is the request time-out in seconds; COnvifManageTest checks that a request
        // carries a 10-second Timeout.
        COnvifManage onvif(10);
        ASSERT_EQ(onvif.Open(UrlOf(spec), spec.factory.user, spec.factory.password, nullptr, 8080, nullptr, nullptr),
                  0);

        const OnvifNetworkInterfacesResponse* interfaces = nullptr;
        ASSERT_EQ(onvif.GetNetworkInterfaces(interfaces), 0);
        // The client measures the device clock during its first operation. The offset must match
        // the skew within 2 seconds, and devices without a set skew must show about zero.
        EXPECT_NEAR(static_cast<double>(onvif.ClockOffset().count()), spec.clockSkewS, 2.0);
        ASSERT_NE(interfaces, nullptr);
        ASSERT_FALSE(interfaces->NetworkInterfaces.empty());
        ASSERT_TRUE(interfaces->NetworkInterfaces[0].Info);
        // The simulator reports the hardware address in lower case, while Camera writes it in
        // upper case, so the expected value is lowered first.
        std::string mac = spec.mac;
        for (char& ch : mac)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(interfaces->NetworkInterfaces[0].Info->HwAddress, mac);
        // FindByIPv4 must point at the same element the list holds, not at a copy.
        EXPECT_EQ(interfaces->FindByIPv4(spec.factory.ip), &interfaces->NetworkInterfaces[0]);

        const OnvifDeviceInformationResponse* info = nullptr;
        ASSERT_EQ(onvif.GetDeviceInformation(info), 0);
        EXPECT_EQ(info->Model, spec.model);
        EXPECT_EQ(info->FirmwareVersion, spec.firmware);

        const OnvifHostnameResponse* hostname = nullptr;
        ASSERT_EQ(onvif.GetHostname(hostname), 0);
        ASSERT_TRUE(hostname->HostnameInformation && hostname->HostnameInformation->Name);
        EXPECT_EQ(*hostname->HostnameInformation->Name, spec.factory.hostName);

        const OnvifNetworkProtocolsResponse* protocols = nullptr;
        ASSERT_EQ(onvif.GetNetworkProtocols(protocols), 0);
        ASSERT_FALSE(protocols->NetworkProtocols.empty());
        EXPECT_EQ(protocols->NetworkProtocols[0].Name, "HTTP");
        EXPECT_TRUE(protocols->NetworkProtocols[0].Enabled);
        EXPECT_EQ(protocols->NetworkProtocols[0].Port, std::vector<int>{kPort});

        EXPECT_EQ(onvif.LastAuthMethod(), c.method);
    }
}

// Each device that needs a login (indices 0 to 5) is tried with a wrong password, an unknown user
// and an empty password. Open still returns 0 because it contacts nobody. Each call then returns
// 10, and the failed call leaves the response pointer null.
TEST_F(DevsimTest, WrongCredentialsGiveTen)
{
    for (size_t i : {0u, 1u, 2u, 3u, 4u, 5u}) {
        const DeviceSpec& spec = devices_[i];
        SCOPED_TRACE(spec.model);
        for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
                 {spec.factory.user, "wrong"}, {"nobody", spec.factory.password}, {"admin", ""}}) {
            COnvifManage onvif(10);
            ASSERT_EQ(onvif.Open(UrlOf(spec), user, password), 0);
            const OnvifNetworkInterfacesResponse* interfaces = nullptr;
            EXPECT_EQ(onvif.GetNetworkInterfaces(interfaces), 10) << user << "/" << password;
            EXPECT_EQ(interfaces, nullptr);
            const OnvifDeviceInformationResponse* info = nullptr;
            EXPECT_EQ(onvif.GetDeviceInformation(info), 10);
        }
    }
}

TEST_F(DevsimTest, CommandsReachTheDevice)
{
    // Camera 7 is the one device this test may change. Its reboots, resets and new address would
    // upset the other tests if they used it.
    const DeviceSpec& spec = devices_[6];
    COnvifManage onvif(10);
    ASSERT_EQ(onvif.Open(UrlOf(spec), spec.factory.user, spec.factory.password), 0);

    std::string message;
    ASSERT_EQ(onvif.SystemReboot(&message), 0);
    EXPECT_FALSE(message.empty());
    // Each call copies the simulator's current view of the device, so the waits below see fresh
    // state. The dereference assumes the simulator knows this MAC.
    const auto device = [&] { return *simulator_->Device(spec.mac); };
    // The simulator carries a command out after it has answered; wait for the device to
    // be back from the restart the command causes.
    ASSERT_TRUE(test::WaitUntil([&] { return device().reboots == 1 && device().state == "online"; }));

    // Soft counts as a reset and Hard as a factory default. Each wait also requires "online", so
    // the next command is not sent to a restarting device.
    ASSERT_EQ(onvif.SetSystemFactoryDefault(COnvifManage::FactoryDefault::Soft), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return device().resets == 1 && device().state == "online"; }));
    ASSERT_EQ(onvif.SetSystemFactoryDefault(COnvifManage::FactoryDefault::Hard), 0);
    ASSERT_TRUE(test::WaitUntil([&] { return device().factoryDefaults == 1 && device().state == "online"; }));

    const OnvifNetworkInterfacesResponse* interfaces = nullptr;
    ASSERT_EQ(onvif.GetNetworkInterfaces(interfaces), 0);
    // The interface token comes from the device itself, and the commands below must echo it.
    const OnvifNetworkInterface* nic = interfaces->FindByIPv4(spec.factory.ip);
    ASSERT_NE(nic, nullptr);
    // The device's own refusal is a fault, not a refused login.
    EXPECT_EQ(onvif.SetNetworkInterfaces("wlan9", Ip(block_, 107), 24), ToInt(OnvifResult::Fault));
    EXPECT_EQ(onvif.SetNetworkInterfaces(nic->token, "10.1.2.3", 24), ToInt(OnvifResult::Fault));
    bool rebootNeeded = true;
    // rebootNeeded starts true, so the EXPECT_FALSE below proves the call wrote false into it.
    ASSERT_EQ(onvif.SetNetworkInterfaces(nic->token, Ip(block_, 107), 24, &rebootNeeded), 0);
    EXPECT_FALSE(rebootNeeded);
    // The new address shows up in the device's settings only some time after the reply, so it is
    // polled.
    EXPECT_TRUE(test::WaitUntil([&] { return device().settings.ip == Ip(block_, 107); }));
}

TEST_F(DevsimTest, HungCallIsAbortedWithinASecond)
{
    const DeviceSpec& spec = devices_[7];
    COnvifManage onvif(10);
    ASSERT_EQ(onvif.Open(UrlOf(spec), "admin", spec.factory.password), 0);
    // The call runs on its own thread, so this thread stays free to abort it.
    auto open = std::async(std::launch::async, [&] {
        const OnvifNetworkInterfacesResponse* interfaces = nullptr;
        return onvif.GetNetworkInterfaces(interfaces);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A zero wait only checks the state: the call must still be pending after 300 ms, which proves
    // the device is hanging.
    ASSERT_EQ(open.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const auto start = std::chrono::steady_clock::now();
    onvif.CloseSocket();
    onvif.Close();
    ASSERT_EQ(open.wait_for(std::chrono::seconds(1)), std::future_status::ready);
    EXPECT_EQ(open.get(), ToInt(OnvifResult::Aborted));
    // The clock starts before the aborts, so this bounds the time from abort to return, not the
    // whole call.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace orvane
