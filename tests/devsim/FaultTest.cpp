/*
 * Starts simulators whose devices carry configured faults and checks from outside, over raw TCP
 * and UDP, how each fault shows. The Faults fixture places nine devices in one address block, with
 * host n carrying the nth fault from its list, so a test reaches a fault by host number through
 * Ip. OfflineFault runs without the fixture because it also drives the simulator's offline, modify
 * and restart calls directly.
 */
#include "TestSupport.h"

#include "devsim/SearchProtocol.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

// A minimal GET that asks the server to close the connection after answering.
const std::string kGet = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

DeviceSpec Faulty(int block, int host, json faults)
{
    // The MAC's last field is 10 + host in decimal, for example "11" for host 1, which keeps each
    // device in the block distinct.
    return Spec({{"mac", "02:A7:F1:04:00:" + std::to_string(10 + host)},
                 {"family", "VekModel"},
                 {"model", "VKC-1300"},
                 {"ip", Ip(block, host)},
                 {"http_port", 8080},
                 {"wsd", true},
                 {"faults", faults}});
}

class Faults : public ::testing::Test {
protected:
    // Each test has its own address block, so the tests may run side by side.
    void Start(int block)
    {
        block_ = block;
        // Host n carries the nth fault. A fault with "on" is limited to the listed services.
        simulator_ = StartSimulator(
            {
                Faulty(block, 1, {{{"kind", "hang"}}}),
                Faulty(block, 2, {{{"kind", "reset"}}}),
                Faulty(block, 3, {{{"kind", "malformed_http"}}}),
                Faulty(block, 4, {{{"kind", "http_500"}, {"on", {"web"}}}}),
                Faulty(block, 5, {{{"kind", "slow"}, {"delay_ms", 400}}}),
                Faulty(block, 6, {{{"kind", "wrong_ports"}, {"port_offset", 1000}}}),
                Faulty(block, 7, {{{"kind", "malformed_xml"}}}),
                Faulty(block, 8, {{{"kind", "silent"}}}),
                Faulty(block, 9, {{{"kind", "hang"}, {"on", {"onvif"}}}}),
            },
            PortsAsGiven());
        ASSERT_TRUE(simulator_);
    }
    std::string Ip(int host) const { return test::Ip(block_, host); }
    int block_ = 0;
    std::unique_ptr<Simulator> simulator_;
    UdpClient client_;
};

TEST_F(Faults, BrokenWebServers)
{
    Start(31);
    // A hang accepts the connection but never answers, so the read runs out its 700 ms.
    const RawExchange hang = ExchangeRaw(Ip(1), 8080, kGet, 700);
    EXPECT_TRUE(hang.connected);
    EXPECT_TRUE(hang.timedOut);
    EXPECT_TRUE(hang.data.empty());

    // A reset closes the connection without sending data, well before the timeout.
    const RawExchange reset = ExchangeRaw(Ip(2), 8080, kGet, 3000);
    EXPECT_TRUE(reset.connected);
    EXPECT_TRUE(reset.data.empty());
    EXPECT_FALSE(reset.timedOut);

    const RawExchange garbage = ExchangeRaw(Ip(3), 8080, kGet, 3000);
    EXPECT_FALSE(garbage.data.empty());
    // A malformed_http device sends bytes, but not a status line beginning with HTTP/.
    EXPECT_NE(garbage.data.rfind("HTTP/", 0), 0u);

    const RawExchange failing = ExchangeRaw(Ip(4), 8080, kGet, 3000);
    EXPECT_EQ(failing.data.rfind("HTTP/1.1 500 ", 0), 0u) << failing.data;

    const auto started = std::chrono::steady_clock::now();
    const RawExchange slow = ExchangeRaw(Ip(5), 8080, kGet, 5000);
    EXPECT_EQ(slow.data.rfind("HTTP/1.1 200 ", 0), 0u);
    // The slow device delays its answer by 400 ms, and the check allows 10 ms less than that.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(390));

    // A silent device never talks: the connection is refused at once.
    const RawExchange silent = ExchangeRaw(Ip(8), 8080, kGet, 3000);
    EXPECT_TRUE(silent.data.empty());
    EXPECT_FALSE(silent.timedOut);
}

TEST_F(Faults, FaultsLimitedToOneServiceLeaveTheOthersAlone)
{
    Start(33);
    // Hanging ONVIF, working web pages.
    EXPECT_EQ(ExchangeRaw(Ip(9), 8080, kGet, 3000).data.rfind("HTTP/1.1 200 ", 0), 0u);
    const std::string soap = "<e/>";
    const RawExchange onvif = ExchangeRaw(
        Ip(9), 8080,
        "POST /onvif/device_service HTTP/1.1\r\nContent-Length: " + std::to_string(soap.size()) + "\r\n\r\n" + soap,
        600);
    EXPECT_TRUE(onvif.timedOut);
    // The web-only 500 device still answers searches.
    EXPECT_TRUE(client_.Ask(Ip(4), kSearchPort, SearchDatagram()));
}

TEST_F(Faults, LiesAndBrokenReplies)
{
    Start(34);
    auto reply = client_.Ask(Ip(6), kSearchPort, SearchDatagram());
    ASSERT_TRUE(reply);
    // port_offset 1000 makes the search reply advertise 9080 instead of the real 8080.
    EXPECT_EQ((*InfoOf(reply->data))["http_port"], "9080");
    // It still serves its real port.
    EXPECT_EQ(ExchangeRaw(Ip(6), 8080, kGet, 3000).data.rfind("HTTP/1.1 200 ", 0), 0u);

    reply = client_.Ask(Ip(7), kSearchPort, SearchDatagram());
    ASSERT_TRUE(reply);
    // malformed_xml breaks both replies: InfoOf cannot read the search reply, and the probe reply
    // lacks its closing envelope tag.
    EXPECT_FALSE(InfoOf(reply->data));
    reply = client_.Ask(Ip(7), 3702, ProbeDatagram());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->data.find("</SOAP-ENV:Envelope>"), std::string::npos);

    EXPECT_FALSE(client_.Ask(Ip(8), kSearchPort, SearchDatagram(), 300));
    EXPECT_FALSE(client_.Ask(Ip(8), 3702, ProbeDatagram(), 300));
    EXPECT_FALSE(client_.Ask(Ip(1), kSearchPort, SearchDatagram(), 300));  // hangs do not answer UDP either
}

TEST(OfflineFault, DeviceComesBackAfterItsWindow)
{
    auto simulator = StartSimulator({Spec({{"mac", "02:A7:F1:04:01:01"},
                                           {"ip", Ip(32, 1)},
                                           {"http_port", 8080},
                                           {"faults", {{{"kind", "offline"}, {"duration_ms", 600}}}}})},
                                    PortsAsGiven());
    ASSERT_TRUE(simulator);
    UdpClient client;
    // The offline window starts with the simulator, so the device is offline before any request.
    EXPECT_EQ(simulator->Device("02A7F1040101")->state, "offline");
    EXPECT_FALSE(client.Ask(Ip(32, 1), kSearchPort, SearchDatagram(), 100));
    std::optional<Datagram> reply;
    // Up to 40 tries of 250 ms each give the 600 ms window ample time to pass.
    for (int i = 0; i < 40 && !reply; ++i)
        reply = client.Ask(Ip(32, 1), kSearchPort, SearchDatagram(), 250);
    EXPECT_TRUE(reply);
    EXPECT_EQ(simulator->Device("02A7F1040101")->state, "online");

    std::string error;
    // SetOffline accepts the MAC in lower case with colons. While offline, the device answers
    // neither searches nor HTTP.
    ASSERT_TRUE(simulator->SetOffline("02:a7:f1:04:01:01", 60000, error));
    EXPECT_FALSE(client.Ask(Ip(32, 1), kSearchPort, SearchDatagram(), 200));
    EXPECT_TRUE(ExchangeRaw(Ip(32, 1), 8080, kGet, 3000).data.empty());
    // Clearing the faults and restarting with no offline time brings the device back, although the
    // 60 s offline period has not run out.
    ASSERT_TRUE(simulator->ModifyDevice("02A7F1040101", {{"faults", json::array()}}, error)) << error;
    ASSERT_TRUE(simulator->Restart("02A7F1040101", 0, error));
    EXPECT_TRUE(client.Ask(Ip(32, 1), kSearchPort, SearchDatagram()));
}

}  // namespace
}  // namespace orvane::devsim
