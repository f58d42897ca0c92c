// A search without targets finds simulated devices by real broadcast and multicast,
// inside network namespaces this test makes (and that vanish with their processes):
// nothing is ever sent on a real interface. Skipped where namespaces cannot be made.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;
constexpr int kSkip = 77;

const std::string kBinaries = std::string(ORVANE_BINARY_DIR) + "/bin";
const std::string kModelList = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";

// Broadcast: namespace A (the scanner) and B (the simulator) joined by a veth pair.
constexpr const char* kBroadcastScript = R"SH(
set -u
BIN="$1"; WORK="$2"; MODELS="$3"
ip link set lo up || exit 77
unshare -n sleep 120 &
HOLD=$!
sleep 0.3
cleanup() { kill $SIM $HOLD 2>/dev/null; wait 2>/dev/null; }
SIM=0
ip link add orvA type veth peer name orvB || { cleanup; exit 77; }
ip link set orvB netns $HOLD || { cleanup; exit 77; }
ip addr add 10.77.0.200/24 dev orvA && ip link set orvA up || { cleanup; exit 77; }
nsenter -t $HOLD -n sh -c 'ip link set lo up && for i in 1 2 3 4 5 6; do ip addr add 10.77.0.$i/24 brd + dev orvB || exit 1; done && ip link set orvB up' || { cleanup; exit 77; }
nsenter -t $HOLD -n "$BIN/orvane-devsim" --netns-ok --count 6 --seed 3 --no-faults --address-base 10.77.0.0 \
  --search-delay-ms 20 --quiet --model-list "$MODELS" --ready-file "$WORK/ready" >/dev/null 2>"$WORK/devsim.err" &
SIM=$!
for i in $(seq 100); do [ -s "$WORK/ready" ] && break; sleep 0.1; done
[ -s "$WORK/ready" ] || { cleanup; exit 3; }
unset ORVANE_DISCOVERY_TARGETS
"$BIN/orvane-scan" --protocol maker --seconds 3 --format json --model-list "$MODELS" >"$WORK/scan.json" 2>"$WORK/scan.err"
status=$?
cleanup
exit $status
)SH";

// Multicast alone: one private namespace whose lo carries it.
constexpr const char* kMulticastScript = R"SH(
set -u
BIN="$1"; WORK="$2"; MODELS="$3"
ip link set lo up || exit 77
ip route add 239.0.0.0/8 dev lo src 127.0.0.1 || exit 77
"$BIN/orvane-devsim" --netns-ok --count 6 --seed 3 --no-faults --address-base 127.70.0.0 --reply-delay-ms 50 \
  --quiet --model-list "$MODELS" --ready-file "$WORK/ready" >/dev/null 2>"$WORK/devsim.err" &
SIM=$!
for i in $(seq 100); do [ -s "$WORK/ready" ] && break; sleep 0.1; done
[ -s "$WORK/ready" ] || { kill $SIM; exit 3; }
unset ORVANE_DISCOVERY_TARGETS
"$BIN/orvane-scan" --protocol onvif --seconds 3 --format json --model-list "$MODELS" >"$WORK/scan.json" 2>"$WORK/scan.err"
status=$?
kill $SIM; wait
exit $status
)SH";

// A desktop's reverse-path filter (rp_filter 2, no default route) in the scanner's
// namespace, and two of the maker's devices in another: one on the scanner's subnet, one
// at its factory address on a subnet the scanner has no route to (it answers by
// broadcast). The scan runs with the right to open a packet socket, then, with
// WITHOUT_RAW set, without it.
constexpr const char* kForeignScript = R"SH(
set -u
BIN="$1"; WORK="$2"; MODELS="$3"
ip link set lo up || exit 77
echo 2 >/proc/sys/net/ipv4/conf/all/rp_filter || exit 77
echo 2 >/proc/sys/net/ipv4/conf/default/rp_filter || exit 77
unshare -n sleep 120 &
HOLD=$!
sleep 0.3
cleanup() { kill $SIM $HOLD 2>/dev/null; wait 2>/dev/null; }
SIM=0
ip link add orvA type veth peer name orvB || { cleanup; exit 77; }
ip link set orvB netns $HOLD || { cleanup; exit 77; }
ip addr add 10.77.0.200/24 brd + dev orvA && ip link set orvA up || { cleanup; exit 77; }
nsenter -t $HOLD -n sh -c 'ip link set lo up && ip addr add 10.77.0.1/24 brd + dev orvB && ip addr add 192.168.0.64/24 brd + dev orvB && ip link set orvB up' || { cleanup; exit 77; }
cat >"$WORK/devices.json" <<'JSON'
{"version": 1, "defaults": {"netmask": "255.255.255.0"}, "devices": [
 {"mac": "02:A7:F1:77:00:01", "model": "VKS-2102", "ip": "10.77.0.1", "gateway": "10.77.0.254"},
 {"mac": "02:A7:F1:77:00:40", "model": "TRN-B2120", "ip": "192.168.0.64", "gateway": "192.168.0.1"}]}
JSON
nsenter -t $HOLD -n "$BIN/orvane-devsim" --netns-ok --scenario "$WORK/devices.json" --search-delay-ms 20 --quiet \
  --model-list "$MODELS" --ready-file "$WORK/ready" >/dev/null 2>"$WORK/devsim.err" &
SIM=$!
for i in $(seq 100); do [ -s "$WORK/ready" ] && break; sleep 0.1; done
[ -s "$WORK/ready" ] || { cleanup; exit 3; }
unset ORVANE_DISCOVERY_TARGETS
SCAN="$BIN/orvane-scan"
if [ -n "${WITHOUT_RAW:-}" ]; then
  command -v setpriv >/dev/null || { cleanup; exit 77; }
  SCAN="setpriv --bounding-set -net_raw --inh-caps -net_raw -- $SCAN"
fi
$SCAN --protocol maker --seconds 3 --format json --model-list "$MODELS" >"$WORK/scan.json" 2>"$WORK/scan.err"
status=$?
cleanup
exit $status
)SH";

int RunShell(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class NetnsDiscovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RunShell("unshare -rn true >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "private network namespaces are not available here (unshare -rn failed)";
        if (RunShell("command -v ip >/dev/null 2>&1 && command -v nsenter >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ip (iproute2) or nsenter is missing";
        for (const char* binary : {"orvane-scan", "orvane-devsim"})
            if (!fs::exists(kBinaries + "/" + binary))
                GTEST_SKIP() << binary << " was not built";
        work = fs::temp_directory_path() / ("orvane-netns-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        fs::create_directories(work);
    }
    void TearDown() override
    {
        if (!work.empty())
            fs::remove_all(work);
    }

    // Runs `script` inside `unshare -rn` (with `environment`, "NAME=value ..."); the
    // scan's output as JSON.
    nlohmann::json Scan(const char* script, const std::string& environment = {})
    {
        std::ofstream(work / "run.sh") << script;
        const int status = RunShell("env " + environment + " unshare -rn bash '" + (work / "run.sh").string() + "' '" +
                                    kBinaries + "' '" + work.string() + "' '" + kModelList + "'");
        if (status == kSkip) {
            skipped = true;
            return {};
        }
        EXPECT_EQ(status, 0) << ReadFile(work / "scan.err") << ReadFile(work / "devsim.err");
        return nlohmann::json::parse(ReadFile(work / "scan.json"), nullptr, false);
    }

    // The simulated network, as the simulator generates it.
    nlohmann::json Scenario(const std::string& base)
    {
        const fs::path path = work / "scenario.json";
        EXPECT_EQ(RunShell("'" + kBinaries + "/orvane-devsim' --count 6 --seed 3 --no-faults --address-base " + base +
                           " --quiet --model-list '" + kModelList + "' --dump-scenario '" + path.string() + "'"),
                  0);
        return nlohmann::json::parse(ReadFile(path), nullptr, false);
    }

    fs::path work;
    bool skipped = false;
};

std::set<std::string> MacsOf(const nlohmann::json& scan)
{
    std::set<std::string> macs;
    if (scan.is_array())
        for (const auto& device : scan)
            macs.insert(device.value("MAC", ""));
    return macs;
}

TEST_F(NetnsDiscovery, BroadcastReachesTheMakersDevicesOverAVethPair)
{
    const nlohmann::json scenario = Scenario("10.77.0.0");
    std::set<std::string> expected;
    for (const auto& device : scenario["devices"])
        if (device.value("search", true))
            expected.insert(device.value("mac", ""));
    ASSERT_FALSE(expected.empty());

    const nlohmann::json scan = Scan(kBroadcastScript);
    if (skipped)
        GTEST_SKIP() << "a veth pair between two namespaces could not be made here";
    ASSERT_TRUE(scan.is_array());
    EXPECT_EQ(MacsOf(scan), expected);
    for (const auto& device : scan)
        EXPECT_EQ(device.value("IP", "").rfind("10.77.0.", 0), 0u) << device.dump();
}

TEST_F(NetnsDiscovery, MulticastProbeReachesOnvifDevicesOnLoopback)
{
    const nlohmann::json scenario = Scenario("127.70.0.0");
    std::set<std::string> makersOnvif;
    std::set<std::string> all;
    for (const auto& device : scenario["devices"]) {
        all.insert(device.value("mac", ""));
        if (device.value("wsd", false) && device.value("mac", "").rfind("02:A7:F1", 0) == 0)
            makersOnvif.insert(device.value("mac", ""));
    }
    const nlohmann::json scan = Scan(kMulticastScript);
    if (skipped)
        GTEST_SKIP() << "lo cannot carry multicast in a private namespace here";
    ASSERT_TRUE(scan.is_array());
    const std::set<std::string> found = MacsOf(scan);
    ASSERT_FALSE(found.empty());
    for (const std::string& mac : makersOnvif)
        EXPECT_TRUE(found.count(mac)) << mac;
    // Another maker's camera with a login of its own may be listed without one.
    for (const std::string& mac : found)
        EXPECT_TRUE(mac.empty() || all.count(mac)) << mac;
    for (const auto& device : scan)
        EXPECT_EQ(device.value("ONVIFSupport", 0), 1) << device.dump();
}

// New cameras at factory addresses answer from a subnet the laptop has no route to; a
// desktop's reverse-path filter drops that answer before any socket sees it. The scan
// hears it anyway where it may open a packet socket, and otherwise says what hides the
// camera and the command that lets it through.
TEST_F(NetnsDiscovery, ReversePathFilterHidesNoFactoryAddressSilently)
{
    const nlohmann::json scan = Scan(kForeignScript);
    if (skipped)
        GTEST_SKIP() << "the namespaces or their reverse-path filter could not be set up here";
    ASSERT_TRUE(scan.is_array());
    EXPECT_EQ(MacsOf(scan), (std::set<std::string>{"02:A7:F1:77:00:01", "02:A7:F1:77:00:40"}))
        << ReadFile(work / "scan.err");

    const nlohmann::json withoutRaw = Scan(kForeignScript, "WITHOUT_RAW=1");
    if (skipped)
        GTEST_SKIP() << "setpriv is missing";
    ASSERT_TRUE(withoutRaw.is_array());
    EXPECT_EQ(MacsOf(withoutRaw), std::set<std::string>{"02:A7:F1:77:00:01"});
    const std::string said = ReadFile(work / "scan.err");
    EXPECT_NE(said.find("rp_filter=2"), std::string::npos) << said;
    EXPECT_NE(said.find("sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.orvA.rp_filter=0"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace orvane
