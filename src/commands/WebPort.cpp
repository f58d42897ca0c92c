/*
 * Chooses a device's web port from its HTTPSupport bits, preferring plain HTTP, and checks
 * announced port numbers against the TCP range.
 */
#include "commands/WebPort.h"

namespace orvane {

std::optional<WebPort> ChooseWebPort(const DeviceCommonInfo& device)
{
    // HTTPSupport 3 sets both bits, so HTTPPort without TLS wins.
    if ((device.HTTPSupport & 1u) != 0)
        return WebPort{device.HTTPPort, false};
    if ((device.HTTPSupport & 2u) != 0)
        return WebPort{device.HTTPSPort, true};
    return std::nullopt;
}

std::optional<std::uint16_t> TcpPort(std::int32_t port)
{
    if (port <= 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace orvane
