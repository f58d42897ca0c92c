/*
 * Asks GetAdaptersAddresses for the IPv4 addresses of every adapter, growing the buffer when told
 * it is too small, then keeps one entry per IPv4 unicast address of each adapter that is up.
 * Windows gives a prefix length instead of a netmask or broadcast address, so both are computed
 * from it. Any failure yields an empty list.
 */
#include "platform/NetworkAdapters.h"

#include <winsock2.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

#include "platform/Text.h"

namespace orvane::platform {

std::vector<Ipv4Interface> ListIpv4Interfaces()
{
    std::vector<Ipv4Interface> result;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list's size is known only by asking; it may grow between two calls.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG status = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW the call writes the needed size back into `size`, so the next pass
    // resizes to it; after four passes, or on any other error, the result is empty.
    for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        status = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                      &size);
    }
    if (status != NO_ERROR)
        return result;
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast;
             unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (address == nullptr || address->sa_family != AF_INET)
                continue;
            Ipv4Interface entry;
            // FriendlyName is UTF-16 and converted to UTF-8; AdapterName is used only when it is
            // absent.
            entry.name = adapter->FriendlyName ? Utf8FromWide(adapter->FriendlyName) : adapter->AdapterName;
            entry.index = adapter->IfIndex;
            entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
            entry.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            entry.multicast = (adapter->Flags & IP_ADAPTER_NO_MULTICAST) == 0;
            // Windows names no broadcast address; the subnet's is what reaches the subnet.
            const unsigned prefix = unicast->OnLinkPrefixLength;
            if (prefix > 0 && prefix <= 32)
                entry.netmask = prefix == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
            if (!entry.loopback && prefix > 0 && prefix < 32)
                entry.broadcast = entry.address | (0xFFFFFFFFu >> prefix);
            result.push_back(std::move(entry));
        }
    }
    return result;
}

}  // namespace orvane::platform
