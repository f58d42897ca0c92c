#pragma once

// Hardware addresses as device identities. Devices report placeholders (all zero, all
// ones) or text that is no address at all; taken as identities, these would make every
// device reporting the same placeholder one record. Such a device is identified as if
// it had no hardware address: by its endpoint reference or its address.
//
// Threads: pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// "AA:BB:CC:DD:EE:FF" when `text` is six hex octets (twelve digits, or six pairs
// separated by one of ':', '-' or '.', white space around ignored) naming a unicast
// address that is not all zero; nothing for anything else (group addresses, the
// broadcast address among them, cannot belong to one interface).
std::optional<std::string> IdentityHardwareAddress(std::string_view text);

}  // namespace orvane
