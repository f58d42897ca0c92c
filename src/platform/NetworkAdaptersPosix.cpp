/*
 * Walks the list getifaddrs returns and keeps each IPv4 address of an interface that is up,
 * turning address, netmask and broadcast into host byte order. Where the system gives no usable
 * broadcast address, one is derived from the netmask. A failed getifaddrs gives an empty result;
 * otherwise the list is freed before returning.
 */
#include "platform/NetworkAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace orvane::platform {

std::vector<Ipv4Interface> ListIpv4Interfaces()
{
    std::vector<Ipv4Interface> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        // One entry comes per address and family, and an entry may carry no address at all, so
        // family and flags are checked before the sockaddr is read as sockaddr_in.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || !(item->ifa_flags & IFF_UP))
            continue;
        Ipv4Interface entry;
        entry.name = item->ifa_name ? item->ifa_name : "";
        // if_nametoindex gives 0 for an unknown name, the same as the field's value for "not
        // said".
        entry.index = item->ifa_name ? if_nametoindex(item->ifa_name) : 0;
        entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr);
        entry.loopback = (item->ifa_flags & IFF_LOOPBACK) != 0;
        entry.multicast = (item->ifa_flags & IFF_MULTICAST) != 0;
        if (item->ifa_netmask && item->ifa_netmask->sa_family == AF_INET)
            entry.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr.s_addr);
        if ((item->ifa_flags & IFF_BROADCAST) && !entry.loopback) {
            if (item->ifa_broadaddr && item->ifa_broadaddr->sa_family == AF_INET)
                entry.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_broadaddr)->sin_addr.s_addr);
            // An address configured without a broadcast address reports itself (or
            // nothing) there; its subnet's broadcast address is what reaches the subnet.
            if ((entry.broadcast == 0 || entry.broadcast == entry.address) && item->ifa_netmask &&
                item->ifa_netmask->sa_family == AF_INET) {
                const std::uint32_t mask =
                    ntohl(reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr.s_addr);
                // Setting every host bit: address 0x0A000005 with mask 0xFFFFFF00 gives
                // 0x0A0000FF; a 32-bit mask has no host bits, so the broadcast stays 0.
                entry.broadcast = mask == 0xFFFFFFFFu ? 0 : (entry.address | ~mask);
            }
        }
        result.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return result;
}

}  // namespace orvane::platform
