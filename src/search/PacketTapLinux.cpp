#include "search/PacketTap.h"

#include <arpa/inet.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "search/Ipv4Datagram.h"

namespace orvane {
namespace {

constexpr std::size_t kMaxPacket = 65536;

// The kernel hands over only IPv4 UDP datagrams that are not fragments, to the port:
// everything else on the adapters never wakes the search (a datagram socket's packets
// start at the IP header).
std::array<sock_filter, 12> FilterFor(std::uint16_t port)
{
    return {{
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 0),               // version and header length
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0xf0),           //
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x40, 0, 8),     // IPv4
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 9),               // protocol
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 17, 0, 6),       // UDP
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6),               // flags and fragment offset
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x3fff, 4, 0),  // no fragment
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),              // X: the IP header's length
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2),               // the destination port
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 1),     //
        BPF_STMT(BPF_RET | BPF_K, 0x40000),                  // take it
        BPF_STMT(BPF_RET | BPF_K, 0),                        // leave it
    }};
}

// The installed programs hold CAP_NET_RAW as a permitted capability only (the package
// grants "cap_net_raw+p"): it is made effective on this thread just for opening the
// socket, and dropped again, so nothing else the program does runs with it.
class NetRawForThisThread {
public:
    NetRawForThisThread()
    {
        if (syscall(SYS_capget, &header_, data_) != 0)
            return;
        const std::uint32_t bit = 1u << (CAP_NET_RAW % 32);
        __user_cap_data_struct& word = data_[CAP_NET_RAW / 32];
        if ((word.effective & bit) != 0 || (word.permitted & bit) == 0)
            return;  // already effective (a namespace's root), or not ours to take
        word.effective |= bit;
        raised_ = syscall(SYS_capset, &header_, data_) == 0;
    }
    ~NetRawForThisThread()
    {
        if (!raised_)
            return;
        data_[CAP_NET_RAW / 32].effective &= ~(1u << (CAP_NET_RAW % 32));
        syscall(SYS_capset, &header_, data_);
    }
    NetRawForThisThread(const NetRawForThisThread&) = delete;
    NetRawForThisThread& operator=(const NetRawForThisThread&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[_LINUX_CAPABILITY_U32S_3]{};
    bool raised_ = false;
};

}  // namespace

PacketTap::~PacketTap()
{
    Close();
}

bool PacketTap::Open(std::uint16_t localPort, std::uint16_t remotePort)
{
    Close();
    // Opened for no protocol, so nothing queues before the filter is in place.
    {
        const NetRawForThisThread right;
        fd_ = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    }
    if (fd_ < 0)
        return false;
    auto filter = FilterFor(localPort);
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_IP);
    local.sll_ifindex = 0;  // every adapter
    if (setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
    }
    const int size = 1 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    localPort_ = localPort;
    remotePort_ = remotePort;
    buffer_.resize(kMaxPacket);
    return true;
}

void PacketTap::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PacketTap::Receive(std::string& data, std::uint32_t& fromAddress, std::uint16_t& fromPort)
{
    while (fd_ >= 0) {
        sockaddr_ll from{};
        socklen_t length = sizeof from;
        const ssize_t received =
            ::recvfrom(fd_, buffer_.data(), buffer_.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // What this machine sent passes the tap too, and so does what a promiscuous
        // adapter overhears for other hosts.
        if (from.sll_pkttype == PACKET_OUTGOING || from.sll_pkttype == PACKET_OTHERHOST)
            continue;
        UdpDatagram datagram;
        if (!ReadUdpDatagram(std::string_view(buffer_.data(), static_cast<std::size_t>(received)), datagram) ||
            datagram.destinationPort != localPort_ || datagram.sourcePort != remotePort_)
            continue;
        fromAddress = datagram.sourceAddress;
        fromPort = datagram.sourcePort;
        data.assign(datagram.payload);
        return true;
    }
    return false;
}

}  // namespace orvane
