/*
 * Drives a running simulator through its HTTP control channel with curl. It checks both the JSON
 * answers and the device behaviour they cause on the network. The ControlChannel fixture starts
 * one device in a test-specific address block, sends requests with Control and parses replies with
 * Json. UdpClient then queries the devices to confirm additions, moves, faults and removals. Start
 * must run before Control or Ip, since both read the simulator and block it sets up.
 */
#include "TestSupport.h"

#include "devsim/SearchProtocol.h"

#include <gtest/gtest.h>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

class ControlChannel : public ::testing::Test {
protected:
    // Every request goes through the curl command, so without curl the tests are skipped rather
    // than failed.
    void SetUp() override
    {
        if (!HaveCurl())
            GTEST_SKIP() << "curl is not installed";
    }
    // Each test has its own address block, so the tests may run side by side.
    void Start(int block)
    {
        block_ = block;
        SimulatorOptions options;
        // With port 0 the actual control port is read back through ControlPort, and the assert
        // below requires that one was bound.
        options.controlPort = 0;
        simulator_ = StartSimulator({Spec({{"mac", "02:A7:F1:06:00:01"},
                                           {"family", "VekModel"},
                                           {"model", "VKC-1300"},
                                           {"ip", Ip(1)},
                                           {"http_port", 8080},
                                           {"cam_name", "Gate"}})},
                                    PortsAsGiven(options));
        ASSERT_TRUE(simulator_);
        ASSERT_NE(simulator_->ControlPort(), 0);
    }
    HttpResult Control(const std::string& method, const std::string& path, const json& body = nullptr)
    {
        // The method, URL and optional JSON body are joined into one curl argument string, with
        // the body placed inside single quotes.
        std::string arguments =
            "-X " + method + " http://127.0.0.1:" + std::to_string(simulator_->ControlPort()) + path;
        if (!body.is_null())
            arguments += " -H 'Content-Type: application/json' -d '" + body.dump() + "'";
        return Curl(arguments);
    }
    // Parsing with exceptions off turns a non-JSON body into a discarded value, so a bad reply
    // fails the asserts instead of throwing.
    static json Json(const HttpResult& result) { return json::parse(result.body, nullptr, false); }

    std::string Ip(int host) const { return test::Ip(block_, host); }
    int block_ = 0;
    std::unique_ptr<Simulator> simulator_;
    UdpClient client_;
};

TEST_F(ControlChannel, ListsAddsModifiesAndRemovesDevices)
{
    Start(61);
    auto listed = Json(Control("GET", "/devices"));
    ASSERT_EQ(listed["devices"].size(), 1u);
    // Device ids are the MAC without separators, in upper case.
    EXPECT_EQ(listed["devices"][0]["id"], "02A7F1060001");
    EXPECT_EQ(listed["devices"][0]["state"], "online");

    const HttpResult added =
        Control("POST", "/devices", {{"mac", "0a4b10060002"}, {"kind", "onvif"}, {"ip", Ip(2)}, {"http_port", 8080}});
    EXPECT_EQ(added.status, 201) << added.body;
    // A MAC given in lower case without separators is reported in upper-case colon form. The onvif
    // kind then answers a WS-Discovery probe at its address.
    EXPECT_EQ(Json(added)["mac"], "0A:4B:10:06:00:02");
    EXPECT_TRUE(client_.Ask(Ip(2), 3702, ProbeDatagram()));
    EXPECT_EQ(Control("POST", "/devices", {{"mac", "0a4b10060002"}, {"ip", Ip(3)}}).status, 409);
    EXPECT_EQ(Control("POST", "/devices", {{"mac", "0a4b10060009"}, {"ip", "10.1.1.1"}}).status, 409);
    EXPECT_EQ(Control("POST", "/devices", {{"mac", "nope"}}).status, 400);

    // A new address moves the device; faults take effect at once.
    const HttpResult patched =
        Control("PATCH", "/devices/02:A7:F1:06:00:01",
                {{"ip", Ip(11)}, {"faults", {{{"kind", "wrong_ports"}, {"port_offset", 5}, {"on", {"search"}}}}}});
    EXPECT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(Json(patched)["ip"], Ip(11));
    // After the move, the old address no longer answers searches.
    EXPECT_FALSE(client_.Ask(Ip(1), kSearchPort, SearchDatagram(), 300));
    const auto reply = client_.Ask(Ip(11), kSearchPort, SearchDatagram());
    ASSERT_TRUE(reply);
    // The wrong_ports fault on search adds its offset to the advertised port: 8080 + 5 gives 8085.
    EXPECT_EQ((*InfoOf(reply->data))["http_port"], "8085");
    // Ip(2) belongs to the device added above, and moving onto it is answered 400. Ids are
    // accepted with or without colons.
    EXPECT_EQ(Control("PATCH", "/devices/02A7F1060001", {{"ip", Ip(2)}}).status, 400);
    EXPECT_EQ(Control("PATCH", "/devices/02A7F1060001", {{"http_port", "x"}}).status, 400);
    EXPECT_EQ(Control("PATCH", "/devices/02A7F1060001", {{"faults", {{{"kind", "gremlins"}}}}}).status, 400);

    EXPECT_EQ(Control("DELETE", "/devices/0A4B10060002").status, 200);
    // Once deleted, the device stops answering probes, and later requests for its id get 404.
    EXPECT_FALSE(client_.Ask(Ip(2), 3702, ProbeDatagram(), 300));
    EXPECT_EQ(Control("DELETE", "/devices/0A4B10060002").status, 404);
    EXPECT_EQ(Control("GET", "/devices/0A4B10060002").status, 404);
}

TEST_F(ControlChannel, CommandsAndCountersAreVisible)
{
    Start(62);
    ASSERT_TRUE(client_.Ask(Ip(1), kSearchPort, SearchDatagram()));
    auto device = Json(Control("GET", "/devices/02A7F1060001"));
    // The single search above is counted both on the device and in the totals of /stats.
    EXPECT_EQ(device["counters"]["search"], 1);
    EXPECT_GT(device["last_search_reply_unix_ms"].get<long long>(), 0);
    EXPECT_EQ(Json(Control("GET", "/stats"))["counters"]["search"], 1);

    ASSERT_EQ(Control("PATCH", "/devices/02A7F1060001", {{"cam_name", "Changed"}, {"password", "x"}}).status, 200);
    // A reset leaves the device restarting and restores cam_name, while the password set just
    // before survives.
    device = Json(Control("POST", "/devices/02A7F1060001/reset", json{{"unused", 1}}));
    EXPECT_EQ(device["state"], "restarting");
    EXPECT_EQ(device["cam_name"], "Gate");
    EXPECT_EQ(device["password"], "x");
    // A factory default also restores the password and is counted in factory_defaults.
    device = Json(Control("POST", "/devices/02A7F1060001/factory-default"));
    EXPECT_EQ(device["password"], "qilto");
    EXPECT_EQ(device["factory_defaults"], 1);
    // With offline_ms 0 the device is online at once. After the reset, factory default and
    // restart, reboots reads 3.
    device = Json(Control("POST", "/devices/02A7F1060001/restart", {{"offline_ms", 0}}));
    EXPECT_EQ(device["state"], "online");
    EXPECT_EQ(device["reboots"], 3);
    EXPECT_EQ(Json(Control("POST", "/devices/02A7F1060001/offline", {{"offline_ms", 60000}}))["state"], "offline");
    // A non-numeric offline_ms is a bad request, and an unknown action path gets 404.
    EXPECT_EQ(Control("POST", "/devices/02A7F1060001/offline", {{"offline_ms", "soon"}}).status, 400);
    EXPECT_EQ(Control("POST", "/devices/02A7F1060001/explode").status, 404);

    EXPECT_EQ(Control("POST", "/counters/reset").status, 200);
    EXPECT_EQ(Json(Control("GET", "/devices/02A7F1060001"))["counters"]["search"], 0);
    EXPECT_EQ(Control("GET", "/nothing").status, 404);
    // Broken JSON sent without a Content-Type header is still refused with 400.
    EXPECT_EQ(
        Curl("-X POST -d '{broken' http://127.0.0.1:" + std::to_string(simulator_->ControlPort()) + "/devices").status,
        400);
    EXPECT_EQ(Json(Control("GET", "/health"))["ok"], true);
}

}  // namespace
}  // namespace orvane::devsim
