#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// The number an address text stands for, in host byte order, read the way the
// classic inet_addr() reads it: one to four parts separated by dots, each part
// decimal, octal (leading 0) or hex (leading 0x), the last part filling the
// remaining bytes, trailing white space allowed. An empty or malformed text gives
// 0xFFFFFFFF (255.255.255.255), the parser's error value, so an IP range filter
// compares such devices as the top of the address space.
std::uint32_t AddressToNumber(std::string_view text);

inline constexpr std::uint32_t kInvalidAddressNumber = 0xFFFFFFFFu;

}  // namespace orvane
