#pragma once

// The client side of WS-Discovery (2005/04, WS-Addressing 2004/08, SOAP 1.2): the
// Probe a search sends and what the library reads from an answer to drop repeats.
//
// Threads: pure functions (NewMessageId draws from a locked generator).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::uint16_t kWsDiscoveryPort = 3702;
inline constexpr std::uint32_t kWsDiscoveryGroup = 0xEFFFFFFAu;  // 239.255.255.250

// The two device types a search probes for. A probe with several types matches only
// devices of all of them, so each goes in a probe of its own.
inline constexpr std::string_view kNetworkVideoTransmitterType = "dn:NetworkVideoTransmitter";
inline constexpr std::string_view kDeviceType = "tds:Device";

// "urn:uuid:" and a random version-4 UUID.
std::string NewMessageId();

std::string BuildProbe(std::string_view messageId, std::string_view type);

// What identifies one ProbeMatches answer; nothing when the datagram is not a SOAP
// message whose body holds ProbeMatches. Elements are matched by local name, so any
// prefixes work.
struct ProbeMatchesKey {
    std::string messageId;
    std::string relatesTo;
    std::string endpoint;  // the first ProbeMatch's endpoint address
    std::string xaddrs;
};
std::optional<ProbeMatchesKey> ReadProbeMatchesKey(std::string_view datagram);

}  // namespace orvane
