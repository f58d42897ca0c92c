/*
 * Reads the IPv4 and UDP headers from raw packet bytes, big-endian, into host-order fields. Each
 * length taken from the packet is checked against the bytes present before anything is read at it.
 * The payload is left as a view into the same bytes.
 */
#include "search/Ipv4Datagram.h"

namespace orvane {
namespace {

constexpr std::size_t kMinIpHeader = 20;
constexpr std::size_t kUdpHeader = 8;
constexpr unsigned char kUdp = 17;

std::uint16_t Read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    return (std::uint32_t{Read16(bytes, at)} << 16) | Read16(bytes, at + 2);
}

}  // namespace

bool ReadUdpDatagram(std::string_view packet, UdpDatagram& out)
{
    if (packet.size() < kMinIpHeader)
        return false;
    const auto first = static_cast<unsigned char>(packet[0]);
    // The header length field counts 32-bit words: 0x45 means 20 bytes.
    const std::size_t header = static_cast<std::size_t>(first & 0x0f) * 4;
    const std::size_t total = Read16(packet, 2);
    // Version 4, a header of its minimum length or more, UDP, and neither a fragment
    // nor the first of several (flags "more fragments" and the offset clear).
    if ((first >> 4) != 4 || header < kMinIpHeader || static_cast<unsigned char>(packet[9]) != kUdp ||
        (Read16(packet, 6) & 0x3fff) != 0 || total > packet.size() || total < header + kUdpHeader)
        return false;
    const std::size_t udpLength = Read16(packet, header + 4);
    // A UDP length of 8 gives an empty payload; any length reaching past the IP total length is
    // refused.
    if (udpLength < kUdpHeader || header + udpLength > total)
        return false;
    out.sourceAddress = Read32(packet, 12);
    out.destinationAddress = Read32(packet, 16);
    out.sourcePort = Read16(packet, header);
    out.destinationPort = Read16(packet, header + 2);
    // The view points into `packet`, so it is valid only as long as those bytes are.
    out.payload = packet.substr(header + kUdpHeader, udpLength - kUdpHeader);
    return true;
}

}  // namespace orvane
