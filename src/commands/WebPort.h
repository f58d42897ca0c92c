#pragma once

#include <cstdint>
#include <optional>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// The port a command reaches a device's web interface on: HTTPPort without TLS
// when the device serves plain HTTP (bit 0 of HTTPSupport), else HTTPSPort with TLS
// when it serves HTTPS (bit 1). None when it serves neither.
struct WebPort {
    std::int32_t port = 0;
    bool useTls = false;
};

std::optional<WebPort> ChooseWebPort(const DeviceCommonInfo& device);

// The port as a TCP port number; none for 0 or anything out of range (a device's
// announcement is outside input).
std::optional<std::uint16_t> TcpPort(std::int32_t port);

}  // namespace orvane
