/*
 * UdpSocket on Windows with Winsock. Open creates an IPv4 datagram socket, turns off the reset
 * after ICMP port-unreachable and binds it to an ephemeral port. Sends go out through sendto, or
 * through WSASendMsg with an IN_PKTINFO when the interface and source address are chosen. Receive
 * avoids blocking with a zero-length wait in the shared platform::WaitReadable before recvfrom.
 * Every call first checks that the socket is open, and Close leaves the member invalid.
 */
#include "platform/UdpSocket.h"

#include <winsock2.h>
#include <mswsock.h>
#include <ws2tcpip.h>

#include <array>
#include <cstring>

#include "platform/Sockets.h"

// Not in every MinGW header set: turns off the reset a datagram socket reports after
// an ICMP port-unreachable, which would fail the next read of a search's socket.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace orvane::platform {
namespace {
// No IPv4 UDP datagram is longer than this, so Receive never cuts a reply short.
constexpr std::size_t kMaxDatagram = 65536;

// The platform-neutral NativeSocket converted to Winsock's SOCKET type for the API calls.
SOCKET Handle(NativeSocket socket)
{
    return static_cast<SOCKET>(socket);
}

// Takes the address and port in host byte order and returns them in network byte order. For
// example, port 3702 is stored as htons(3702).
sockaddr_in Address(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(address);
    to.sin_port = htons(port);
    return to;
}

}  // namespace

UdpSocket::~UdpSocket()
{
    Close();
}

bool UdpSocket::Open(bool broadcast)
{
    // Any socket already open is closed first, so a second Open replaces it.
    Close();
    socket_ = OpenSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ == kInvalidSocket)
        return false;
    // Winsock's SO_BROADCAST takes a BOOL passed as const char*. When it fails, the socket is
    // closed so broadcast callers never get a socket that cannot broadcast.
    const BOOL on = TRUE;
    if (broadcast &&
        setsockopt(Handle(socket_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
        Close();
        return false;
    }
    // FALSE tells Winsock not to report the reset. The result is ignored; if the call fails, the
    // socket still works, but a later read may fail after an unreachable port.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    WSAIoctl(Handle(socket_), SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0, &returned, nullptr,
             nullptr);
    // A large receive buffer: a search of a big range is answered in bursts.
    const int size = 1 << 20;
    // The result is ignored: a smaller buffer only means more dropped replies.
    setsockopt(Handle(socket_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    // Any address with port 0, so the system picks the port that LocalPort reports.
    const sockaddr_in local = Address(INADDR_ANY, 0);
    if (::bind(Handle(socket_), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        Close();
        return false;
    }
    return true;
}

void UdpSocket::Close()
{
    CloseSocket(socket_);
    // Reset after closing so IsOpen, the destructor and a second Close all see a closed socket.
    socket_ = kInvalidSocket;
}

std::uint16_t UdpSocket::LocalPort() const
{
    sockaddr_in local{};
    int length = sizeof local;
    // Winsock's getsockname takes an int length rather than socklen_t. The port is read back
    // because bind was given 0.
    if (socket_ == kInvalidSocket || ::getsockname(Handle(socket_), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::SetMulticastInterface(std::uint32_t interfaceAddress)
{
    if (socket_ == kInvalidSocket)
        return false;
    in_addr address{};
    address.s_addr = htonl(interfaceAddress);
    // Winsock reads these as DWORDs.
    const DWORD ttl = 1;
    const DWORD loop = 1;
    setsockopt(Handle(socket_), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl);
    setsockopt(Handle(socket_), IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&loop), sizeof loop);
    // Only the interface setting decides the result; the TTL and loop-back results are ignored.
    return setsockopt(Handle(socket_), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&address),
                      sizeof address) == 0;
}

bool UdpSocket::SendTo(std::uint32_t address, std::uint16_t port, std::string_view data)
{
    if (socket_ == kInvalidSocket)
        return false;
    const sockaddr_in to = Address(address, port);
    // No EINTR retry as on POSIX; Winsock calls are not interrupted by signals that way.
    const int sent = ::sendto(Handle(socket_), data.data(), static_cast<int>(data.size()), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // SOCKET_ERROR is -1, so a failed send and a short send both return false.
    return sent >= 0 && static_cast<std::size_t>(sent) == data.size();
}

bool UdpSocket::SendThrough(unsigned interfaceIndex, std::uint32_t sourceAddress, std::uint32_t address,
                            std::uint16_t port, std::string_view data)
{
    if (socket_ == kInvalidSocket)
        return false;
    sockaddr_in to = Address(address, port);
    // WSABUF holds the length first, then a non-const pointer that the send only reads.
    WSABUF buffer{static_cast<ULONG>(data.size()), const_cast<char*>(data.data())};
    // Aligned for WSACMSGHDR so that WSA_CMSG_FIRSTHDR can place the header at the buffer's start.
    alignas(WSACMSGHDR) std::array<char, WSA_CMSG_SPACE(sizeof(IN_PKTINFO))> control{};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&to);
    message.namelen = sizeof to;
    message.lpBuffers = &buffer;
    message.dwBufferCount = 1;
    message.Control.buf = control.data();
    message.Control.len = static_cast<ULONG>(control.size());
    WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
    IN_PKTINFO info{};
    // Unlike POSIX, Windows takes the source address from ipi_addr; ipi_ifindex picks the outgoing
    // interface.
    info.ipi_ifindex = interfaceIndex;
    info.ipi_addr.s_addr = htonl(sourceAddress);
    std::memcpy(WSA_CMSG_DATA(header), &info, sizeof info);
    DWORD sent = 0;
    // WSASendMsg returns 0 on success and puts the byte count in `sent`; any other return fails
    // the send.
    if (WSASendMsg(Handle(socket_), &message, 0, &sent, nullptr, nullptr) != 0)
        return false;
    // A datagram handed over only in part counts as a failure.
    return sent == data.size();
}

bool UdpSocket::WaitReadable(std::chrono::milliseconds timeout)
{
    if (socket_ == kInvalidSocket)
        return false;
    // Qualified so that the shared free function is called, not this member of the same name. A
    // negative timeout becomes 0.
    return platform::WaitReadable(socket_, static_cast<int>(timeout.count() < 0 ? 0 : timeout.count())) ==
           Readiness::Ready;
}

bool UdpSocket::Receive(std::string& data, std::uint32_t& fromAddress, std::uint16_t& fromPort)
{
    // Winsock has no MSG_DONTWAIT: a zero wait first keeps the read from blocking.
    if (socket_ == kInvalidSocket || platform::WaitReadable(socket_, 0) != Readiness::Ready) {
        data.clear();
        return false;
    }
    // Grown to the largest datagram so the whole reply fits, then shrunk to the length read.
    data.resize(kMaxDatagram);
    sockaddr_in from{};
    int length = sizeof from;
    const int received = ::recvfrom(Handle(socket_), data.data(), static_cast<int>(data.size()), 0,
                                    reinterpret_cast<sockaddr*>(&from), &length);
    // On failure the data is left empty, as on the not-ready path above.
    if (received < 0) {
        data.clear();
        return false;
    }
    data.resize(static_cast<std::size_t>(received));
    fromAddress = ntohl(from.sin_addr.s_addr);
    fromPort = ntohs(from.sin_port);
    return true;
}

}  // namespace orvane::platform
