#pragma once

// The addresses a search is limited to. Installers reach cameras on other subnets and
// VLANs, which broadcast and multicast never reach, by listing them; tests and demos
// list simulated devices on 127.x.y.z so nothing leaves the machine.
//
// A list holds IPv4 addresses and CIDR ranges ("127.0.0.5, 10.1.0.0/24 10.2.0.9"),
// separated by commas, semicolons or white space, at most 65536 addresses in all (a
// /16). Ranges wider than /31 leave out their network and broadcast addresses, so a
// range never turns into a broadcast. Multicast, broadcast and 0.x.y.z addresses are
// refused.
//
// Threads: pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Settings;

namespace settings_keys {
inline constexpr std::string_view DiscoveryTargets = "Discovery/Targets";
// Unicast requests per second when a search goes to a target list.
inline constexpr std::string_view DiscoveryUnicastRate = "Discovery/UnicastRate";
}  // namespace settings_keys

// The programs read it once at start-up; set and not blank, it overrides the setting
// (tests and demos keep every search on loopback with it).
inline constexpr const char* kDiscoveryTargetsVariable = "ORVANE_DISCOVERY_TARGETS";
inline constexpr std::size_t kMaxDiscoveryTargets = 65536;
inline constexpr int kDefaultUnicastRate = 5000;

struct DiscoveryTargets {
    std::vector<std::uint32_t> addresses;  // host byte order, list order, no repeats
    bool empty() const { return addresses.empty(); }
};

// False with a reason in `error` (and `out` empty) when any entry is unusable.
bool ParseDiscoveryTargets(std::string_view text, DiscoveryTargets& out, std::string& error);

// Where a search goes and how fast: what a search-library handle is given
// (Nexara_SetReach) and the finder passes on.
struct SearchReach {
    // A target list as ParseDiscoveryTargets reads it; empty or blank: no targets, search by
    // broadcast and multicast.
    std::string targets;
    // Unicast requests per second to a target list.
    int unicastRate = kDefaultUnicastRate;
};

// The reach `settings` give, with `targetsOverride` (the environment variable's value, read
// at start-up) in place of the setting "Discovery/Targets" when it is not blank.
SearchReach SearchReachFromSettings(const Settings& settings, std::string_view targetsOverride = {});
// `text` as a rate, clamped to 100..100000; the default when empty or unreadable.
int ParseUnicastRate(std::string_view text);
// True when `text` holds no target at all (only separators).
bool IsBlankTargetList(std::string_view text);

// Dotted text of a host-order address, and back (strict: four decimal parts 0..255).
std::string FormatIpv4Address(std::uint32_t address);
bool ParseIpv4Address(std::string_view text, std::uint32_t& address);

}  // namespace orvane
