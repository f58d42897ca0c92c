#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The listening sockets of the simulated network, shared by the devices that need them
// and counted so the last user closes them. A key names one local address (or 0 for
// every address) and one port: bound per device address, the kernel keeps the
// simulator off every other address; bound to every address, the sockets are tied to
// the loopback interface unless the simulator runs inside its own network namespace.
// Every call runs on the io_context's thread.
namespace orvane::devsim {

class SocketSet {
public:
    enum class Proto { Udp, Tcp };
    struct Key {
        std::uint32_t address = 0;  // host byte order; 0 = every address
        std::uint16_t port = 0;
        Proto proto = Proto::Udp;
        auto operator<=>(const Key&) const = default;
    };
    struct Datagram {
        std::uint32_t source = 0;
        std::uint16_t sourcePort = 0;
        std::uint32_t destination = 0;  // the address the datagram was sent to (may be broadcast or multicast)
        std::uint16_t localPort = 0;
        std::string_view data;
    };
    using DatagramHandler = std::function<void(const Datagram&)>;
    using AcceptHandler = std::function<void(asio::ip::tcp::socket)>;

    struct Options {
        bool tieWildcardToLoopback = true;  // SO_BINDTODEVICE "lo" on sockets bound to every address
        bool joinMulticast = false;         // join the WS-Discovery group on `multicastPort`
        std::uint16_t multicastPort = 3702;
    };

    SocketSet(asio::io_context& io, Options options, DatagramHandler onDatagram, AcceptHandler onAccept);
    ~SocketSet();
    SocketSet(const SocketSet&) = delete;
    SocketSet& operator=(const SocketSet&) = delete;

    bool Acquire(const Key& key, std::string& error);
    void Release(const Key& key);
    bool Holds(const Key& key) const { return entries_.count(key) != 0; }
    // Sends one datagram from local address `source` through the socket of (`source` or
    // every address, `port`). False when no such socket exists or the kernel refuses.
    bool Send(std::uint32_t source, std::uint16_t port, std::uint32_t destination, std::uint16_t destinationPort,
              std::string_view data);
    std::size_t Count() const { return entries_.size(); }
    void CloseAll();

    struct Entry;

private:
    asio::io_context& io_;
    Options options_;
    DatagramHandler onDatagram_;
    AcceptHandler onAccept_;
    std::map<Key, std::shared_ptr<Entry>> entries_;
    std::shared_ptr<std::vector<char>> buffer_;
};

std::string DescribeKey(const SocketSet::Key& key);

}  // namespace orvane::devsim
