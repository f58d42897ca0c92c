/*
 * Tests the search protocol at two levels: ParseSearchRequest and BuildSearchReply as plain
 * functions, then a simulator on loopback answering UDP requests on kSearchPort. The
 * SearchOnLoopback fixture builds a camera's JSON in a numbered address block and keeps one
 * UdpClient per test. Each test uses its own block so simulators do not share addresses. Commands
 * are checked both by the reply datagram and by reading the device back with Simulator::Device.
 */
#include "TestSupport.h"

#include "devsim/SearchProtocol.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

TEST(SearchProtocol, ParsesRequestsAndDropsEverythingElse)
{
    const auto search = ParseSearchRequest("<request seq=\"9\" cmd=\"search\"/>");
    ASSERT_TRUE(search);
    // A request without a version attribute is read as version 1.
    EXPECT_EQ(search->version, 1);
    EXPECT_EQ(search->seq, "9");
    const auto assign = ParseSearchRequest(
        "<?xml version=\"1.0\"?><request version=\"1\" seq=\"x\" cmd=\"assign_ip\" mac=\"02a7f1-00-00-05\" "
        "ip=\"127.0.0.2\" new_ip=\"127.0.0.3\"><extra/></request>");
    ASSERT_TRUE(assign);
    // Other spellings of the hardware address are normalised to upper-case colon form. An XML
    // declaration and extra child elements do not stop parsing.
    EXPECT_EQ(assign->mac, "02:A7:F1:00:00:05");
    EXPECT_EQ(assign->newIp, "127.0.0.3");
    EXPECT_EQ(ParseSearchRequest("<request cmd=\"maintenance\" code=\"1012\"/>")->code, 1012);

    // Rejected inputs: empty, not XML, a root other than request, a request without cmd, an
    // unclosed element, and an attribute of 5000 characters.
    for (const std::string& junk : {std::string(), std::string("not xml"), std::string("<reply cmd=\"search\"/>"),
                                    std::string("<request seq=\"1\"/>"), std::string("<request cmd=\"search\">"),
                                    "<request cmd=\"search\" pad=\"" + std::string(5000, 'x') + "\"/>"})
        EXPECT_FALSE(ParseSearchRequest(junk)) << junk.substr(0, 40);
}

TEST(SearchProtocol, ReplyCarriesEveryInfoAttributeEscaped)
{
    InfoRecord info;
    info.ip = "127.0.0.9";
    info.camName = "Gate \"A\" & <B>";
    info.mac = "02:A7:F1:00:00:09";
    info.httpPort = 8080;
    info.ssl = 2;
    // The reply is parsed back with InfoOf, so quotes, ampersand and angle brackets in cam_name
    // must be escaped and restored. Fields left unset in info still appear as attributes.
    const auto parsed = InfoOf(BuildSearchReply("7", info));
    ASSERT_TRUE(parsed);
    for (const char* name : {"ip", "linklocal_ip", "wireless_ip", "name", "cam_name", "mac", "model", "fw",
                             "customer_model", "customer", "video_port", "http_port", "https_port", "ssl"})
        EXPECT_TRUE(parsed->contains(name)) << name;
    EXPECT_EQ((*parsed)["cam_name"], "Gate \"A\" & <B>");
    // Numbers come back as attribute strings.
    EXPECT_EQ((*parsed)["http_port"], "8080");
    EXPECT_EQ((*parsed)["ssl"], "2");
}

class SearchOnLoopback : public ::testing::Test {
protected:
    static json Camera(int block, int host)
    {
        // Host 1 gets a MAC ending in 11 and a zeroconf address at host 101 of the same block, so
        // each device answers on two addresses.
        return {{"mac", "02:A7:F1:01:00:" + std::to_string(10 + host)},
                {"model", "VKC-1300"},
                {"family", "VekModel"},
                {"customer", "TAVEN"},
                {"ip", Ip(block, host)},
                {"zeroconf_ip", Ip(block, 100 + host)},
                {"cam_name", "Lobby"},
                {"firmware", "3.4.19"},
                {"http_port", 8080},
                {"https", true},
                {"https_port", 8443}};
    }
    UdpClient client_;
};

TEST_F(SearchOnLoopback, AnswersFromTheAddressItWasAskedOn)
{
    auto simulator = StartSimulator({Spec(Camera(1, 1))}, PortsAsGiven());
    ASSERT_TRUE(simulator);
    // Asked on either address, the reply comes from that address. Its info still reports the main
    // address as ip and the zeroconf one as linklocal_ip.
    for (const std::string& address : {Ip(1, 1), Ip(1, 101)}) {
        const auto reply = client_.Ask(address, kSearchPort, SearchDatagram("42"));
        ASSERT_TRUE(reply) << address;
        EXPECT_EQ(reply->from, address);
        const auto info = InfoOf(reply->data);
        ASSERT_TRUE(info);
        EXPECT_EQ((*info)["ip"], Ip(1, 1));
        EXPECT_EQ((*info)["linklocal_ip"], Ip(1, 101));
        EXPECT_EQ((*info)["mac"], "02:A7:F1:01:00:11");
        EXPECT_EQ((*info)["customer"], "TAVEN");
        EXPECT_EQ((*info)["http_port"], "8080");
        EXPECT_EQ((*info)["https_port"], "8443");
        EXPECT_EQ((*info)["ssl"], "2");
        // The reply echoes the request's seq.
        EXPECT_NE(reply->data.find("seq=\"42\""), std::string::npos);
    }
    // Nobody else answers, and junk gets no answer at all.
    EXPECT_FALSE(client_.Ask(Ip(1, 2), kSearchPort, SearchDatagram(), 300));
    EXPECT_FALSE(client_.Ask(Ip(1, 1), kSearchPort, "<request/>", 300));
    const auto status = simulator->Device("02:A7:F1:01:00:11");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->counters.search, 3u);
    EXPECT_GT(status->lastSearchReplyMs, 0);
    // The simulator-wide last reply time equals this device's, the only one running.
    EXPECT_EQ(simulator->Stats().lastSearchReplyMs, status->lastSearchReplyMs);
}

TEST_F(SearchOnLoopback, AssignIpMovesTheDevice)
{
    json other = Camera(2, 2);
    other["mac"] = "02:A7:F1:01:00:99";
    auto simulator = StartSimulator({Spec(Camera(2, 1)), Spec(other)}, PortsAsGiven());
    ASSERT_TRUE(simulator);
    const auto ask = [&](const std::string& address, const std::string& mac, const std::string& newIp,
                         const std::string& seq) {
        return client_.Ask(address, kSearchPort,
                           "<request version=\"1\" seq=\"" + seq + "\" cmd=\"assign_ip\" mac=\"" + mac + "\" ip=\"" +
                               address + "\" new_ip=\"" + newIp + "\"/>",
                           500);
    };
    // Another device's hardware address: silence; an address in use or off loopback: an error.
    EXPECT_FALSE(ask(Ip(2, 1), "02:A7:F1:01:00:99", Ip(2, 50), "1"));
    // The same MAC without separators still matches. The target is the other device's address, so
    // the reply is an error naming "in use".
    auto refused = ask(Ip(2, 1), "02a7f1010011", Ip(2, 2), "2");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->data.find("status=\"error\""), std::string::npos);
    EXPECT_NE(refused->data.find("in use"), std::string::npos);
    refused = ask(Ip(2, 1), "02:A7:F1:01:00:11", "10.0.0.5", "3");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->data.find("loopback"), std::string::npos);
    // A netmask or gateway it cannot read: refused, nothing changes.
    int seq = 10;
    // A non-contiguous mask, a non-number and a gateway with three parts are each refused, and
    // afterwards the device is still at Ip(2, 1).
    for (const char* extra : {"netmask=\"255.0.255.0\"", "netmask=\"x\"", "gateway=\"10.0.0\""}) {
        refused = client_.Ask(Ip(2, 1), kSearchPort,
                              "<request version=\"1\" seq=\"" + std::to_string(++seq) +
                                  "\" cmd=\"assign_ip\" "
                                  "mac=\"02:A7:F1:01:00:11\" ip=\"" +
                                  Ip(2, 1) + "\" new_ip=\"" + Ip(2, 60) + "\" " + extra + "/>",
                              500);
        ASSERT_TRUE(refused) << extra;
        EXPECT_NE(refused->data.find("status=\"error\""), std::string::npos) << extra;
    }
    EXPECT_EQ(simulator->Device("02A7F1010011")->settings.ip, Ip(2, 1));

    // Lower-case colon form also matches. The ok reply comes from the old address, the one asked,
    // and names the new ip.
    const auto done = ask(Ip(2, 1), "02:a7:f1:01:00:11", Ip(2, 50), "4");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->from, Ip(2, 1));
    EXPECT_NE(done->data.find("status=\"ok\""), std::string::npos);
    EXPECT_NE(done->data.find("ip=\"" + Ip(2, 50) + "\""), std::string::npos);

    // After the move the old address is silent and the new one answers with the new ip in its
    // info.
    EXPECT_FALSE(client_.Ask(Ip(2, 1), kSearchPort, SearchDatagram(), 300));
    const auto moved = client_.Ask(Ip(2, 50), kSearchPort, SearchDatagram());
    ASSERT_TRUE(moved);
    EXPECT_EQ((*InfoOf(moved->data))["ip"], Ip(2, 50));
    const auto status = simulator->Device("02A7F1010011");
    EXPECT_EQ(status->settings.ip, Ip(2, 50));
    EXPECT_EQ(status->moves, 1);
    // Curl is expected to report status 0 when curl is missing. With curl, the HTTP service must
    // have moved to the new address along with search.
    EXPECT_EQ(Curl("-u admin:qilto -d app=get http://" + Ip(2, 50) + ":8080/system/network.php").status,
              HaveCurl() ? 200 : 0);
}

TEST_F(SearchOnLoopback, MaintenanceCommandsChangeTheDevice)
{
    json camera = Camera(3, 1);
    camera["restart_ms"] = 400;
    auto simulator = StartSimulator({Spec(camera)}, PortsAsGiven());
    ASSERT_TRUE(simulator);
    std::string error;
    // Name, password and address are changed before any command, so reset and factory default
    // below can be seen to restore some and keep others. All commands go to Ip(3, 7).
    ASSERT_TRUE(simulator->ModifyDevice("02:A7:F1:01:00:11",
                                        {{"cam_name", "Changed"}, {"password", "new"}, {"ip", Ip(3, 7)}}, error))
        << error;
    const auto command = [&](int code, const std::string& seq) {
        return client_.Ask(Ip(3, 7), kSearchPort,
                           "<request version=\"1\" seq=\"" + seq + "\" cmd=\"maintenance\" code=\"" +
                               std::to_string(code) + "\" mac=\"02:A7:F1:01:00:11\" ip=\"" + Ip(3, 7) + "\"/>",
                           1000);
    };
    // Polls up to 100 times at 50 ms, about five seconds, for the device to come back online after
    // a restart.
    const auto waitOnline = [&] {
        for (int i = 0; i < 100 && simulator->Device("02A7F1010011")->state != "online"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return simulator->Device("02A7F1010011")->state == "online";
    };

    // A client repeats a command it heard no answer to: the device answers again but acts
    // once (with a restart of no length it is back at once to hear the repeat).
    ASSERT_TRUE(simulator->ModifyDevice("02A7F1010011", {{"restart_ms", 0}}, error)) << error;
    ASSERT_TRUE(command(1006, "r1"));
    ASSERT_TRUE(command(1006, "r1"));
    EXPECT_EQ(simulator->Device("02A7F1010011")->reboots, 1);
    ASSERT_TRUE(simulator->ModifyDevice("02A7F1010011", {{"restart_ms", 400}}, error)) << error;
    ASSERT_TRUE(command(1006, "r1b"));
    EXPECT_EQ(simulator->Device("02A7F1010011")->state, "restarting");
    // During the 400 ms restart, a search with a 100 ms wait gets no reply.
    EXPECT_FALSE(client_.Ask(Ip(3, 7), kSearchPort, SearchDatagram(), 100));
    ASSERT_TRUE(waitOnline());

    // Reset keeps the address and the login, restores the rest.
    ASSERT_TRUE(command(1010, "r2"));
    auto status = simulator->Device("02A7F1010011");
    // Code 1010 put cam_name back to the fixture's "Lobby" while password and ip keep the values
    // set above.
    EXPECT_EQ(status->settings.camName, "Lobby");
    EXPECT_EQ(status->settings.password, "new");
    EXPECT_EQ(status->settings.ip, Ip(3, 7));
    ASSERT_TRUE(waitOnline());

    // Code 1011 is not a known command, and the device answers with an "unknown code" error
    // instead of staying silent.
    const auto unknown = command(1011, "r3");
    ASSERT_TRUE(unknown);
    EXPECT_NE(unknown->data.find("unknown code"), std::string::npos);

    // Factory default restores the login and the factory address as well.
    ASSERT_TRUE(command(1012, "r4"));
    status = simulator->Device("02A7F1010011");
    EXPECT_EQ(status->settings.password, "qilto");
    // Code 1012 brings back the scenario's password and the factory address Ip(3, 1) and counts
    // one factory default. The last search shows the device answering there.
    EXPECT_EQ(status->settings.ip, Ip(3, 1));
    EXPECT_EQ(status->factoryDefaults, 1);
    ASSERT_TRUE(waitOnline());
    EXPECT_TRUE(client_.Ask(Ip(3, 1), kSearchPort, SearchDatagram()));
}

}  // namespace
}  // namespace orvane::devsim
