/*
 * Tests the quick-view path from configuration text to pictures. ParseMakerConfig and
 * PictureUrlOnServiceHost are checked on fixed strings. QuickViewReader then reads simulated maker
 * and ONVIF devices into a QuickViewInfo, whose channels carry picture addresses that
 * PictureFetcher downloads. Identity comes back as ordered name/value pairs searched with Find,
 * and each picture is judged only by its PNG signature. The fixture starts three simulated devices
 * for each test: a maker server with its own RTSP port, an ONVIF camera, and a maker device
 * reachable over HTTPS only.
 */
#include "quickview/PictureFetcher.h"
#include "quickview/PictureLoop.h"
#include "quickview/QuickViewReader.h"

#include "AddressBlock.h"
#include "CheckedStatus.h"
#include "Records.h"
#include "SimulatedDevices.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane {
namespace {

using test::Loopback;
using namespace std::chrono_literals;

// ORVANE_SOURCE_DIR is a string literal joined at compile time; the list turns a model code such
// as VKS-2104 into the descriptive name checked below.
const std::string kModelList = ORVANE_SOURCE_DIR "/data/ModelList.xml";

bool IsPng(const std::string& bytes)
{
    // rfind with start position 0 compares only at the beginning, so this is a prefix test for the
    // standard eight-byte PNG signature.
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

std::string Find(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& name)
{
    for (const auto& [key, value] : pairs)
        if (key == name)
            return value;
    // A fixed marker rather than an empty string, so a missing name shows up plainly in a failed
    // comparison and is never mistaken for an empty value.
    return "(missing)";
}

TEST(QuickViewConfig, NamesTheModelFromTheModelListAndBoundsWhatTheDeviceClaims)
{
    // The text uses CRLF line ends to check they are trimmed, a port of 99999 to check the range,
    // and describes a stream only for channel 2.
    const QuickViewInfo info = ParseMakerConfig(
        "model=VKS-2104\r\nfw_ver=2.1\r\ntotal_ch=2\r\ntotal_strm=1\r\nch2_strm1_codec=H264\r\nch2_strm1_res=720x480\r\n"
        "http_port=80\r\nrtsp_port=554\r\nbad_port=99999\r\noptions=PTZ\r\n",
        "http://10.0.0.5:80", kModelList);
    EXPECT_EQ(Find(info.identity, "Model"), "4-channel video server (VKS-2104)");
    EXPECT_EQ(Find(info.identity, "Type"), "Server");
    EXPECT_EQ(Find(info.identity, "Family"), "VekModel");
    EXPECT_EQ(Find(info.identity, "Firmware"), "2.1") << "no carriage return left";
    ASSERT_EQ(info.channels.size(), 2u);
    // Index 1 is channel 2: the vector counts from zero and the query from one, and the address is
    // the base passed to ParseMakerConfig plus the snapshot path.
    EXPECT_EQ(info.channels[1].pictureUrl, "http://10.0.0.5:80/cgi-bin/snapshot.cgi?ch=2");
    ASSERT_EQ(info.channels[1].streams.size(), 1u);
    EXPECT_EQ(info.channels[1].streams[0].codec, "H264");
    EXPECT_EQ(info.channels[1].streams[0].resolution, "720x480");
    const std::vector<std::pair<std::string, int>> ports{{"HTTP", 80}, {"RTSP", 554}};
    // Compared as a whole, so the order HTTP then RTSP matters and bad_port must be dropped rather
    // than clamped; options is not a port.
    EXPECT_EQ(info.ports, ports) << "a port beyond 65535 is left out";

    // A million channels are capped at QuickViewReader::kMaxChannels instead of being built, a
    // negative stream count gives no streams, and an empty model list path leaves the model
    // "unknown".
    const QuickViewInfo hostile = ParseMakerConfig("total_ch=1000000\ntotal_strm=-5\n", "http://h:1", "");
    EXPECT_EQ(hostile.channels.size(), static_cast<std::size_t>(QuickViewReader::kMaxChannels));
    EXPECT_TRUE(hostile.channels[0].streams.empty());
    EXPECT_EQ(Find(hostile.identity, "Model"), "unknown");
}

TEST(QuickViewConfig, APictureAddressOnAnotherHostMovesToTheServiceHost)
{
    const std::string service = "http://10.0.0.7:8080/onvif/device_service";
    struct Case {
        const char* picture;
        const char* expected;
    };
    // An address on the service host is kept as is, even with another scheme or port, as the https
    // case without 8080 shows; another host is swapped for the service host and port, keeping the
    // path and query; a non-HTTP scheme or unparsable text gives an empty string.
    const Case cases[] = {
        {"http://10.0.0.7:8080/snap.jpg?x=1", "http://10.0.0.7:8080/snap.jpg?x=1"},
        {"https://10.0.0.7/snap.jpg", "https://10.0.0.7/snap.jpg"},
        {"http://192.168.1.64/snap.jpg", "http://10.0.0.7:8080/snap.jpg"},
        {"http://evil.example:80/cgi?pw=1", "http://10.0.0.7:8080/cgi?pw=1"},
        {"rtsp://10.0.0.7/stream", ""},
        {"not an address", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureUrlOnServiceHost(c.picture, service), c.expected) << c.picture;
}

class QuickViewOnDevices : public testing::Test {
protected:
    void SetUp() override
    {
        simulator_ = test::StartSimulator(
            std::vector<devsim::DeviceSpec>{
                test::FamilyDevice("02:A7:F1:12:04:01", "VekModel", Loopback(block_, 1),
                                   {{"model", "VKS-2104"}, {"camera_type", "Server"}, {"rtsp_port", 1554}}),
                test::OnvifCamera("0A:4B:10:12:04:02", Loopback(block_, 2), {{"onvif_auth", "any"}}),
                test::FamilyDevice("02:A7:F1:12:04:03", "LunModel", Loopback(block_, 3),
                                   {{"http", false}, {"https", true}, {"https_port", 8443}}),
            },
            test::PortsAsGiven(test::RestartingIn(300)));
        ASSERT_TRUE(simulator_);
    }

    std::unique_ptr<devsim::Simulator> simulator_;
    int block_ = 0;
};

TEST_F(QuickViewOnDevices, ReadsAMakerDeviceAndFetchesEachChannelsPicture)
{
    QuickViewReader reader;
    QuickViewInfo info;
    std::string error;
    // ReadMaker takes the config.txt address, the credentials and the model list path, and fills
    // info or error.
    ASSERT_TRUE(reader.ReadMaker("http://" + Loopback(block_, 1) + ":8080/config.txt", "admin", "qilto", kModelList,
                                 info, error))
        << error;
    EXPECT_EQ(Find(info.identity, "Model"), "4-channel video server (VKS-2104)");
    EXPECT_EQ(Find(info.identity, "Firmware"), "1.0.0");
    ASSERT_EQ(info.channels.size(), 4u);
    EXPECT_EQ(info.channels[3].streams.size(), 2u);
    // The RTSP entry is searched for rather than indexed, because the port list holds other
    // entries too.
    bool rtsp = false;
    for (const auto& [name, port] : info.ports)
        rtsp = rtsp || (name == "RTSP" && port == 1554);
    EXPECT_TRUE(rtsp);

    for (const QuickViewChannel& channel : info.channels) {
        // Each channel's own picture address is fetched with the same credentials as the read.
        PictureFetcher fetcher(channel.pictureUrl, "admin", "qilto");
        std::string bytes;
        EXPECT_TRUE(fetcher.Fetch(bytes, error)) << channel.pictureUrl << ": " << error;
        EXPECT_TRUE(IsPng(bytes)) << channel.pictureUrl;
    }
    // Same address with a wrong password: Fetch must fail with exactly the sentence ReadMaker
    // gives below, so both paths report a refused login the same way.
    PictureFetcher wrong(info.channels[0].pictureUrl, "admin", "nope");
    std::string bytes;
    EXPECT_FALSE(wrong.Fetch(bytes, error));
    EXPECT_EQ(error, "The device refused the login.");

    QuickViewReader refused;
    // A fresh reader with the wrong password; info is passed again as output, but only the error
    // text is checked.
    EXPECT_FALSE(refused.ReadMaker("http://" + Loopback(block_, 1) + ":8080/config.txt", "admin", "nope", kModelList,
                                   info, error));
    EXPECT_EQ(error, "The device refused the login.");
}

// A device that speaks only HTTPS is given an https:// address; its pictures come the
// same way.
TEST_F(QuickViewOnDevices, ReadsAMakerDeviceOverHttps)
{
    QuickViewReader reader;
    QuickViewInfo info;
    std::string error;
    ASSERT_TRUE(reader.ReadMaker("https://" + Loopback(block_, 3) + ":8443/config.txt", "admin", "qilto", kModelList,
                                 info, error))
        << error;
    ASSERT_FALSE(info.channels.empty());
    // rfind at position 0 is a prefix test: the picture address must keep the https scheme and
    // port 8443 of the config address.
    EXPECT_EQ(info.channels[0].pictureUrl.rfind("https://" + Loopback(block_, 3) + ":8443/", 0), 0u)
        << info.channels[0].pictureUrl;
    PictureFetcher fetcher(info.channels[0].pictureUrl, "admin", "qilto");
    std::string bytes;
    EXPECT_TRUE(fetcher.Fetch(bytes, error)) << error;
    EXPECT_TRUE(IsPng(bytes));
}

TEST_F(QuickViewOnDevices, ReadsAnOnvifDevicesProfilesAndItsSnapshot)
{
    QuickViewReader reader;
    QuickViewInfo info;
    std::string error;
    const std::string service = "http://" + Loopback(block_, 2) + ":8080/onvif/device_service";
    ASSERT_TRUE(reader.ReadOnvif(service, "admin", "qilto", info, error)) << error;
    EXPECT_EQ(Find(info.identity, "Manufacturer"), "Other");
    EXPECT_EQ(Find(info.identity, "Model"), "OV-T");
    ASSERT_EQ(info.channels.size(), 1u);
    ASSERT_FALSE(info.channels[0].streams.empty());
    const QuickViewStream& profile = info.channels[0].streams[0];
    EXPECT_EQ(profile.name, "mainStream");
    EXPECT_EQ(profile.codec, "H264");
    EXPECT_EQ(profile.resolution, "1920x1080");
    // Frame rate and bit rate are joined into the profile's detail text.
    EXPECT_EQ(profile.detail, "25 fps, 4096 kbit/s");
    // The snapshot address comes back on the service's own host and port.
    EXPECT_EQ(info.channels[0].pictureUrl, "http://" + Loopback(block_, 2) + ":8080/cgi-bin/snapshot.cgi?ch=1");
    bool http = false;
    for (const auto& [name, port] : info.ports)
        http = http || (name == "HTTP" && port == 8080);
    EXPECT_TRUE(http);

    PictureFetcher fetcher(info.channels[0].pictureUrl, "admin", "qilto");
    std::string bytes;
    ASSERT_TRUE(fetcher.Fetch(bytes, error)) << error;
    EXPECT_TRUE(IsPng(bytes));

    QuickViewReader refused;
    EXPECT_FALSE(refused.ReadOnvif(service, "admin", "nope", info, error));
    EXPECT_EQ(error, "The device refused the login.");
}

TEST_F(QuickViewOnDevices, ThePictureLoopKeepsFetchingUntilStopped)
{
    std::atomic<int> pictures{0};
    std::atomic<int> failures{0};
    PictureLoop loop;
    loop.Start(
        "http://" + Loopback(block_, 1) + ":8080/cgi-bin/snapshot.cgi?ch=2", "admin", "qilto", 50ms,
        [&](bool ok, const std::string& bytes, const std::string&) { ++(ok && IsPng(bytes) ? pictures : failures); });
    // Waits up to 1000 × 10 ms, about ten seconds, for three pictures.
    for (int i = 0; i < 1000 && pictures < 3; ++i)
        std::this_thread::sleep_for(10ms);
    const auto stopping = std::chrono::steady_clock::now();
    loop.Stop();
    // Stop is timed and must return within ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 10s);
    EXPECT_GE(pictures.load(), 3);
    EXPECT_EQ(failures.load(), 0);
    const int seen = pictures;
    // Four 50 ms intervals; any callback after Stop would raise the count taken just before.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(pictures.load(), seen) << "no picture after Stop";
}

}  // namespace
}  // namespace orvane
