#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The maker's UDP search protocol as a device speaks it (docs/search-protocol.md):
// parsing of requests and building of replies. No sockets here.
namespace orvane::devsim {

inline constexpr std::uint16_t kSearchPort = 9760;
inline constexpr std::size_t kMaxSearchDatagram = 4096;

struct SearchRequest {
    int version = 1;
    std::string seq;
    std::string cmd;  // "search", "assign_ip", "maintenance" or anything else (answered as unknown)
    std::string mac;  // normalised (upper case, colons) when given and valid, else as sent
    std::string ip;
    std::string newIp;
    std::string netmask, gateway;  // assign_ip: empty when the request leaves them as they are
    bool dhcp = false;             // assign_ip: switch to DHCP
    int code = 0;
};

// Nullopt for anything that is not a request of this protocol (such datagrams are dropped).
std::optional<SearchRequest> ParseSearchRequest(std::string_view datagram);

// The information record of one device.
struct InfoRecord {
    std::string ip, linkLocalIp, wirelessIp, name, camName, mac, model, fw, customerModel, customer;
    int videoPort = 0, httpPort = 0, httpsPort = 0;
    int ssl = 0;  // 0 HTTP only, 1 HTTPS only, 2 both
};

std::string BuildSearchReply(std::string_view seq, const InfoRecord& info);
std::string BuildCommandReply(const SearchRequest& request, std::string_view status, std::string_view reason,
                              std::string_view mac, std::string_view ip);

}  // namespace orvane::devsim
