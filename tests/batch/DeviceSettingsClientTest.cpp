/*
 * Tests DeviceSettingsClient against simulated devices. It covers form encoding of request fields,
 * reading and writing settings over HTTP and HTTPS, and the reply kind each broken connection
 * reports. It also checks that a rejected write and a damaged firmware upload leave the device
 * unchanged, and that Abort from another thread ends a request. The fixture starts a VekModel
 * device serving both ports, an ONVIF camera from another maker and a device whose web requests
 * hang.
 */
#include "batch/DeviceSettingsClient.h"

#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"
#include "batch/FirmwareFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvane {
namespace {

using test::Loopback;

TEST(FormEncode, EncodesEveryByteOutsideTheUnreservedSet)
{
    // Space, ampersand, equals sign and percent are each encoded as %XX in upper-case hex, while
    // the separators between pairs stay literal.
    EXPECT_EQ(FormEncode({{"app", "set"}, {"pwd", "a b&c=d%"}}), "app=set&pwd=a%20b%26c%3Dd%25");
    // Non-ASCII text is encoded byte by byte from UTF-8: ü is the two bytes C3 BC, and the line
    // break becomes %0D%0A.
    EXPECT_EQ(FormEncode({{"cam_name", "Küche\r\n"}}), "cam_name=K%C3%BCche%0D%0A");
    // Slash is encoded too, but the four unreserved marks -._~ pass through; an empty field list
    // gives an empty string.
    EXPECT_EQ(FormEncode({{"time_zone", "Europe/Berlin"}, {"x", "-._~"}}), "time_zone=Europe%2FBerlin&x=-._~");
    EXPECT_EQ(FormEncode({}), "");
}

class DeviceSettingsClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:01:01", "VekModel", Loopback(block_, 1),
                                   {{"https", true}, {"https_port", 8443}}),
                test::OnvifCamera("0A:4B:10:12:01:02", Loopback(block_, 2)),
                test::FamilyDevice("02:A7:F1:12:01:03", "TorModel", Loopback(block_, 3),
                                   {{"faults", {{{"kind", "hang"}, {"on", {"web"}}}}}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
    }

    // Secure logins use port 8443 and plain ones use 8080, matching the ports the first device
    // serves.
    DeviceLogin Login(int host, const std::string& password = "qilto", bool secure = false)
    {
        return DeviceLogin{Loopback(block_, host), static_cast<std::uint16_t>(secure ? 8443 : 8080), secure, "admin",
                           password};
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
};

TEST_F(DeviceSettingsClientTest, ReadsAndWritesOverHttpAndHttps)
{
    // The same device is read and written once per protocol, with a different host name each time,
    // so the second write is visibly applied.
    for (const bool secure : {false, true}) {
        DeviceSettingsClient client(Login(1, "qilto", secure));
        const DeviceReply read = client.ReadSettings();
        ASSERT_TRUE(read.Ok()) << DescribeReply(read);
        EXPECT_EQ(read.Value("model"), "VekModel-T");
        EXPECT_EQ(read.Value("fw_ver"), "1.0.0");
        EXPECT_EQ(read.Value("net_ip"), Loopback(block_, 1));
        const std::string name = secure ? "over-tls" : "plain";
        // The ampersand in the camera name checks that encoded values reach the device intact.
        const DeviceReply written = client.WriteSettings({{"host_name", name}, {"cam_name", "Hall & Door"}});
        ASSERT_TRUE(written.Ok()) << DescribeReply(written);
        EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:01:01").hostName, name);
        EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:01:01").camName, "Hall & Door");
    }
}

TEST_F(DeviceSettingsClientTest, SaysWhyARequestFailed)
{
    struct Case {
        const char* what;
        DeviceLogin login;
        DeviceReplyKind kind;
    };
    // Each case makes one read fail in a different way and must map to its own reply kind with a
    // non-empty description. TLS to a plain port counts as unreachable, not as a refused login.
    const Case cases[] = {
        {"wrong password", Login(1, "nope"), DeviceReplyKind::LoginRefused},
        {"other maker's device", Login(2), DeviceReplyKind::NotSupported},
        {"closed port", DeviceLogin{Loopback(block_, 1), 8081, false, "admin", "qilto"}, DeviceReplyKind::Unreachable},
        {"TLS to a plain port", DeviceLogin{Loopback(block_, 1), 8080, true, "admin", "qilto"},
         DeviceReplyKind::Unreachable},
    };
    for (const Case& c : cases) {
        // The shorter limit keeps the unreachable cases from waiting long.
        DeviceSettingsClient client(c.login, 3000);
        const DeviceReply reply = client.ReadSettings();
        EXPECT_EQ(reply.kind, c.kind) << c.what << ": " << DescribeReply(reply);
        EXPECT_FALSE(DescribeReply(reply).empty());
    }
}

TEST_F(DeviceSettingsClientTest, ARefusedChangeChangesNothingAndCarriesTheDevicesReason)
{
    const devsim::DeviceSettings before = test::SettingsOf(*simulator_, "02:A7:F1:12:01:01");
    DeviceSettingsClient client(Login(1));
    // The host name is valid, but the mask's set bits are not contiguous. The device rejects the
    // whole write, so the host name must stay as before and the reply must name the bad field.
    const DeviceReply reply = client.WriteSettings({{"host_name", "new-name"}, {"net_mask", "255.0.255.0"}});
    EXPECT_EQ(reply.kind, DeviceReplyKind::Refused);
    EXPECT_NE(reply.message.find("net_mask"), std::string::npos) << reply.message;
    EXPECT_NE(DescribeReply(reply).find("net_mask"), std::string::npos);
    EXPECT_EQ(test::SettingsOf(*simulator_, "02:A7:F1:12:01:01").hostName, before.hostName);
}

TEST_F(DeviceSettingsClientTest, TheDeviceRefusesADamagedFirmwareFileAndKeepsItsVersion)
{
    std::string bytes = FirmwareFile::Build("VekModel", "2.0.0", std::string(2000, 'f'));
    // Flips one bit in the payload and keeps the file the right size, so only a content check can
    // catch the change.
    bytes[1500] ^= 1;
    DeviceSettingsClient client(Login(1));
    const DeviceReply reply = client.UploadFirmware(bytes, DeviceSettingsClient::UploadTarget::Upgrade, 0);
    EXPECT_EQ(reply.kind, DeviceReplyKind::Refused);
    EXPECT_NE(reply.message.find("damaged"), std::string::npos) << reply.message;
    EXPECT_EQ(test::FirmwareOf(*simulator_, "02:A7:F1:12:01:01"), "1.0.0");
    // No reboot shows the device rejected the file before installing anything.
    EXPECT_EQ(simulator_->Device("02:A7:F1:12:01:01")->reboots, 0);
}

TEST_F(DeviceSettingsClientTest, AbortEndsARequestToAHungDeviceAtOnce)
{
    // The long limit means only Abort can end the read within the 30 s check.
    DeviceSettingsClient client(Login(3), 60000);
    std::thread aborter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Called from a second thread while ReadSettings is blocked on the hung device.
        client.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    const DeviceReply reply = client.ReadSettings();
    aborter.join();
    EXPECT_EQ(reply.kind, DeviceReplyKind::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Final: later requests fail too.
    EXPECT_EQ(client.ReadSettings().kind, DeviceReplyKind::Aborted);
}

}  // namespace
}  // namespace orvane
