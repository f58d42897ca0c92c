/*
 * Sends the maker's search request and a WS-Discovery probe by unicast to one IPv4 address in
 * repeated rounds, and collects each distinct identity that answers from that exact address.
 * IdentityOf turns a datagram into a hardware address and endpoint reference, trying the maker's
 * reply format before WS-Discovery. Listening ends at `wait`, or sooner once the expected device
 * has answered.
 */
#include "discovery/AddressAnswers.h"

#include <algorithm>
#include <optional>

#include "core/HardwareAddress.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/WsDiscoveryReply.h"
#include "search/DiscoveryTargets.h"
#include "search/SearchMessages.h"
#include "platform/UdpSocket.h"
#include "search/WsDiscoveryMessages.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Who one datagram says it is; nothing when it names nobody.
std::optional<DeviceCommonInfo> IdentityOf(const std::string& datagram, std::uint32_t source)
{
    DeviceCommonInfo who;
    if (const std::optional<DeviceInfoReading> info = ReadDeviceInfoReply(datagram)) {
        who.SetMAC(IdentityHardwareAddress(info->mac).value_or(std::string()));
    } else if (const std::optional<WsDiscoveryReading> probe = ReadWsDiscoveryReply(datagram, source)) {
        // The hardware address comes from the probe's scopes first; only when they give none is it
        // derived from the endpoint address.
        std::optional<std::string> mac = IdentityHardwareAddress(probe->scopeHardwareAddress);
        if (!mac)
            if (const auto fromEndpoint = HardwareAddressFromEndpoint(probe->endpointAddress))
                mac = IdentityHardwareAddress(*fromEndpoint);
        who.SetMAC(mac.value_or(std::string()));
        who.EndpointReference = StableEndpointReference(probe->endpointAddress);
    }
    // An answer naming neither a hardware address nor an endpoint reference cannot be told apart
    // from others, so it yields nothing.
    if (who.MAC.empty() && who.EndpointReference.empty())
        return std::nullopt;
    return who;
}

}  // namespace

DeviceList AskWhoAnswersAt(std::uint32_t address, const DeviceCommonInfo& expected, const AddressAnswerOptions& options)
{
    DeviceList heard;
    platform::UdpSocket socket;
    // A socket that fails to open gives the same empty list as silence at the address.
    if (!socket.Open(false))
        return heard;
    const std::string search = BuildSearchRequest(NewSequence());
    const std::string probe = BuildProbe(NewMessageId(), kNetworkVideoTransmitterType);
    const auto start = Clock::now();
    auto end = start + options.wait;
    auto nextAsk = start;
    bool ownAnswered = false;
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (now >= nextAsk) {
            socket.SendTo(address, options.searchPort, search);
            socket.SendTo(address, options.wsDiscoveryPort, probe);
            nextAsk = now + options.retry;
        }
        // The wait ends at the earlier of the deadline and the next round. With the defaults (wait
        // 1200, retry 400), requests go out at about 0, 400 and 800 ms.
        const auto until = std::min(end, nextAsk);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // `left` is zero or negative once `until` has passed, so the floor keeps the wait at 1 ms
        // or more.
        if (!socket.WaitReadable(std::max(left, 1ms)))
            continue;
        std::string datagram;
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        while (socket.Receive(datagram, from, fromPort)) {
            if (from != address)
                continue;
            std::optional<DeviceCommonInfo> who = IdentityOf(datagram, from);
            if (!who)
                continue;
            // Each round makes a device answer again, so one record is kept per pair of hardware
            // address and endpoint reference.
            const bool known = std::any_of(heard.begin(), heard.end(), [&](const DeviceCommonInfo& other) {
                return other.MAC == who->MAC && other.EndpointReference == who->EndpointReference;
            });
            if (known)
                continue;
            who->Addresses[DeviceCommonInfo::IP] = FormatIpv4Address(address);
            // Only the first match moves the deadline, and only earlier. For example, an answer at
            // 500 ms with afterOwn 300 ends listening at 800 ms instead of 1200.
            if (!ownAnswered && who->Matches(expected, true)) {
                ownAnswered = true;
                end = std::min(end, Clock::now() + options.afterOwn);
            }
            heard.push_back(std::move(*who));
        }
    }
    return heard;
}

}  // namespace orvane
