/*
 * Tests the WS-Discovery side of the simulator: reading probes whatever their prefixes, matching
 * types and scopes, endpoint addresses, and live answers over loopback UDP, including how repeated
 * probes are handled and the delay before answering. The pure functions are called directly; each
 * live test starts a simulator on its own address block and talks to it through UdpClient.
 */
#include "TestSupport.h"

#include "core/MakerOui.h"
#include "devsim/WsDiscovery.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

namespace orvane::devsim {
namespace {

using namespace test;

// Types are compared by namespace URI, never by the prefix written in the probe.
constexpr const char* kNetworkNs = "http://www.onvif.org/ver10/network/wsdl";

TEST(WsDiscovery, ReadsProbesWhateverTheirPrefixes)
{
    // Both names sit in one Types element separated by a space; each prefix resolves through the
    // envelope's xmlns declarations.
    const auto probe = ParseProbe(ProbeDatagram("dn:NetworkVideoTransmitter tds:Device"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->messageId, "uuid:0a6dc791-2be6-4991-9af1-454778a1917a");
    ASSERT_EQ(probe->types.size(), 2u);
    EXPECT_EQ(probe->types[0], (QualifiedName{kNetworkNs, "NetworkVideoTransmitter"}));

    // Default namespaces and other prefixes mean the same thing.
    const auto other =
        ParseProbe("<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body>"
                   "<Probe xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\">"
                   "<Types xmlns:x=\"http://www.onvif.org/ver10/network/wsdl\">x:NetworkVideoTransmitter</Types>"
                   "</Probe></Body></Envelope>");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->types, (std::vector<QualifiedName>{{kNetworkNs, "NetworkVideoTransmitter"}}));

    // Not an envelope, an envelope without a Probe, and text that is not XML all yield an empty
    // result.
    EXPECT_FALSE(ParseProbe("<a/>"));
    EXPECT_FALSE(ParseProbe("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body/></s:Envelope>"));
    EXPECT_FALSE(ParseProbe(std::string(100, '<')));
}

TEST(WsDiscovery, MatchesTypesAndScopes)
{
    // The device's own scopes, which each probe scope is checked against.
    const std::vector<std::string> scopes{"onvif://www.onvif.org/hardware/VK-2100",
                                          "onvif://www.onvif.org/location/Parking/North"};
    struct Case {
        std::vector<QualifiedName> types;
        std::vector<std::string> scopes;
        std::string matchBy;
        bool matches;
    };
    // With no rule, a probe scope matches a whole leading path of a device scope, with scheme and
    // host compared without case and a trailing slash ignored: "Parking" matches but "Park" does
    // not. The strcmp0 rule needs the exact string, and an unknown rule matches nothing.
    const Case cases[] = {
        {{}, {}, "", true},
        {{{kNetworkNs, "NetworkVideoTransmitter"}}, {}, "", true},
        {{{"http://www.onvif.org/ver10/device/wsdl", "Device"}}, {}, "", true},
        {{{"http://example.com/other", "NetworkVideoTransmitter"}}, {}, "", false},
        {{{kNetworkNs, "Printer"}}, {}, "", false},
        {{}, {"onvif://www.onvif.org/location/Parking"}, "", true},
        {{}, {"ONVIF://WWW.ONVIF.ORG/location/Parking/"}, "", true},
        {{}, {"onvif://www.onvif.org/location/Park"}, "", false},
        {{},
         {"onvif://www.onvif.org/hardware/VK-2100"},
         "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0",
         true},
        {{}, {"onvif://www.onvif.org/hardware"}, "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0", false},
        {{}, {"onvif://www.onvif.org/hardware"}, "http://example.com/unknown-rule", false},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.types = c.types;
        probe.scopes = c.scopes;
        probe.matchBy = c.matchBy;
        // The message names the first probe scope, or "types" when the case has none.
        EXPECT_EQ(ProbeMatches(probe, DeviceTypes(), scopes), c.matches)
            << (c.scopes.empty() ? std::string("types") : c.scopes.front());
    }
}

TEST(WsDiscovery, EndpointOfTheMakersDevicesEndsWithTheHardwareAddress)
{
    // The maker's prefix plus six hex digits makes a 12-digit hardware address.
    const std::string endpoint = EndpointWithHardwareAddress(std::string(kMakerOui) + "00AB12");
    EXPECT_GE(endpoint.size(), 35u);
    EXPECT_EQ(endpoint.rfind("urn:uuid:", 0), 0u);
    std::string tail = endpoint.substr(endpoint.size() - 12);
    // Upper-cased before comparing, since the endpoint may carry lowercase hex, as the live test
    // below shows.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(tail, std::string(kMakerOui) + "00AB12");
    // Other makers get a stable UUID that does not carry the maker's prefix.
    EXPECT_EQ(EndpointFromSeed("x"), EndpointFromSeed("x"));
    EXPECT_NE(EndpointFromSeed("x"), EndpointFromSeed("y"));
    // 45 is the 9 characters of "urn:uuid:" plus a 36-character UUID.
    EXPECT_EQ(EndpointFromSeed("x").size(), 45u);
}

TEST(WsDiscovery, AnswersDirectedProbesOnEveryAddress)
{
    // Only the first device has "wsd" and a zeroconf address at host 101, with HTTPS on 443; the
    // second is of the "onvif" kind on port 80; the third has neither and stays silent.
    auto simulator = StartSimulator({Spec({{"mac", "02:A7:F1:02:00:01"},
                                           {"model", "VKC-1300"},
                                           {"family", "VekModel"},
                                           {"wsd", true},
                                           {"ip", Ip(11, 1)},
                                           {"zeroconf_ip", Ip(11, 101)},
                                           {"http_port", 8080},
                                           {"https", true},
                                           {"https_port", 443}}),
                                     Spec({{"mac", "0A:4B:10:00:00:02"},
                                           {"kind", "onvif"},
                                           {"model", "KO-IPC210"},
                                           {"ip", Ip(11, 2)},
                                           {"http_port", 80}}),
                                     Spec({{"mac", "02:A7:F1:02:00:03"}, {"model", "VKC-1300"}, {"ip", Ip(11, 3)}})},
                                    PortsAsGiven());
    ASSERT_TRUE(simulator);
    UdpClient client;
    const auto read = [](const std::string& text) {
        auto document = std::make_unique<pugi::xml_document>();
        EXPECT_TRUE(document->load_string(text.c_str())) << text;
        return document;
    };

    // The link-local address announces a service address on that address.
    auto reply = client.Ask(Ip(11, 101), kWsDiscoveryPort, ProbeDatagram());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->from, Ip(11, 101));
    auto document = read(reply->data);
    EXPECT_EQ(std::string(document->select_node("//d:XAddrs").node().child_value()),
              "http://" + Ip(11, 101) + ":8080/onvif/device_service https://" + Ip(11, 101) + "/onvif/device_service");
    EXPECT_EQ(std::string(document->select_node("//wsa:RelatesTo").node().child_value()),
              "uuid:0a6dc791-2be6-4991-9af1-454778a1917a");
    const std::string address = document->select_node("//wsa:Address").node().child_value();
    // The endpoint ends with the device's MAC in lowercase without colons.
    EXPECT_EQ(address.substr(address.size() - 12), "02a7f1020001");
    // The root declares the namespaces a reader looks its prefixes up in.
    EXPECT_EQ(std::string(document->document_element().attribute("xmlns:wsa").value()),
              "http://schemas.xmlsoap.org/ws/2004/08/addressing");

    reply = client.Ask(Ip(11, 2), kWsDiscoveryPort, ProbeDatagram("tds:Device"));
    ASSERT_TRUE(reply);
    document = read(reply->data);
    EXPECT_EQ(std::string(document->select_node("//d:XAddrs").node().child_value()),
              "http://" + Ip(11, 2) + "/onvif/device_service");
    // The other maker's seeded endpoint must not carry the first device's maker digits.
    EXPECT_EQ(std::string(document->select_node("//wsa:Address").node().child_value()).find("f1"), std::string::npos);

    // A probe for another type, and a device without WS-Discovery, stay unanswered (asked
    // from a socket of their own: the copies of the answers above still arrive at `client`).
    UdpClient other;
    EXPECT_FALSE(other.Ask(Ip(11, 2), kWsDiscoveryPort, ProbeDatagram("dn:Printer"), 300));
    EXPECT_FALSE(other.Ask(Ip(11, 3), kWsDiscoveryPort, ProbeDatagram(), 300));
    EXPECT_GT(simulator->Stats().lastWsdReplyMs, 0);
    // The device is looked up by its MAC without colons; the count of 2 covers the answered
    // tds:Device probe and the unanswered dn:Printer probe.
    EXPECT_EQ(simulator->Device("0A4B10000002")->counters.wsd, 2u);
}

// A search sends every probe three times with one MessageID. A device answers that
// probe once and sends its answer twice; older firmware answers every copy, once.
TEST(WsDiscovery, ARepeatedProbeIsAnsweredOnceAndTheAnswerSentTwice)
{
    // Only the second device answers every repeat of a probe.
    auto simulator = StartSimulator(
        {Spec({{"mac", "0A:4B:10:00:00:06"}, {"kind", "onvif"}, {"ip", Ip(13, 1)}}),
         Spec({{"mac", "0A:4B:10:00:00:07"}, {"kind", "onvif"}, {"ip", Ip(13, 2)}, {"wsd_answers_repeats", true}})},
        PortsAsGiven());
    ASSERT_TRUE(simulator);
    const auto answersTo = [](const std::string& address) {
        UdpClient client;
        // All three copies carry the same fixed MessageID from ProbeDatagram.
        for (int copy = 0; copy < 3; ++copy)
            client.Send(address, kWsDiscoveryPort, ProbeDatagram());
        int answers = 0;
        // Counts replies until 600 ms pass with nothing arriving.
        while (client.Receive(600))
            ++answers;
        return answers;
    };
    // One answer, sent twice.
    EXPECT_EQ(answersTo(Ip(13, 1)), 2);
    // Each of the three copies answered once.
    EXPECT_EQ(answersTo(Ip(13, 2)), 3);
}

TEST(WsDiscovery, WaitsARandomDelayBeforeAnswering)
{
    SimulatorOptions options;
    auto simulator = std::make_unique<Simulator>(options);  // default delay bound: 500 ms
    std::string error;
    // The device's 300 ms reply_delay_ms and a 200 ms slow fault on WS-Discovery both apply to the
    // answer.
    ASSERT_TRUE(simulator->Start({Spec({{"mac", "0A:4B:10:00:00:05"},
                                        {"kind", "onvif"},
                                        {"ip", Ip(12, 1)},
                                        {"reply_delay_ms", 300},
                                        {"faults", {{{"kind", "slow"}, {"delay_ms", 200}, {"on", {"wsd"}}}}}})},
                                 error))
        << error;
    UdpClient client;
    const auto started = std::chrono::steady_clock::now();
    // 5000 ms leaves room for the random part on top of the fixed delay.
    ASSERT_TRUE(client.Ask(Ip(12, 1), kWsDiscoveryPort, ProbeDatagram(), 5000));
    // The slow fault's 200 ms come on top of the random part, so this lower bound always holds.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(190));
}

}  // namespace
}  // namespace orvane::devsim
