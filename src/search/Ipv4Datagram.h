#pragma once

// Reads a UDP datagram out of an IPv4 packet as a packet tap hears it (the IP header
// first). The packet is outside input: every length in it is checked against the
// bytes there are.
//
// Threads: pure function.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvane {

struct UdpDatagram {
    std::uint32_t sourceAddress = 0;  // host byte order
    std::uint32_t destinationAddress = 0;
    std::uint16_t sourcePort = 0;
    std::uint16_t destinationPort = 0;
    std::string_view payload;  // within the packet given
};

// False for anything but a whole (unfragmented) UDP datagram in an IPv4 packet whose
// lengths fit `packet`.
bool ReadUdpDatagram(std::string_view packet, UdpDatagram& out);

}  // namespace orvane
