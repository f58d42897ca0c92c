#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// WS-Discovery (2005/04, WS-Addressing 2004/08, SOAP 1.2) as a target service speaks it:
// reading a Probe, deciding whether it matches, writing the ProbeMatches answer.
namespace orvane::devsim {

inline constexpr std::uint16_t kWsDiscoveryPort = 3702;
inline constexpr const char* kWsDiscoveryGroup = "239.255.255.250";

struct QualifiedName {
    std::string ns, local;
    bool operator==(const QualifiedName&) const = default;
};

struct Probe {
    std::string messageId;
    std::vector<QualifiedName> types;  // empty: any type
    std::vector<std::string> scopes;   // empty: any scope
    std::string matchBy;               // empty: RFC 3986 prefix rule
};

// Nullopt when the datagram is not a SOAP envelope carrying a Probe.
std::optional<Probe> ParseProbe(std::string_view datagram);

// The types every simulated ONVIF device offers: dn:NetworkVideoTransmitter, tds:Device.
const std::vector<QualifiedName>& DeviceTypes();

bool ProbeMatches(const Probe& probe, const std::vector<QualifiedName>& types, const std::vector<std::string>& scopes);

struct ProbeMatchInfo {
    std::string relatesTo;        // the probe's MessageID
    std::string endpointAddress;  // urn:uuid:...
    std::vector<std::string> scopes;
    std::vector<std::string> xaddrs;
    std::uint32_t instanceId = 1;
    std::uint32_t messageNumber = 1;
    std::uint32_t metadataVersion = 1;
};

std::string BuildProbeMatches(const ProbeMatchInfo& info);

// A UUID URN whose last 12 hex digits are `tail` (a hardware address without separators).
std::string EndpointWithHardwareAddress(std::string_view tail);
// A stable version-4-shaped UUID URN derived from `seed`, for devices of other makers.
std::string EndpointFromSeed(std::string_view seed);
std::string NewMessageId();

// Percent-encodes what may not stand in a scope path segment.
std::string EscapeScopeSegment(std::string_view text);

}  // namespace orvane::devsim
