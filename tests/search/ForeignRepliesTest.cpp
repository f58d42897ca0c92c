// What tells a search that the system drops the answers of devices off every subnet,
// read from a /proc tree of the test's own, and what a packet tap reads from a packet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "search/Ipv4Datagram.h"
#include "search/ReversePathFilter.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The column heading of a route table; the tests append route rows after it, and one test writes
// it alone as a table with no routes.
constexpr const char* kRouteHeading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route through `adapter`, and the adapter's own subnet.
std::string DefaultRoute(const std::string& adapter)
{
    // An all-zero destination and mask make this row the default route; its columns follow the
    // heading's order.
    return adapter + "\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
}
std::string SubnetRoute(const std::string& adapter)
{
    // A row with a nonzero mask and no gateway, so it covers only the adapter's own subnet and is
    // never a default route.
    return adapter + "\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
}

// A /proc-shaped tree under the temp directory, named by process id, handed to
// ReadReversePathFilters as its root.
class ProcTree {
public:
    ProcTree() : root_(fs::temp_directory_path() / ("orvane-proc-" + std::to_string(::getpid())))
    {
        // Every ProcTree in a process gets the same path, and the loop below makes one per case,
        // so whatever an earlier tree left is cleared first.
        fs::remove_all(root_);
    }
    ~ProcTree() { fs::remove_all(root_); }
    // Copying is deleted so that only one object removes the folder.
    ProcTree(const ProcTree&) = delete;
    ProcTree& operator=(const ProcTree&) = delete;

    void Write(const std::string& path, const std::string& text)
    {
        // Parent folders are created first, so a nested path such as
        // sys/net/ipv4/conf/eth0/rp_filter can be written into an empty tree.
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    std::string Root() const { return root_.string(); }

private:
    fs::path root_;
};

// The mode is the larger of the all and the adapter value, as the kernel takes it: all 1 with eth0
// 2 gives 2. Loose mode hides replies only when no default route exists; strict mode hides them
// unless the default route leaves through the same adapter.
TEST(ForeignReplies, TheFilterHidesThemOnlyWithoutARouteBack)
{
    struct Case {
        const char* name;
        int all, adapter;
        std::string routes;
        bool hidden;
        int mode;
    };
    const std::vector<Case> cases{
        {"filter off", 0, 0, SubnetRoute("eth0"), false, 0},
        {"loose, no default route", 0, 2, SubnetRoute("eth0"), true, 2},
        {"strict, no default route", 1, 0, SubnetRoute("eth0"), true, 1},
        {"strict by all, loose by adapter", 1, 2, SubnetRoute("eth0"), true, 2},
        {"loose, default route elsewhere", 2, 2, SubnetRoute("eth0") + DefaultRoute("wlan0"), false, 2},
        {"strict, default route elsewhere", 1, 1, SubnetRoute("eth0") + DefaultRoute("wlan0"), true, 1},
        {"strict, default route through it", 1, 1, DefaultRoute("eth0") + SubnetRoute("eth0"), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcTree proc;
        proc.Write("sys/net/ipv4/conf/all/rp_filter", std::to_string(c.all) + "\n");
        proc.Write("sys/net/ipv4/conf/eth0/rp_filter", std::to_string(c.adapter) + "\n");
        proc.Write("net/route", kRouteHeading + c.routes);
        // The alias eth0:1 reads the same conf folder as eth0, so the list yields a single entry.
        const auto adapters = ReadReversePathFilters({"eth0", "eth0:1"}, proc.Root());
        ASSERT_EQ(adapters.size(), 1u);  // an alias is its adapter
        EXPECT_EQ(adapters[0].adapter, "eth0");
        EXPECT_EQ(adapters[0].mode, c.mode);
        EXPECT_EQ(HidesForeignReplies(adapters[0]), c.hidden);
        // An empty notice means nothing is hidden; a filled one names the mode and a sysctl
        // command that clears both the all and the adapter value.
        const std::string notice = HiddenRepliesNotice(adapters);
        EXPECT_EQ(notice.empty(), !c.hidden) << notice;
        if (c.hidden) {
            EXPECT_NE(notice.find("rp_filter=" + std::to_string(c.mode)), std::string::npos) << notice;
            EXPECT_NE(notice.find("sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0"),
                      std::string::npos)
                << notice;
        }
    }
}

TEST(ForeignReplies, TheCommandNamesEveryAdapterThatHidesThem)
{
    ProcTree proc;
    proc.Write("sys/net/ipv4/conf/all/rp_filter", "2\n");
    proc.Write("net/route", kRouteHeading);
    // With no eth0 file and all set to 2, each adapter is loose, and the empty route table has no
    // default route, so both hide replies; the name that climbs out of the conf folder yields no
    // entry, which leaves two.
    const auto adapters = ReadReversePathFilters({"eth0", "eth0.100", "../x"}, proc.Root());
    ASSERT_EQ(adapters.size(), 2u);
    const std::string notice = HiddenRepliesNotice(adapters);
    // sysctl writes the dot of a VLAN adapter's name as a slash.
    EXPECT_NE(notice.find("sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0 "
                          "net.ipv4.conf.eth0/100.rp_filter=0"),
              std::string::npos)
        << notice;
    // Nothing readable: nothing is claimed.
    EXPECT_TRUE(HiddenRepliesNotice(ReadReversePathFilters({"eth0"}, "/nonexistent-proc")).empty());
}

std::string Packet(std::size_t ipHeader, std::uint16_t flags, const std::string& payload, int udpLengthDelta = 0,
                   int totalDelta = 0)
{
    std::string packet(ipHeader + 8 + payload.size(), '\0');
    // A negative delta still subtracts, because the cast wraps and the unsigned sum wraps back: -2
    // on a one-byte payload gives UDP length 7.
    const std::size_t total = packet.size() + static_cast<std::size_t>(totalDelta);
    const std::size_t udp = 8 + payload.size() + static_cast<std::size_t>(udpLengthDelta);
    // Version 4 goes in the high nibble and the header length in 32-bit words in the low one: 24
    // bytes gives 0x46.
    packet[0] = static_cast<char>(0x40 | (ipHeader / 4));
    packet[2] = static_cast<char>(total >> 8);
    packet[3] = static_cast<char>(total & 0xff);
    // Flags and fragment offset share these two bytes, so 0x2000 sets more fragments and 0x0010
    // gives a nonzero offset.
    packet[6] = static_cast<char>(flags >> 8);
    packet[7] = static_cast<char>(flags & 0xff);
    // Protocol 17 is UDP; the test overwrites it with 6 to get TCP.
    packet[9] = 17;
    const unsigned char source[4] = {192, 168, 0, 64};
    const unsigned char destination[4] = {255, 255, 255, 255};
    for (int i = 0; i < 4; ++i) {
        packet[12 + i] = static_cast<char>(source[i]);
        packet[16 + i] = static_cast<char>(destination[i]);
    }
    packet[ipHeader] = static_cast<char>(9760 >> 8);
    packet[ipHeader + 1] = static_cast<char>(9760 & 0xff);
    packet[ipHeader + 2] = static_cast<char>(40000 >> 8);
    packet[ipHeader + 3] = static_cast<char>(40000 & 0xff);
    packet[ipHeader + 4] = static_cast<char>(udp >> 8);
    packet[ipHeader + 5] = static_cast<char>(udp & 0xff);
    packet.replace(ipHeader + 8, payload.size(), payload);
    return packet;
}

TEST(ForeignReplies, ATapReadsWholeUdpDatagramsOnly)
{
    // The payload is a view into the packet, so every packet read is kept alive while it is checked.
    UdpDatagram datagram;
    const std::string plain = Packet(20, 0x4000, "<reply/>");
    ASSERT_TRUE(ReadUdpDatagram(plain, datagram));  // "don't fragment" is fine
    EXPECT_EQ(datagram.sourceAddress, 0xC0A80040u);
    EXPECT_EQ(datagram.destinationAddress, 0xFFFFFFFFu);
    EXPECT_EQ(datagram.sourcePort, 9760);
    EXPECT_EQ(datagram.destinationPort, 40000);
    EXPECT_EQ(datagram.payload, "<reply/>");
    const std::string withOptions = Packet(24, 0, "options");
    ASSERT_TRUE(ReadUdpDatagram(withOptions, datagram));
    EXPECT_EQ(datagram.payload, "options");
    // Trailing bytes past the IP length (an Ethernet pad) are not the payload's.
    const std::string padded = Packet(20, 0, "abc") + "pad";
    ASSERT_TRUE(ReadUdpDatagram(padded, datagram));
    EXPECT_EQ(datagram.payload, "abc");

    std::string tcp = Packet(20, 0, "x");
    tcp[9] = 6;
    std::string v6 = Packet(20, 0, "x");
    // 0x65 puts version 6 in the high nibble.
    v6[0] = 0x65;
    // Every entry must fail: empty, one byte short of a 20-byte header, the wrong protocol or
    // version, a fragment, or a length field that disagrees with the bytes.
    const std::vector<std::string> refused{
        "",
        Packet(20, 0, "x").substr(0, 19),
        tcp,
        v6,
        Packet(20, 0x2000, "first of several"),  // more fragments
        Packet(20, 0x0010, "a later piece"),     // an offset
        Packet(20, 0, "x", 0, 1),                // longer than the bytes there are
        Packet(20, 0, "x", 1),                   // a UDP length beyond the packet
        Packet(20, 0, "x", -2),                  // a UDP length below its header
    };
    for (const std::string& packet : refused)
        EXPECT_FALSE(ReadUdpDatagram(packet, datagram)) << packet.size();
}

}  // namespace
}  // namespace orvane
