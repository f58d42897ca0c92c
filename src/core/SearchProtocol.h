#pragma once

// The two ways Orvane finds devices. Each value selects a search and names the kind of
// a reply; the quick view takes the same values for the protocol it speaks.

#include <cstdint>

namespace orvane {

inline constexpr std::uint32_t kSearchProtocolMaker = 1;           // the maker's UDP search
inline constexpr std::uint32_t kSearchProtocolOnvif = 0x10000000;  // WS-Discovery

}  // namespace orvane
