/*
 * Checks broadcast searches and multicast probes by running part of this test binary again inside
 * a private network namespace. The outer test starts that child with an environment variable set.
 * The inner test skips unless the variable is present, so it does nothing in an ordinary run.
 */
#include "TestSupport.h"

#include "devsim/SearchProtocol.h"
#include "devsim/WsDiscovery.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <set>

namespace orvane::devsim {
namespace {

using namespace test;

constexpr const char* kChildVariable = "ORVANE_DEVSIM_IN_NAMESPACE";

// Runs inside a private network namespace (started by the test below): broadcast
// searches and multicast probes reach every device there.
TEST(InsideNamespace, BroadcastAndMulticastReachEveryDevice)
{
    // Outside the child process this test only skips.
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "runs only inside the namespace test";
    SimulatorOptions options;
    // netnsOk is set for this run inside the namespace, and wsd is turned on for even hosts only.
    options.netnsOk = true;
    std::vector<DeviceSpec> devices;
    for (int host = 1; host <= 4; ++host)
        devices.push_back(Spec({{"mac", "02:A7:F1:08:00:0" + std::to_string(host)},
                                {"ip", "127.30.0." + std::to_string(host)},
                                {"http_port", 8080},
                                {"wsd", host % 2 == 0}}));
    auto simulator = StartSimulator(devices, PortsAsGiven(options));
    ASSERT_TRUE(simulator);

    UdpClient client;
    client.EnableBroadcast();
    client.Send("127.255.255.255", kSearchPort, SearchDatagram("b"));
    std::set<std::string> searched;
    // Replies are collected until 1500 ms pass without a new one.
    while (auto reply = client.Receive(1500))
        searched.insert(reply->from);
    EXPECT_EQ(searched, (std::set<std::string>{"127.30.0.1", "127.30.0.2", "127.30.0.3", "127.30.0.4"}));

    client.Send(kWsDiscoveryGroup, kWsDiscoveryPort, ProbeDatagram());
    std::set<std::string> probed;
    while (auto reply = client.Receive(1500))
        probed.insert(reply->from);
    // Only the devices with wsd answer the multicast probe.
    EXPECT_EQ(probed, (std::set<std::string>{"127.30.0.2", "127.30.0.4"}));
}

TEST(Namespace, SimulatorAnswersBroadcastAndMulticastInsideAPrivateNamespace)
{
    // unshare -rn maps the user to root in a new network namespace. Where that fails, the test is
    // skipped.
    if (RunCommand("unshare -rn true").exitCode != 0)
        GTEST_SKIP() << "cannot make a network namespace (unshare -rn)";
    const std::string setup = "ip link set lo up && ip route add 239.0.0.0/8 dev lo src 127.0.0.1";
    const CommandResult run =
        RunCommand("unshare -rn sh -c '" + setup + " && " + kChildVariable + "=1 exec " + ORVANE_BINARY_DIR +
                   "/bin/orvane_devsim_tests --gtest_filter=InsideNamespace.*'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The passed count leaves out skipped tests, so this check also catches a child that skipped
    // the inner test.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace orvane::devsim
