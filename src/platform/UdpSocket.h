#pragma once

// A small UDP/IPv4 socket for the search library: one socket per search or command,
// bound to an ephemeral port on every address, replies read without blocking. On
// Windows an ICMP port-unreachable for an earlier send does not fail later reads.
//
// Threads: one thread at a time.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/NativeSocket.h"

namespace orvane::platform {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Opens and binds to 0.0.0.0:0. `broadcast` allows sends to broadcast addresses.
    bool Open(bool broadcast);
    bool IsOpen() const { return socket_ != kInvalidSocket; }
    void Close();
    // The port the socket is bound to; 0 when it is not open.
    std::uint16_t LocalPort() const;

    // Multicast leaves through the interface holding `interfaceAddress` (0: the
    // routing table decides), with a time-to-live of 1 and loop-back on.
    bool SetMulticastInterface(std::uint32_t interfaceAddress);

    // Addresses in host byte order. True when the whole datagram was handed to the system.
    bool SendTo(std::uint32_t address, std::uint16_t port, std::string_view data);
    // The same out of the interface `interfaceIndex`, from `sourceAddress` (the limited
    // broadcast 255.255.255.255 leaves by one adapter only, the one chosen here, not the
    // one the routing table would pick).
    bool SendThrough(unsigned interfaceIndex, std::uint32_t sourceAddress, std::uint32_t address, std::uint16_t port,
                     std::string_view data);

    // Waits up to `timeout` for a datagram to be readable.
    bool WaitReadable(std::chrono::milliseconds timeout);
    // One waiting datagram, without blocking; false when none is waiting.
    bool Receive(std::string& data, std::uint32_t& fromAddress, std::uint16_t& fromPort);

private:
    NativeSocket socket_ = kInvalidSocket;
};

}  // namespace orvane::platform
