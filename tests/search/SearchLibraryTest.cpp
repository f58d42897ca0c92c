// The search library against simulated devices on loopback addresses.
// Every test that sends sets a target list first; without one the library would
// broadcast, which tests never do outside a private network namespace.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "core/Settings.h"
#include "search/DiscoveryTargets.h"
#include "platform/NetworkAdapters.h"
#include "search/Nexara.h"
#include "search/SearchLibrary.h"
#include "search/SearchSession.h"
#include "search/WsDiscoveryMessages.h"
#include "AddressBlock.h"
#include "ReplyRecorder.h"
#include "SimulatedDevices.h"
#include "WaitUntil.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::Loopback;

// Parses dotted text for use in expectations; a parse failure is reported as a test failure and
// the address stays 0.
std::uint32_t Address(const std::string& text)
{
    std::uint32_t address = 0;
    EXPECT_TRUE(ParseIpv4Address(text, address)) << text;
    return address;
}

// Lists split on commas, semicolons and newlines, with surrounding spaces ignored; duplicates are
// dropped keeping first order, and a prefix expands to its host addresses.
TEST(DiscoveryTargets, ParsesAddressesAndRanges)
{
    struct Case {
        const char* text;
        std::vector<const char*> addresses;
    };
    const Case cases[] = {
        {"", {}},
        {"127.0.0.5", {"127.0.0.5"}},
        {" 127.0.0.5,127.0.0.6;127.0.0.5\n127.0.0.7 ", {"127.0.0.5", "127.0.0.6", "127.0.0.7"}},
        // A range leaves out its network and broadcast address, so it never broadcasts.
        {"10.1.2.0/30", {"10.1.2.1", "10.1.2.2"}},
        {"10.1.2.9/30", {"10.1.2.9", "10.1.2.10"}},  // a host address stands for its range
        {"10.1.2.6/31", {"10.1.2.6", "10.1.2.7"}},
        {"10.1.2.6/32", {"10.1.2.6"}},
    };
    for (const Case& c : cases) {
        DiscoveryTargets targets;
        std::string error;
        ASSERT_TRUE(ParseDiscoveryTargets(c.text, targets, error)) << c.text << ": " << error;
        std::vector<std::string> got;
        for (std::uint32_t address : targets.addresses)
            got.push_back(FormatIpv4Address(address));
        EXPECT_EQ(got, std::vector<std::string>(c.addresses.begin(), c.addresses.end())) << c.text;
    }

    DiscoveryTargets wide;
    std::string error;
    ASSERT_TRUE(ParseDiscoveryTargets("127.60.0.0/16", wide, error)) << error;
    // A /16 spans 65536 addresses; leaving out the network and broadcast address leaves 65534, and
    // this width is still accepted.
    EXPECT_EQ(wide.addresses.size(), 65534u);
}

TEST(DiscoveryTargets, RefusesWhatCouldFloodOrBroadcast)
{
    for (const char* text :
         {"127.0.0.0/15", "10.0.0.0/16 10.1.0.0/24", "239.255.255.250", "255.255.255.255", "0.0.0.0", "224.0.0.0/16",
          "10.0.0.1,nonsense", "10.0.0.256", "10.0.0.1/33", "10.0.0.1/", "10.0.0", "10.0.0.1.2", "-1.0.0.0"}) {
        DiscoveryTargets targets;
        std::string error;
        EXPECT_FALSE(ParseDiscoveryTargets(text, targets, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(targets.empty()) << text;
    }
}

// SearchReachFromSettings takes its targets from the second argument when that holds more than
// separators; otherwise it takes them from the setting.
TEST(DiscoveryTargets, EnvironmentOverridesTheSetting)
{
    Settings settings;
    EXPECT_EQ(SearchReachFromSettings(settings).targets, "");
    EXPECT_EQ(SearchReachFromSettings(settings).unicastRate, kDefaultUnicastRate);
    settings.Set(settings_keys::DiscoveryTargets, "127.61.0.1");
    EXPECT_EQ(SearchReachFromSettings(settings).targets, "127.61.0.1");
    EXPECT_EQ(SearchReachFromSettings(settings, "127.61.0.2").targets, "127.61.0.2");
    EXPECT_EQ(SearchReachFromSettings(settings, " ,; ").targets, "127.61.0.1");  // blank: the setting
    // The rate is clamped; what does not read as a number is the default.
    for (const auto& [text, rate] : std::vector<std::pair<std::string, int>>{{"500", 500},
                                                                             {"50", 100},
                                                                             {"1000000", 100000},
                                                                             {"fast", kDefaultUnicastRate},
                                                                             {"", kDefaultUnicastRate}}) {
        // Rates are clamped to 100 through 100000: 50 reads as 100 and 1000000 as 100000; text
        // that is not a number, or empty text, gives kDefaultUnicastRate.
        settings.Set(settings_keys::DiscoveryUnicastRate, text);
        EXPECT_EQ(SearchReachFromSettings(settings).unicastRate, rate) << text;
    }
}

TEST(SearchPlan, TargetsReplaceEveryBroadcastAndMulticast)
{
    const SearchReach reach = test::ReachOf("127.61.9.1, 127.61.9.0/30");
    SearchPlan maker;
    // With targets, the maker plan sends one unicast search per address to port 9760, with no
    // broadcast, in rounds at 0, 500 and 1000 ms; the sequence string given here appears in the
    // message.
    ASSERT_EQ(SearchLibrary::MakerPlan(reach, 10s, "17", maker), kNexaraOk);
    EXPECT_FALSE(maker.broadcast);
    ASSERT_EQ(maker.destinations.size(), 2u);
    for (const SearchDestination& destination : maker.destinations) {
        EXPECT_FALSE(destination.multicast);
        EXPECT_EQ(destination.port, 9760);
    }
    EXPECT_EQ(maker.destinations[0].address, Address("127.61.9.1"));
    EXPECT_EQ(maker.destinations[1].address, Address("127.61.9.2"));
    EXPECT_EQ(maker.rounds, (std::vector<std::chrono::milliseconds>{0ms, 500ms, 1000ms}));
    ASSERT_EQ(maker.messages.size(), 1u);
    EXPECT_NE(maker.messages[0].find("seq=\"17\" cmd=\"search\""), std::string::npos);

    SearchPlan onvif;
    // The ONVIF plan sends two probes, one per device type, to port 3702 on each target in place
    // of the multicast group.
    ASSERT_EQ(SearchLibrary::OnvifPlan(reach, 10s, onvif), kNexaraOk);
    ASSERT_EQ(onvif.destinations.size(), 2u);
    for (const SearchDestination& destination : onvif.destinations) {
        EXPECT_FALSE(destination.multicast);
        EXPECT_EQ(destination.port, 3702);
    }
    ASSERT_EQ(onvif.messages.size(), 2u);
    EXPECT_NE(onvif.messages[0].find("<d:Types>dn:NetworkVideoTransmitter</d:Types>"), std::string::npos);
    EXPECT_NE(onvif.messages[1].find("<d:Types>tds:Device</d:Types>"), std::string::npos);
    // The standard's retransmission: two repeats, 50-250 ms, then twice that (at most 500 ms).
    ASSERT_EQ(onvif.rounds.size(), 3u);
    // The gaps are random, so only their range is checked: a first gap of 120 ms must be followed
    // by one of 240 ms, and any first gap over 250 ms fails.
    const auto first = onvif.rounds[1] - onvif.rounds[0];
    const auto second = onvif.rounds[2] - onvif.rounds[1];
    EXPECT_GE(first, 50ms);
    EXPECT_LE(first, 250ms);
    EXPECT_EQ(second, std::min<std::chrono::milliseconds>(2 * first, 500ms));
}

// The expected sets come from the same interface list the library reads: a subnet broadcast for
// each non-loopback adapter that has one, and a multicast interface for every multicast-capable or
// loopback address.
TEST(SearchPlan, WithoutTargetsEveryAdapterIsSearched)
{
    const SearchReach reach;  // no targets
    // Only the plans are built here; nothing is sent.
    std::set<std::uint32_t> broadcasts;
    std::set<unsigned> adapters;
    std::set<std::uint32_t> interfaces;
    for (const platform::Ipv4Interface& entry : platform::ListIpv4Interfaces()) {
        if (entry.broadcast && !entry.loopback) {
            broadcasts.insert(entry.broadcast);
            adapters.insert(entry.index);
        }
        if (entry.multicast || entry.loopback)
            interfaces.insert(entry.address);
    }
    SearchPlan maker;
    ASSERT_EQ(SearchLibrary::MakerPlan(reach, 10s, "1", maker), kNexaraOk);
    EXPECT_TRUE(maker.broadcast);
    // Every subnet's broadcast address, and 255.255.255.255 out of every adapter.
    std::set<std::uint32_t> plannedBroadcasts;
    std::set<unsigned> plannedAdapters;
    for (const SearchDestination& destination : maker.destinations) {
        // An interface index of 0 marks a subnet broadcast sent by routing; any other index is the
        // limited broadcast pinned to one adapter through its source address.
        if (destination.interfaceIndex == 0) {
            plannedBroadcasts.insert(destination.address);
            continue;
        }
        EXPECT_EQ(destination.address, 0xFFFFFFFFu);
        EXPECT_NE(destination.sourceAddress, 0u);
        // insert's second member is false on a repeat, which catches an adapter planned twice.
        EXPECT_TRUE(plannedAdapters.insert(destination.interfaceIndex).second) << "one per adapter";
    }
    EXPECT_EQ(plannedBroadcasts, broadcasts);
    EXPECT_EQ(plannedAdapters, adapters);

    SearchPlan onvif;
    ASSERT_EQ(SearchLibrary::OnvifPlan(reach, 10s, onvif), kNexaraOk);
    std::set<std::uint32_t> plannedInterfaces;
    for (const SearchDestination& destination : onvif.destinations) {
        EXPECT_TRUE(destination.multicast);
        EXPECT_EQ(destination.address, kWsDiscoveryGroup);
        plannedInterfaces.insert(destination.multicastInterface);
    }
    // Every ONVIF destination is the WS-Discovery group; they differ only in the interface the
    // multicast leaves through.
    EXPECT_EQ(plannedInterfaces, interfaces);
}

// Once SetReach refuses a list, later searches and commands on the handle are refused too, rather
// than searching without targets.
TEST(SearchLibrary, UnusableTargetsSendNothing)
{
    test::ReplyRecorder recorder;
    const SearchHandle handle = Nexara_Initialize();
    ASSERT_NE(handle, 0u);
    for (const char* bad : {"127.0.0.0/8", "127.61.0.1, not-an-address"}) {
        EXPECT_EQ(Nexara_SetReach(handle, bad, 0), kNexaraBadTargets);
        EXPECT_EQ(Nexara_Start(handle, kSearchProtocolMaker, &test::ReplyRecorder::Callback, 10000, &recorder),
                  kNexaraBadTargets);
        EXPECT_EQ(Nexara_Start(handle, kSearchProtocolOnvif, &test::ReplyRecorder::Callback, 10000, &recorder),
                  kNexaraBadTargets);
        EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, 1, 1006, "02:A7:F1:00:00:01", "127.61.0.1"), kNexaraBadTargets);
    }
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraOk);
}

TEST(SearchLibrary, RefusesUnknownHandlesAndSelectors)
{
    test::ReplyRecorder recorder;
    // Handle 0 is never valid; calls on it return kNexaraBadArgument.
    EXPECT_EQ(Nexara_Start(0, 1, &test::ReplyRecorder::Callback, 10000, &recorder), kNexaraBadArgument);
    EXPECT_EQ(Nexara_SetReach(0, "127.61.0.1", 0), kNexaraBadArgument);
    const SearchHandle handle = Nexara_Initialize();
    ASSERT_EQ(Nexara_SetReach(handle, "127.61.0.1", 0), kNexaraOk);
    // Selector 2 is not a protocol Start accepts, and a null callback is refused even with a valid
    // selector.
    EXPECT_EQ(Nexara_Start(handle, 2, &test::ReplyRecorder::Callback, 10000, &recorder), kNexaraBadArgument);
    EXPECT_EQ(Nexara_Start(handle, 1, nullptr, 10000, &recorder), kNexaraBadArgument);
    // Each call from here on has a wrong protocol for its command, a malformed value or a null
    // service address, and each is refused.
    EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, kSearchProtocolOnvif, 1006, "x", "127.61.0.1"), kNexaraBadArgument);
    EXPECT_EQ(Nexara_SetAssignIP(handle, 1, "02:A7:F1:00:00:01", "127.61.0.1", "not an address"), kNexaraBadArgument);
    EXPECT_EQ(Nexara_Device_Reboot(handle, kSearchProtocolMaker, "http://127.61.0.1/onvif/device_service", "a", "b"),
              kNexaraBadArgument);
    EXPECT_EQ(Nexara_Device_Reset(handle, kSearchProtocolOnvif, nullptr, "a", "b"), kNexaraBadArgument);
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraOk);
    // After Destroy the handle is unknown, so a second Destroy and a Stop are refused, as for
    // handle 0.
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraBadArgument);
    EXPECT_EQ(Nexara_Stop(handle), kNexaraBadArgument);
}

TEST(SearchLibrary, HearsBothProtocolsOnceEachAndStopsCallingBack)
{
    // Three maker devices, the first of which also answers WS-Discovery, and one ONVIF-only
    // device.
    std::vector<devsim::DeviceSpec> devices{
        test::MakerDevice("02:A7:F1:61:01:01", Loopback(1, 1), {{"wsd", true}, {"onvif", true}}),
        test::MakerDevice("02:A7:F1:61:01:02", Loopback(1, 2)),
        test::MakerDevice("02:A7:F1:61:01:03", Loopback(1, 3)),
        test::OnvifDevice("0A:4B:10:61:01:04", Loopback(1, 4)),
    };
    // A second address for the first device, so it answers ONVIF probes from two addresses; with
    // the ONVIF-only device that makes three ONVIF replies.
    devices[0].factory.zeroConfIp = test::Block(1).ZeroConf(1);
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    test::ReplyRecorder recorder;
    const SearchHandle handle = Nexara_Initialize();
    // Adds a target no simulated device answers, so the counts below come only from the four
    // devices.
    const std::string targets = test::TargetsFor(devices) + "," + Loopback(1, 200);  // one address nobody serves
    ASSERT_EQ(Nexara_SetReach(handle, targets.c_str(), 0), kNexaraOk);
    ASSERT_EQ(Nexara_Start(handle, kSearchProtocolMaker | kSearchProtocolOnvif, &test::ReplyRecorder::Callback, 10000,
                           &recorder),
              kNexaraOk);
    // Three maker replies, one per maker device; the ONVIF-only device does not answer the maker
    // search.
    EXPECT_TRUE(recorder.WaitFor(kSearchProtocolMaker, 3, 5s));
    // The onvif maker device answers on both its addresses, each with its own service address.
    EXPECT_TRUE(recorder.WaitFor(kSearchProtocolOnvif, 3, 5s));
    // Rounds go out at 0, 500 and 1000 ms, so after 1.5 s every repeat has had its chance; counts
    // still at three show that repeated answers are not reported again.
    std::this_thread::sleep_for(1500ms);  // every repeat has been answered by now
    EXPECT_EQ(recorder.Count(kSearchProtocolMaker), 3u);
    EXPECT_EQ(recorder.Count(kSearchProtocolOnvif), 3u);
    // Each reply comes with the address it came from, one the reply names (a maker's
    // reply its addresses, a WS-Discovery answer its service address).
    const auto replies = recorder.Replies();
    const auto sources = recorder.Sources();
    ASSERT_EQ(sources.size(), replies.size());
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const auto& [kind, text] = replies[i];
        if (kind == kSearchProtocolMaker)
            EXPECT_NE(text.find("<info "), std::string::npos) << text;
        else
            EXPECT_NE(text.find("ProbeMatches"), std::string::npos) << text;
        const std::string from = FormatIpv4Address(sources[i]);
        // A maker reply quotes its addresses as attribute values and a WS-Discovery reply names
        // its service URL, so the source is sought as a quoted value or after "//".
        EXPECT_NE(text.find(kind == kSearchProtocolMaker ? "\"" + from + "\"" : "//" + from), std::string::npos)
            << from << " " << text;
    }

    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(Nexara_Stop(handle), kNexaraOk);
    // Stop must return within 2 s, even with rounds pending and a 10000 ms duration.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    // A new search hears everything again; stopping it at once leaves no callback behind.
    const std::size_t heard = recorder.Replies().size();
    ASSERT_EQ(Nexara_Start(handle, kSearchProtocolMaker, &test::ReplyRecorder::Callback, 10000, &recorder), kNexaraOk);
    // The recorder keeps counting across searches, so 6 means three more maker replies from the
    // new search.
    EXPECT_TRUE(recorder.WaitFor(kSearchProtocolMaker, 6, 5s));
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraOk);
    const std::size_t afterStop = recorder.Replies().size();
    // Destroy ended the running search; 300 ms with no new replies shows no callback arrives after
    // it returned.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recorder.Replies().size(), afterStop);
    EXPECT_GE(afterStop, heard + 3);
}

TEST(SearchLibrary, MakerCommandsReachOnlyTheNamedDevice)
{
    std::vector<devsim::DeviceSpec> devices{test::MakerDevice("02:A7:F1:61:02:01", Loopback(2, 1)),
                                            test::MakerDevice("02:A7:F1:61:02:02", Loopback(2, 2))};
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const SearchHandle handle = Nexara_Initialize();
    ASSERT_EQ(Nexara_SetReach(handle, test::TargetsFor(devices).c_str(), 0), kNexaraOk);

    // The hardware address is given in lower case and still matches the device's upper-case one.
    EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, 1, kMaintenanceRestart, "02:a7:f1:61:02:01", Loopback(2, 1).c_str()),
              kNexaraOk);
    // The simulator acts on a command after its answer has left.
    EXPECT_TRUE(test::WaitUntil([&] { return simulator->Device("02:A7:F1:61:02:01")->reboots == 1; }));
    // The other device is untouched, so the command reached only the named one.
    EXPECT_EQ(simulator->Device("02:A7:F1:61:02:02")->reboots, 0);
    // Another device's address with this hardware address: nobody acts, nobody answers.
    EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, 1, kMaintenanceRestart, "02:A7:F1:61:02:09", Loopback(2, 2).c_str()),
              kNexaraNoReply);
    // An unknown command number draws a refusal from the device rather than silence.
    EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, 1, 4242, "02:A7:F1:61:02:02", Loopback(2, 2).c_str()), kNexaraRefused);

    // SetAssignIP takes the current address and the new one; the device is then found at the new
    // address.
    EXPECT_EQ(Nexara_SetAssignIP(handle, 1, "02:A7:F1:61:02:02", Loopback(2, 2).c_str(), Loopback(2, 50).c_str()),
              kNexaraOk);
    EXPECT_TRUE(
        test::WaitUntil([&] { return simulator->Device("02:A7:F1:61:02:02")->settings.ip == Loopback(2, 50); }));

    // The rest of an address plan: netmask and gateway with the address, or DHCP.
    EXPECT_EQ(Nexara_SetAssignNetwork(handle, 1, "02:A7:F1:61:02:02", Loopback(2, 50).c_str(), Loopback(2, 51).c_str(),
                                      "255.255.255.0", Loopback(2, 254).c_str(), 0),
              kNexaraOk);
    EXPECT_TRUE(
        test::WaitUntil([&] { return simulator->Device("02:A7:F1:61:02:02")->settings.ip == Loopback(2, 51); }));
    // Netmask and gateway are set together with the address in a single command.
    const auto planned = simulator->Device("02:A7:F1:61:02:02");
    EXPECT_EQ(planned->settings.netmask, "255.255.255.0");
    EXPECT_EQ(planned->settings.gateway, Loopback(2, 254));
    // With the DHCP flag set, a null netmask and gateway are accepted, and the address stays as it
    // was.
    EXPECT_EQ(Nexara_SetAssignNetwork(handle, 1, "02:A7:F1:61:02:02", Loopback(2, 51).c_str(), Loopback(2, 51).c_str(),
                                      nullptr, nullptr, 1),
              kNexaraOk);
    EXPECT_TRUE(test::WaitUntil([&] { return simulator->Device("02:A7:F1:61:02:02")->settings.dhcp; }));
    EXPECT_EQ(simulator->Device("02:A7:F1:61:02:02")->settings.ip, Loopback(2, 51));
    for (const char* mask : {"255.0.255.0", "0.0.0.0", "mask"})
        EXPECT_EQ(Nexara_SetAssignNetwork(handle, 1, "02:A7:F1:61:02:02", Loopback(2, 51).c_str(),
                                          Loopback(2, 52).c_str(), mask, "", 0),
                  kNexaraBadArgument)
            << mask;
    EXPECT_EQ(Nexara_SetAssignNetwork(handle, 1, "02:A7:F1:61:02:02", Loopback(2, 51).c_str(), Loopback(2, 52).c_str(),
                                      "", "gw", 0),
              kNexaraBadArgument);
    // The network command exists only for the maker protocol.
    EXPECT_EQ(Nexara_SetAssignNetwork(handle, kSearchProtocolOnvif, "02:A7:F1:61:02:02", Loopback(2, 51).c_str(),
                                      Loopback(2, 52).c_str(), "", "", 0),
              kNexaraBadArgument);
    // A command names its device by the hardware address: without one nothing is sent.
    EXPECT_EQ(Nexara_SetAssignIP(handle, 1, "", Loopback(2, 51).c_str(), Loopback(2, 52).c_str()), kNexaraBadArgument);
    EXPECT_EQ(Nexara_SetAssignNetwork(handle, 1, "", Loopback(2, 51).c_str(), Loopback(2, 52).c_str(), "", "", 0),
              kNexaraBadArgument);
    EXPECT_EQ(Nexara_SetMaintenanceCmd(handle, 1, 1006, "", Loopback(2, 51).c_str()), kNexaraBadArgument);
    // None of the refused calls reached the device: its address is still the last one it was
    // given.
    EXPECT_EQ(simulator->Device("02:A7:F1:61:02:02")->settings.ip, Loopback(2, 51));
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraOk);
}

TEST(SearchLibrary, OnvifCommandsUseTheServiceAddressAndLogin)
{
    std::vector<devsim::DeviceSpec> devices{test::OnvifDevice("0A:4B:10:61:03:01", Loopback(3, 1)),
                                            test::OnvifDevice("0A:4B:10:61:03:02", Loopback(3, 2)),
                                            test::OnvifDevice("0A:4B:10:61:03:03", Loopback(3, 3))};
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    // Each ONVIF device serves its device service on port 20080 of its own loopback address.
    auto service = [](int host) { return "http://" + Loopback(3, host) + ":20080/onvif/device_service"; };
    const SearchHandle handle = Nexara_Initialize();

    // A wrong password yields 10 and the right one 0.
    EXPECT_EQ(Nexara_Device_Reboot(handle, kSearchProtocolOnvif, service(1).c_str(), "admin", "wrong"), 10);
    EXPECT_EQ(Nexara_Device_Reboot(handle, kSearchProtocolOnvif, service(1).c_str(), "admin", "qilto"), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return simulator->Device("0A:4B:10:61:03:01")->reboots == 1; }));
    EXPECT_EQ(Nexara_Device_Reset(handle, kSearchProtocolOnvif, service(2).c_str(), "admin", "qilto"), 0);
    EXPECT_TRUE(test::WaitUntil([&] { return simulator->Device("0A:4B:10:61:03:02")->resets == 1; }));
    // ONVIF commands go to the service URL with a login, not to a hardware address.
    EXPECT_EQ(Nexara_Device_AssignIP(handle, kSearchProtocolOnvif, service(3).c_str(), Loopback(3, 3).c_str(),
                                     Loopback(3, 9).c_str(), "admin", "qilto"),
              0);
    EXPECT_TRUE(test::WaitUntil([&] { return simulator->Device("0A:4B:10:61:03:03")->settings.ip == Loopback(3, 9); }));
    EXPECT_EQ(Nexara_Destroy(handle), kNexaraOk);
}

TEST(SearchSession, RangesArePaced)
{
    // The block's range gives 254 addresses with no device behind them, so no reply ever arrives.
    SearchReach reach = test::ReachOf(test::Block(9).Range());  // nobody serves these addresses
    reach.unicastRate = 500;
    SearchPlan plan;
    ASSERT_EQ(SearchLibrary::MakerPlan(reach, 1s, "5", plan), kNexaraOk);
    ASSERT_EQ(plan.rate, 500);
    ASSERT_EQ(plan.destinations.size(), 254u);

    // With no callbacks the session only sends; SentCount reports progress while it runs.
    SearchSession session(plan, nullptr, nullptr, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.Start());
    std::this_thread::sleep_for(400ms);
    const std::uint64_t sent = session.SentCount();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    session.Stop();
    EXPECT_GT(sent, 0u);
    // Pacing allows an initial burst and then 500 per second: after 0.4 s at most burst + 200,
    // plus one.
    EXPECT_LE(static_cast<double>(sent), plan.burst + 500 * elapsed + 1);
}

}  // namespace
}  // namespace orvane
