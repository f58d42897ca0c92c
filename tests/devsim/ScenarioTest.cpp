/*
 * Checks the simulator's building blocks without running the program: scenario JSON parsing and
 * its error messages, the generator's determinism and mix, and the model list reader. It also
 * covers the bundled demo scenario, the loopback and shared-address rules of Simulator::Start, and
 * wildcard binding. Device lists are compared through ScenarioToJson, so equal JSON stands for
 * equal lists. Tests that start a simulator use their own address blocks or ports so they can run
 * alongside others.
 */
#include "TestSupport.h"

#include "core/MakerOui.h"
#include "devsim/ModelList.h"
#include "devsim/NetworkGenerator.h"
#include "devsim/Scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <unistd.h>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

TEST(Scenario, ReportsWhatIsWrong)
{
    // Each case pairs a scenario that must be rejected with a piece of text its error message must
    // contain.
    struct Case {
        json scenario;
        const char* errorHas;
    };
    // The last case writes one hardware address in two spellings, so addresses are compared after
    // normalising, and the error names the second device and the colon form.
    const Case cases[] = {
        {json::array(), "\"devices\" list"},
        {{{"version", 2}, {"devices", json::array()}}, "version 1"},
        {{{"devices", {{{"ip", "127.0.0.2"}}}}}, "device 1: \"mac\""},
        {{{"devices", {{{"mac", "02a7f1000001"}}}}}, "\"ip\" is required"},
        {{{"devices", {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.300"}}}}}, "\"ip\" must be"},
        {{{"devices", {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"http_port", 70000}}}}}, "out of range"},
        {{{"devices", {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"kind", "printer"}}}}}, "\"kind\""},
        {{{"devices", {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"onvif_auth", "magic"}}}}}, "onvif_auth"},
        {{{"devices", {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"faults", {{{"kind", "gremlins"}}}}}}}},
         "unknown fault kind"},
        {{{"devices",
           {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"faults", {{{"kind", "hang"}, {"on", {"ftp"}}}}}}}}},
         "unknown service"},
        {{{"devices",
           {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}}, {{"mac", "02:A7:F1:00:00:01"}, {"ip", "127.0.0.3"}}}}},
         "device 2: hardware address 02:A7:F1:00:00:01 is used twice"},
    };
    // For each case ParseScenario must return an empty result and fill error.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScenario(c.scenario, error)) << c.scenario.dump();
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
    }
    std::string error;
    // The "defaults" object supplies values a device does not set itself: the second device keeps
    // its own user "x" but still inherits http_port 8080.
    const auto devices = ParseScenario({{"defaults", {{"user", "root"}, {"http_port", 8080}}},
                                        {"devices",
                                         {{{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}},
                                          {{"mac", "02a7f1000002"}, {"ip", "127.0.0.3"}, {"user", "x"}}}}},
                                       error);
    ASSERT_TRUE(devices) << error;
    EXPECT_EQ((*devices)[0].factory.user, "root");
    EXPECT_EQ((*devices)[1].factory.user, "x");
    EXPECT_EQ((*devices)[1].factory.httpPort, 8080);
}

TEST(Scenario, DevicesSurviveTheRoundTrip)
{
    GeneratorOptions options;
    options.count = 120;
    const std::vector<DeviceSpec> devices = GenerateNetwork(options);
    std::string error;
    // Serialising, parsing and serialising again must give the same JSON for 120 generated
    // devices, so every field the generator sets survives ParseScenario.
    const auto again = ParseScenario(ScenarioToJson(devices), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(ScenarioToJson(*again), ScenarioToJson(devices));
}

TEST(NetworkGenerator, MakesTheSameRealisticMixForTheSameSeed)
{
    GeneratorOptions options;
    options.count = 400;
    options.seed = 42;
    std::string error;
    options.models = LoadModelList(std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml", error);
    const auto devices = GenerateNetwork(options);
    ASSERT_EQ(devices.size(), 400u);
    // The same seed gives the same devices, and a different seed must change the output.
    EXPECT_EQ(ScenarioToJson(devices), ScenarioToJson(GenerateNetwork(options)));
    options.seed = 43;
    EXPECT_NE(ScenarioToJson(devices), ScenarioToJson(GenerateNetwork(options)));

    std::set<std::string> addresses, macs, families, customers, auths;
    int others = 0, unknownModels = 0, faulty = 0, skewed = 0, needLogin = 0, bothProtocols = 0;
    int othersWithOwnLogin = 0, othersWithoutMacScope = 0;
    for (const DeviceSpec& spec : devices) {
        for (const std::string& address : {spec.factory.ip, spec.factory.wirelessIp, spec.factory.zeroConfIp}) {
            if (address.empty())
                continue;
            EXPECT_TRUE(addresses.insert(address).second) << address;
            EXPECT_TRUE(IsLoopback(*ParseIpv4(address)));
            EXPECT_NE(address, "127.0.0.1");
        }
        EXPECT_TRUE(macs.insert(spec.mac).second);
        // rfind with position 0 is a starts-with test: a device must be of kind Maker exactly when
        // its Id begins with kMakerOui.
        const bool maker = spec.Id().rfind(std::string(kMakerOui), 0) == 0;
        EXPECT_EQ(maker, spec.kind == DeviceKind::Maker) << spec.mac;
        if (spec.kind == DeviceKind::Onvif) {
            ++others;
            auths.insert(std::string(ToString(spec.onvifAuth)));
            skewed += spec.clockSkewS != 0;
            othersWithOwnLogin += spec.factory.password != "qilto";
            othersWithoutMacScope += !spec.wsdMacScope;
        } else if (spec.family.empty()) {
            ++unknownModels;
        } else {
            families.insert(spec.family);
            customers.insert(spec.customer);
            bothProtocols += spec.wsd;
        }
        // Counts devices whose password differs from both literals checked here.
        needLogin += spec.factory.password != "qilto" && spec.factory.password != "6284";
        faulty += !spec.faults.empty();
    }
    // The five families must all appear and no other. The customers must include both names and
    // the empty customer.
    EXPECT_EQ(families, (std::set<std::string>{"TorModel", "VekModel", "VekModel2", "LunModel", "VekNModel"}));
    EXPECT_TRUE(customers.count("TAVEN") && customers.count("RUDAX") && customers.count(""));
    // Four distinct ONVIF auth kinds must occur among the other makers' cameras.
    EXPECT_EQ(auths.size(), 4u);
    EXPECT_GT(others, 40);
    EXPECT_GT(unknownModels, 5);
    EXPECT_GT(faulty, 5);
    EXPECT_GT(skewed, 0);
    EXPECT_GT(needLogin, 10);
    EXPECT_GT(bothProtocols, 50);
    // Most other makers' cameras have a login of their own (about 70 %), about half name
    // their hardware address in WS-Discovery.
    EXPECT_GT(othersWithOwnLogin * 100, others * 55);
    EXPECT_LT(othersWithOwnLogin * 100, others * 85);
    EXPECT_GT(othersWithoutMacScope * 100, others * 30);
    EXPECT_LT(othersWithoutMacScope * 100, others * 70);
}

TEST(NetworkGenerator, SubnetsOfOtherSizes)
{
    GeneratorOptions options;
    options.count = 3;
    options.base = *ParseIpv4("127.40.1.0");
    options.prefixLength = 24;
    for (const DeviceSpec& spec : GenerateNetwork(options)) {
        EXPECT_EQ(spec.factory.netmask, "255.255.255.0");
        EXPECT_EQ(spec.factory.gateway, "127.40.1.254");
    }
    options.prefixLength = 16;
    EXPECT_EQ(GenerateNetwork(options)[0].factory.gateway, "127.40.255.254");
}

TEST(ModelList, ReadsNamesAndFamilies)
{
    const std::string path = std::string(ORVANE_BINARY_DIR) + "/devsim-test-models.xml";
    // The first Cameras list comes before the ModelTypeList, TR-1 appears on two cameras, and
    // model type 7 has no name. Four cameras give three models, so a repeated model name is read
    // once, with cameraType Dome.
    std::ofstream(path) << "<MorvexModel><Cameras><Camera id=\"9\"><ModelType>1</ModelType><Model name=\"EARLY\"/>"
                           "</Camera></Cameras><Class><ModelTypeList><T id=\"1\"><Name>TorModel</Name></T>"
                           "</ModelTypeList></Class><Cameras><Camera id=\"1\"><ModelType>1</ModelType>"
                           "<CameraType>Dome</CameraType><Model name=\"TR-1\"/></Camera><Camera id=\"2\">"
                           "<ModelType>1</ModelType><Model name=\"TR-1\"/></Camera><Camera id=\"3\">"
                           "<ModelType>7</ModelType><Model name=\"ODD\"/></Camera></Cameras></MorvexModel>";
    std::string error;
    const auto models = LoadModelList(path, error);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].model, "EARLY");
    EXPECT_EQ(models[0].family, "");  // its model types were not read yet
    EXPECT_EQ(models[1].family, "TorModel");
    EXPECT_EQ(models[1].cameraType, "Dome");
    EXPECT_EQ(models[2].family, "");
    // A missing file gives an empty list and a non-empty error.
    EXPECT_TRUE(LoadModelList(path + ".missing", error).empty());
    EXPECT_FALSE(error.empty());

    std::vector<DeviceSpec> devices{Spec({{"mac", "02a7f1000001"}, {"ip", "127.0.0.2"}, {"model", "TR-1"}})};
    // FillFromModelList matches the device's model name against the list to fill in family and
    // camera type.
    FillFromModelList(devices, models);
    EXPECT_EQ(devices[0].family, "TorModel");
    EXPECT_EQ(devices[0].cameraType, "Dome");
}

TEST(DemoScenario, LoadsAndStarts)
{
    std::string error;
    const auto devices = LoadScenarioFile(std::string(ORVANE_SOURCE_DIR) + "/tools/devsim/scenarios/demo.json", error);
    ASSERT_TRUE(devices) << error;
    EXPECT_GE(devices->size(), 45u);
    EXPECT_LE(devices->size(), 60u);
    // Whatever addresses and ports it uses, it starts as it stands (other tests stay off its block).
    SimulatorOptions options;
    options.bind = BindMode::PerAddress;
    auto simulator = std::make_unique<Simulator>(options);
    std::vector<DeviceSpec> shifted = *devices;
    // Root keeps the demo's ports, and other users shift low ports by 8000, as the program test
    // does.
    ShiftLowPorts(shifted, getuid() == 0 ? 0 : 8000);
    if (!simulator->Start(shifted, error)) {
        // Another run of the demo may hold its addresses; only a real error fails the test.
        EXPECT_NE(error.find("in use"), std::string::npos) << error;
        return;
    }
    // A successful start must bring up every device of the scenario.
    EXPECT_EQ(simulator->Stats().devices, devices->size());
}

TEST(LoopbackRule, RefusesAddressesOffLoopbackAndSharedAddresses)
{
    const DeviceSpec outside = Spec({{"mac", "02a7f1070001"}, {"ip", "192.168.1.20"}});
    Simulator simulator({});
    std::string error;
    EXPECT_FALSE(simulator.Start({outside}, error));
    EXPECT_NE(error.find("127.0.0.0/8"), std::string::npos) << error;

    Simulator shared({});
    // The second device's zeroconf_ip equals the first device's ip, so the start fails with "in
    // use" although the hardware addresses differ.
    EXPECT_FALSE(shared.Start({Spec({{"mac", "02a7f1070001"}, {"ip", Ip(71, 1)}}),
                               Spec({{"mac", "02a7f1070002"}, {"ip", Ip(71, 2)}, {"zeroconf_ip", Ip(71, 1)}})},
                              error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;

    SimulatorOptions netns;
    // Even with netnsOk set, an off-loopback address is refused while this process shares the
    // network namespace of process 1, compared through the /proc link targets. Where those cannot
    // be read, the check is skipped.
    netns.netnsOk = true;
    Simulator inHost(netns);
    char self[128] = {}, init[128] = {};
    const bool canCompare =
        readlink("/proc/self/ns/net", self, sizeof self) > 0 && readlink("/proc/1/ns/net", init, sizeof init) > 0;
    if (canCompare && std::string(self) == std::string(init)) {
        EXPECT_FALSE(inHost.Start({outside}, error));
        EXPECT_NE(error.find("network namespace"), std::string::npos) << error;
    }
}

TEST(BindModes, WildcardSocketsServeEveryDeviceOnLoopback)
{
    // Ports of our own, so this cannot collide with per-address sockets of parallel tests.
    SimulatorOptions options;
    options.bind = BindMode::Wildcard;
    options.searchPort = 29760;
    options.wsdPort = 23702;
    std::vector<DeviceSpec> devices;
    for (int host = 1; host <= 30; ++host)
        devices.push_back(Spec({{"mac", "02:A7:F1:07:01:" + std::to_string(10 + host)},
                                {"ip", Ip(72, host)},
                                {"http_port", 28080},
                                {"wsd", true}}));
    auto simulator = StartSimulator(devices, PortsAsGiven(options));
    ASSERT_TRUE(simulator);
    // Three sockets serve all thirty devices, where per-address binding would need sockets for
    // each device.
    EXPECT_EQ(simulator->Stats().sockets, 3u);
    UdpClient client;
    // The first, a middle and the last host are sampled. Each reply must come from the address
    // asked, so the wildcard socket answers with the device's own address as source.
    for (int host : {1, 17, 30}) {
        const auto reply = client.Ask(Ip(72, host), 29760, SearchDatagram());
        ASSERT_TRUE(reply) << host;
        EXPECT_EQ(reply->from, Ip(72, host));
        EXPECT_TRUE(client.Ask(Ip(72, host), 23702, ProbeDatagram()));
        // rfind at 0 returning 0 means the raw reply starts with the HTTP 200 status line.
        EXPECT_EQ(ExchangeRaw(Ip(72, host), 28080, "GET / HTTP/1.0\r\n\r\n", 3000).data.rfind("HTTP/1.1 200", 0), 0u);
    }
    // An address no device has gets nothing, even though the socket listens on every address.
    EXPECT_FALSE(client.Ask(Ip(72, 99), 29760, SearchDatagram(), 300));
    EXPECT_TRUE(ExchangeRaw(Ip(72, 99), 28080, "GET / HTTP/1.0\r\n\r\n", 3000).data.empty());
}

}  // namespace
}  // namespace orvane::devsim
