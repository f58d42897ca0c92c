/*
 * Keeps one shared, reference-counted socket per address, port and protocol, all served on one
 * asio io thread. Acquire opens a socket or adds a user, and Release closes it when the last user
 * lets go; CloseAll shuts every one regardless of count. UDP sockets are read through ReceiveLoop
 * and DrainDatagrams, which report each datagram's real destination address to the datagram
 * handler. TCP acceptors loop through AcceptLoop and pass each connection to the accept handler.
 * Send answers from a given device address through its own socket or the wildcard socket on that
 * port.
 */
#include "devsim/SocketSet.h"

#include "devsim/DeviceSpec.h"

#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvane::devsim {

// Held by shared_ptr so pending waits and accepts keep it alive after the map erases it. The
// closed flag tells them to stop.
struct SocketSet::Entry {
    explicit Entry(asio::io_context& io) : udp(io), acceptor(io), retry(io) {}
    // Acquire calls not yet matched by Release.
    int users = 0;
    // Set before closing, so handlers already queued return without touching the socket.
    bool closed = false;
    Key key;
    asio::ip::udp::socket udp;
    asio::ip::tcp::acceptor acceptor;
    // Delays the next accept after a failed one.
    asio::steady_timer retry;
    // One receive buffer serves every socket: all of them are read on the io thread.
    std::shared_ptr<std::vector<char>> buffer;
};

namespace {

// SO_BINDTODEVICE keeps a socket bound to every address from serving traffic on interfaces other
// than loopback. On failure the message points to per-address binding instead.
bool TieToLoopback(int fd, std::string& error)
{
    static constexpr char kLoopback[] = "lo";
    if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, kLoopback, sizeof kLoopback) != 0) {
        error = std::string("cannot tie a socket bound to every address to the loopback interface (SO_BINDTODEVICE: ") +
                std::strerror(errno) + "); run with --bind per-address";
        return false;
    }
    return true;
}

// Joins the WS-Discovery multicast group on every IPv4 interface that is up and multicast-capable.
// Per-interface failures are ignored. If no join succeeded, one join lets the routing table
// choose.
void JoinGroupEverywhere(int fd)
{
    ip_mreqn request{};
    inet_pton(AF_INET, "239.255.255.250", &request.imr_multiaddr);
    bool joined = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* item = list; item; item = item->ifa_next) {
            if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
                continue;
            if (!(item->ifa_flags & IFF_UP) || !(item->ifa_flags & IFF_MULTICAST))
                continue;
            request.imr_ifindex = static_cast<int>(if_nametoindex(item->ifa_name));
            if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0)
                joined = true;
        }
        freeifaddrs(list);
    }
    if (!joined) {
        request.imr_ifindex = 0;  // let the routing table pick the interface
        setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
    }
}

void ReceiveLoop(const std::shared_ptr<SocketSet::Entry>& entry, const SocketSet::DatagramHandler& handler);

// Reads up to 64 datagrams per wakeup without blocking, so one busy socket cannot hold the io
// thread indefinitely. The rest wait for the next readiness wakeup.
void DrainDatagrams(const std::shared_ptr<SocketSet::Entry>& entry, const SocketSet::DatagramHandler& handler)
{
    const int fd = entry->udp.native_handle();
    for (int i = 0; i < 64 && !entry->closed; ++i) {
        sockaddr_in source{};
        std::vector<char>& buffer = *entry->buffer;
        // Every datagram lands in the shared buffer. Its data view is only valid during the
        // handler call, because the next read overwrites it.
        iovec vector{buffer.data(), buffer.size()};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        const ssize_t count = recvmsg(fd, &message, MSG_DONTWAIT);
        if (count < 0)
            break;  // EAGAIN: drained; other errors (ICMP reports) are dropped
        // A datagram longer than the buffer is dropped whole rather than handed on cut short.
        if (message.msg_flags & MSG_TRUNC)
            continue;
        SocketSet::Datagram datagram;
        datagram.source = ntohl(source.sin_addr.s_addr);
        datagram.sourcePort = ntohs(source.sin_port);
        datagram.localPort = entry->key.port;
        // Starts as the bound address (0 for a wildcard socket). IP_PKTINFO then replaces it with
        // the address the packet was really sent to, whether a device, broadcast or multicast
        // address.
        datagram.destination = entry->key.address;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                datagram.destination = ntohl(info.ipi_addr.s_addr);
            }
        datagram.data = std::string_view(buffer.data(), static_cast<std::size_t>(count));
        handler(datagram);
    }
}

// Waits for readability and reads with recvmsg itself rather than async_receive, so the IP_PKTINFO
// control data is available.
void ReceiveLoop(const std::shared_ptr<SocketSet::Entry>& entry, const SocketSet::DatagramHandler& handler)
{
    entry->udp.async_wait(asio::ip::udp::socket::wait_read, [entry, &handler](const asio::error_code& error) {
        // Closing the socket ends the wait with an error, which ends the loop.
        if (error || entry->closed)
            return;
        DrainDatagrams(entry, handler);
        if (!entry->closed)
            ReceiveLoop(entry, handler);
    });
}

void AcceptLoop(const std::shared_ptr<SocketSet::Entry>& entry, const SocketSet::AcceptHandler& handler)
{
    entry->acceptor.async_accept([entry, &handler](const asio::error_code& error, asio::ip::tcp::socket socket) {
        // Aborted or closed means Release or CloseAll ran, so the loop ends without a retry.
        if (entry->closed || error == asio::error::operation_aborted)
            return;
        if (error) {
            // Out of descriptors or a connection that died in the queue: try again shortly.
            entry->retry.expires_after(std::chrono::milliseconds(100));
            entry->retry.async_wait([entry, &handler](const asio::error_code& waitError) {
                if (!waitError && !entry->closed)
                    AcceptLoop(entry, handler);
            });
            return;
        }
        // The handler takes ownership of the connection, then the next accept is queued.
        handler(std::move(socket));
        AcceptLoop(entry, handler);
    });
}

}  // namespace

std::string DescribeKey(const SocketSet::Key& key)
{
    return (key.address ? FormatIpv4(key.address) : std::string("0.0.0.0")) + ":" + std::to_string(key.port) +
           (key.proto == SocketSet::Proto::Udp ? "/udp" : "/tcp");
}

// A single 64 KiB receive buffer is created here and shared by every entry.
SocketSet::SocketSet(asio::io_context& io, Options options, DatagramHandler onDatagram, AcceptHandler onAccept)
    : io_(io), options_(options), onDatagram_(std::move(onDatagram)), onAccept_(std::move(onAccept)),
      buffer_(std::make_shared<std::vector<char>>(65536))
{
}

SocketSet::~SocketSet()
{
    try {
        CloseAll();
    } catch (...) {
        // Closing descriptors cannot fail in a way a destructor could mend.
    }
}

// A key already open just gains a user. This is how several devices share a wildcard socket on one
// port. A new entry goes into the map only after every step succeeds; on failure it is dropped
// with its socket and `error` says why.
bool SocketSet::Acquire(const Key& key, std::string& error)
{
    if (auto found = entries_.find(key); found != entries_.end()) {
        ++found->second->users;
        return true;
    }
    auto entry = std::make_shared<Entry>(io_);
    entry->key = key;
    entry->buffer = buffer_;
    asio::error_code code;
    // key.address is in host byte order, matching the ntohl conversions used when reading and
    // sending.
    const auto address = asio::ip::address_v4(key.address);
    const auto fail = [&](const char* what) {
        error = std::string("cannot ") + what + " " + DescribeKey(key) + ": " + code.message();
        return false;
    };
    if (key.proto == Proto::Udp) {
        entry->udp.open(asio::ip::udp::v4(), code);
        if (code)
            return fail("open");
        const int fd = entry->udp.native_handle();
        const int on = 1;
        // Enabled before any datagram arrives, so each one reports its destination address.
        setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        // Devices answer a requester on another subnet by broadcast (only ever inside a
        // private namespace: on loopback no request from another subnet is answered).
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Applied before bind, so the socket never listens unrestricted.
        if (key.address == 0 && options_.tieWildcardToLoopback && !TieToLoopback(fd, error))
            return false;
        entry->udp.bind({address, key.port}, code);
        if (code)
            return fail("bind");
        entry->udp.non_blocking(true, code);
        // Only the wildcard socket on the multicast port joins the group; the group traffic is
        // meant to reach that socket.
        if (key.address == 0 && options_.joinMulticast && key.port == options_.multicastPort)
            JoinGroupEverywhere(fd);
        ReceiveLoop(entry, onDatagram_);
    } else {
        entry->acceptor.open(asio::ip::tcp::v4(), code);
        if (code)
            return fail("open");
        // Lets a listener bind again to a port whose earlier connections still linger, such as one
        // just released and reacquired.
        entry->acceptor.set_option(asio::socket_base::reuse_address(true), code);
        if (key.address == 0 && options_.tieWildcardToLoopback &&
            !TieToLoopback(entry->acceptor.native_handle(), error))
            return false;
        entry->acceptor.bind({address, key.port}, code);
        if (code)
            return fail("listen on");
        entry->acceptor.listen(1024, code);
        if (code)
            return fail("listen on");
        AcceptLoop(entry, onAccept_);
    }
    entry->users = 1;
    entries_.emplace(key, std::move(entry));
    return true;
}

// Unknown keys are ignored, and only the last user closes the socket. Closing cancels pending
// operations, whose handlers then see closed. Erasing drops the map's reference while those
// handlers still hold theirs.
void SocketSet::Release(const Key& key)
{
    auto found = entries_.find(key);
    if (found == entries_.end() || --found->second->users > 0)
        return;
    Entry& entry = *found->second;
    entry.closed = true;
    asio::error_code ignored;
    entry.udp.close(ignored);
    entry.acceptor.close(ignored);
    entry.retry.cancel();
    entries_.erase(found);
}

// Prefers the socket bound to the device's own address and falls back to the wildcard socket on
// the same port. False when neither exists, or when the datagram was not sent whole in a single
// non-blocking call; nothing is queued.
bool SocketSet::Send(std::uint32_t source, std::uint16_t port, std::uint32_t destination, std::uint16_t destinationPort,
                     std::string_view data)
{
    auto found = entries_.find(Key{source, port, Proto::Udp});
    if (found == entries_.end())
        found = entries_.find(Key{0, port, Proto::Udp});
    if (found == entries_.end())
        return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(destinationPort);
    target.sin_addr.s_addr = htonl(destination);
    iovec vector{const_cast<char*>(data.data()), data.size()};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_spec_dst.s_addr = htonl(source);  // the reply leaves from the device's own address
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    return sendmsg(found->second->udp.native_handle(), &message, MSG_DONTWAIT) == static_cast<ssize_t>(data.size());
}

// Closes every entry whatever its user count, with the same order of steps as Release; the
// destructor relies on it.
void SocketSet::CloseAll()
{
    for (auto& [key, entry] : entries_) {
        entry->closed = true;
        asio::error_code ignored;
        entry->udp.close(ignored);
        entry->acceptor.close(ignored);
        entry->retry.cancel();
    }
    entries_.clear();
}

}  // namespace orvane::devsim
