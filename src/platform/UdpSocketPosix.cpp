/*
 * UdpSocket on POSIX systems. Open binds an IPv4 datagram socket to an ephemeral port on every
 * address. SendTo and SendThrough (which picks the outgoing interface and source address) send on
 * that socket, and WaitReadable and the non-blocking Receive collect the replies. Every call first
 * checks that the socket is open and otherwise returns false or 0, and Close leaves the socket
 * invalid again. SendTo, SendThrough and Receive retry only when a system call is interrupted by a
 * signal.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace orvane::platform {
namespace {
// No IPv4 UDP datagram is longer than this, so Receive never cuts a reply short.
constexpr std::size_t kMaxDatagram = 65536;
}

UdpSocket::~UdpSocket()
{
    Close();
}

bool UdpSocket::Open(bool broadcast)
{
    // Any socket already open is closed first, so a second Open replaces it rather than leaking
    // it.
    Close();
    // SOCK_CLOEXEC keeps the descriptor out of any program this process later runs with exec.
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ == kInvalidSocket)
        return false;
    const int on = 1;
    // When broadcast cannot be allowed, the socket is closed and Open fails, so a caller that
    // asked for broadcast never gets a socket that cannot send it.
    if (broadcast && setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        Close();
        return false;
    }
    // A large receive buffer: a search of a big range is answered in bursts.
    const int size = 1 << 20;
    // The result is ignored: the system may cap the size, and a smaller buffer only means more
    // dropped replies.
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Any address and port 0 let the system choose the port; LocalPort reports the port it chose.
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
    }
    return true;
}

void UdpSocket::Close()
{
    if (socket_ != kInvalidSocket)
        ::close(socket_);
    // Reset even when already closed, so Close can be called any number of times, the destructor
    // included.
    socket_ = kInvalidSocket;
}

std::uint16_t UdpSocket::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The port is read back from the system, because bind was given 0 and the real port is known
    // only after it.
    if (socket_ == kInvalidSocket || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::SetMulticastInterface(std::uint32_t interfaceAddress)
{
    if (socket_ == kInvalidSocket)
        return false;
    in_addr address{};
    address.s_addr = htonl(interfaceAddress);
    // One-byte values, the width the BSD-derived stacks expect for these two options. Their
    // results are ignored; only setting the interface decides what the method returns.
    const unsigned char ttl = 1;
    const unsigned char loop = 1;
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    return setsockopt(socket_, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) == 0;
}

bool UdpSocket::SendTo(std::uint32_t address, std::uint16_t port, std::string_view data)
{
    if (socket_ == kInvalidSocket)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    // Retries only on EINTR. A send that reports fewer bytes than the datagram holds counts as a
    // failure.
    for (;;) {
        const ssize_t sent = ::sendto(socket_, data.data(), data.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == data.size();
        if (errno != EINTR)
            return false;
    }
}

bool UdpSocket::SendThrough(unsigned interfaceIndex, std::uint32_t sourceAddress, std::uint32_t address,
                            std::uint16_t port, std::string_view data)
{
    if (socket_ == kInvalidSocket)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    // iovec takes a non-const pointer, but sendmsg only reads the data.
    iovec vector{const_cast<char*>(data.data()), data.size()};
    // The buffer is aligned for cmsghdr so that CMSG_FIRSTHDR can place the header at its start.
    // CMSG_SPACE includes the padding after the in_pktinfo.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    // Never null here: msg_controllen is CMSG_SPACE of the payload, which is larger than a
    // cmsghdr.
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_ifindex picks the outgoing interface and ipi_spec_dst the source address of the
    // datagram.
    info.ipi_ifindex = static_cast<int>(interfaceIndex);
    info.ipi_spec_dst.s_addr = htonl(sourceAddress);
    // Copied rather than written in place, because CMSG_DATA is not guaranteed to be aligned for
    // in_pktinfo.
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    for (;;) {
        const ssize_t sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == data.size();
        if (errno != EINTR)
            return false;
    }
}

bool UdpSocket::WaitReadable(std::chrono::milliseconds timeout)
{
    if (socket_ == kInvalidSocket)
        return false;
    pollfd entry{socket_, POLLIN, 0};
    // A negative timeout becomes 0, a plain check, because poll would read a negative value as
    // waiting forever.
    const int result = ::poll(&entry, 1, static_cast<int>(timeout.count() < 0 ? 0 : timeout.count()));
    // An error or hang-up reported without POLLIN counts as not readable.
    return result > 0 && (entry.revents & POLLIN);
}

bool UdpSocket::Receive(std::string& data, std::uint32_t& fromAddress, std::uint16_t& fromPort)
{
    if (socket_ == kInvalidSocket)
        return false;
    // Grown to the largest datagram so the whole reply fits; shrunk to the real length once it is
    // read.
    data.resize(kMaxDatagram);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    for (;;) {
        const ssize_t received =
            ::recvfrom(socket_, data.data(), data.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (received >= 0) {
            // A datagram of zero bytes is a success with empty data.
            data.resize(static_cast<std::size_t>(received));
            fromAddress = ntohl(from.sin_addr.s_addr);
            fromPort = ntohs(from.sin_port);
            return true;
        }
        // Covers EAGAIN/EWOULDBLOCK, the MSG_DONTWAIT answer when nothing is waiting. The data is
        // left empty.
        if (errno != EINTR) {
            data.clear();
            return false;
        }
    }
}

}  // namespace orvane::platform
