#pragma once

// The client side of the maker's search protocol (docs/search-protocol.md): requests
// and what a client reads from replies.
//
// Threads: pure functions (NewSequence draws from a locked generator).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr std::uint16_t kMakerSearchPort = 9760;
// The limited broadcast address, host byte order.
inline constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

// A fresh decimal sequence text for one request (repetitions reuse it).
std::string NewSequence();

std::string BuildSearchRequest(std::string_view seq);
// What an address assignment may set beyond the address (docs/search-protocol.md);
// empty texts are left out of the request, and the device keeps its own.
struct AssignNetwork {
    std::string netmask;
    std::string gateway;
    bool dhcp = false;  // the device leaves its fixed address for DHCP
};

std::string BuildAssignIpRequest(std::string_view seq, std::string_view mac, std::string_view ip,
                                 std::string_view newIp, const AssignNetwork& network = {});
std::string BuildMaintenanceRequest(std::string_view seq, int code, std::string_view mac, std::string_view ip);

// The attributes of a reply's root element; nothing for anything that is not a reply.
struct SearchReplyHeader {
    std::string seq, cmd, status, reason, mac, ip;
};
std::optional<SearchReplyHeader> ReadSearchReplyHeader(std::string_view datagram);

// "02a7f1-00-00-05" and "02:A7:F1:00:00:05" give "02A7F1000005"; other text is upper-cased as it is.
std::string HardwareAddressKey(std::string_view mac);

}  // namespace orvane
