#pragma once

// The machine's IPv4 interfaces, as searches without targets need them: every adapter
// is searched, not only the first one.
//
// Threads: a pure function of the system's state; callable from any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::platform {

struct Ipv4Interface {
    std::string name;
    unsigned index = 0;           // the interface index (0 when the system does not say)
    std::uint32_t address = 0;    // host byte order
    std::uint32_t broadcast = 0;  // 0 when the interface has none
    std::uint32_t netmask = 0;    // 0 when the system does not say
    bool loopback = false;
    bool multicast = false;  // the interface says it carries multicast
};

// Interfaces that are up and carry an IPv4 address, one entry per address.
std::vector<Ipv4Interface> ListIpv4Interfaces();

}  // namespace orvane::platform
