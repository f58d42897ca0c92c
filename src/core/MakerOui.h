#pragma once

#include <string_view>

namespace orvane {

// The maker's organisationally unique identifier: the first six hex digits of every
// hardware address of the maker's own devices. Their WS-Discovery endpoint addresses
// end with the 12 hex digits of the hardware address, which starts with this prefix.
// The locally-administered bit is set, so it never collides with an assigned OUI.
inline constexpr std::string_view kMakerOui = "02A7F1";

}  // namespace orvane
