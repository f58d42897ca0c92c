#pragma once

// The one URL parser of the system, for device and service addresses.
//
// Threads: pure functions, callable from any thread.
//
// Accepted shape: [http:// | https:// | rtsp://] host [":" port] "/" path ["?" query],
// where host may be a bracketed IPv6 literal. Scheme prefixes compare without case.
// The default port is 554 for rtsp, 443 for https and 80 otherwise.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

struct ParsedUrl {
    std::string host;  // without brackets
    std::uint16_t port = 0;
    std::string path;   // starts with "/" when present
    std::string query;  // without the "?"
    bool isHttps = false;
    bool isRtsp = false;
    bool isBracketedHost = false;
};

// Fills `out` as far as the text allows and returns true when both host and path
// were found. A URL that ends right after the host (no "/") gives false, and so
// does a port that does not fit 16 bits.
bool ParseUrl(std::string_view url, ParsedUrl& out);

// True for a numeric host: a dotted IPv4 address or an IPv6 literal (with or without
// brackets). Addresses a device announces must be numeric: a name would send Orvane,
// with the device's login, to whatever host the name resolves to.
bool IsNumericHostAddress(std::string_view host);

// The IPv4 address of a dotted host, in host byte order; false for anything else.
bool ParseIpv4Host(std::string_view host, std::uint32_t& address);

// True for an IPv6 literal (with or without brackets) of global scope: not link-local,
// loopback, unspecified, multicast or IPv4-mapped, and without a zone.
bool IsGlobalIpv6Host(std::string_view host);

// The same with separate outputs; isHttps and isBracketedHost are 0 or 1.
int ParseUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& path, std::string& query,
             int& isHttps, int& isBracketedHost);

// Builds "http(s)://" host [":" port] path ["?" query]. The host is bracketed when
// `bracketHost` is set; the port is written only when it is not the scheme's default.
std::string BuildServiceUrl(bool isHttps, std::string_view host, bool bracketHost, std::uint16_t port,
                            std::string_view path, std::string_view query);

}  // namespace orvane
