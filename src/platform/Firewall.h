#pragma once

// Whether the system's own firewall drops device replies unless the program has been
// allowed through it. Windows' does: a search reply comes from the device's address,
// not as an answer to a connection, and is dropped without an inbound rule. Linux has
// no firewall of its own in the way by default.

namespace orvane::platform {

#if defined(_WIN32)
inline constexpr bool kFirewallMayDropReplies = true;
#else
inline constexpr bool kFirewallMayDropReplies = false;
#endif

}  // namespace orvane::platform
