/*
 * Turns a written target list into IPv4 host addresses in host byte order, and reads a search's
 * reach from the settings. ParseDiscoveryTargets splits the text at separators and reads each
 * entry as an address with an optional prefix. It expands every range into its hosts, drops
 * repeats and refuses the whole list at the first unusable entry. SearchReachFromSettings chooses
 * between the override and the setting, and ParseUnicastRate turns the rate setting into a clamped
 * number.
 */
#include "search/DiscoveryTargets.h"

#include <cstdlib>
#include <unordered_set>

#include "core/Settings.h"

namespace orvane {
namespace {

bool IsSeparator(char c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// At most three digits, so `value` cannot overflow before the limit check; signs and empty text
// fail, and leading zeros pass ("007" is 7). "256" against a limit of 255 fails.
bool ParseNumber(std::string_view text, std::uint32_t limit, std::uint32_t& value)
{
    if (text.empty() || text.size() > 3)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value <= limit;
}

// Addresses that would reach more than one host, or none.
bool IsUsableUnicast(std::uint32_t address)
{
    const std::uint32_t first = address >> 24;
    return first != 0 && first < 224 && address != 0xFFFFFFFFu;
}

}  // namespace

std::string FormatIpv4Address(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool ParseIpv4Address(std::string_view text, std::uint32_t& address)
{
    address = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at the next dot and the fourth takes all the rest, so "1.2.3"
        // fails for want of a dot and "1.2.3.4.5" fails because "4.5" is not all digits.
        const std::size_t dot = part < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return false;
        std::uint32_t value = 0;
        if (!ParseNumber(text.substr(0, dot), 255, value))
            return false;
        address = (address << 8) | value;
        text.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return text.empty();
}

bool ParseDiscoveryTargets(std::string_view text, DiscoveryTargets& out, std::string& error)
{
    // Cleared first and filled only on success, so any failure leaves `out` empty.
    out.addresses.clear();
    std::vector<std::uint32_t> addresses;
    std::unordered_set<std::uint32_t> seen;
    std::size_t position = 0;
    while (position < text.size()) {
        if (IsSeparator(text[position])) {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        const std::string_view entry = text.substr(position, end - position);
        position = end;

        // Without a slash, substr(0, npos) is the whole entry and the prefix stays 32, a single
        // host.
        const std::size_t slash = entry.find('/');
        std::uint32_t address = 0;
        std::uint32_t prefix = 32;
        if (!ParseIpv4Address(entry.substr(0, slash), address) ||
            (slash != std::string_view::npos && !ParseNumber(entry.substr(slash + 1), 32, prefix))) {
            error = "\"" + std::string(entry) + "\" is neither an IPv4 address nor a CIDR range";
            return false;
        }
        // A /16 already holds the most addresses a list may have, so wider ranges are refused
        // before any expansion.
        if (prefix < 16) {
            error = "\"" + std::string(entry) + "\" is wider than a /16";
            return false;
        }
        const std::uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
        std::uint32_t first = address & mask;
        std::uint32_t last = first | ~mask;
        if (prefix < 31) {  // leave out the network and broadcast addresses
            ++first;
            --last;
        }
        // A 64-bit counter, so the loop still ends when `last` is 0xFFFFFFFF instead of wrapping
        // back to 0.
        for (std::uint64_t candidate = first; candidate <= last; ++candidate) {
            const auto host = static_cast<std::uint32_t>(candidate);
            if (!IsUsableUnicast(host)) {
                error = "\"" + std::string(entry) + "\" holds " + FormatIpv4Address(host) +
                        ", which is not a unicast address";
                return false;
            }
            // A repeat keeps its first place and does not count again, so overlapping ranges count
            // each host only once toward the limit.
            if (seen.insert(host).second)
                addresses.push_back(host);
            if (addresses.size() > kMaxDiscoveryTargets) {
                error = "the targets hold more than " + std::to_string(kMaxDiscoveryTargets) +
                        " addresses (at most a /16 in all)";
                return false;
            }
        }
    }
    out.addresses = std::move(addresses);
    return true;
}

bool IsBlankTargetList(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n,;") == std::string_view::npos;
}

SearchReach SearchReachFromSettings(const Settings& settings, std::string_view targetsOverride)
{
    SearchReach reach;
    // An override made only of separators counts as absent, and the stored setting is used.
    reach.targets = IsBlankTargetList(targetsOverride) ? settings.Get(settings_keys::DiscoveryTargets)
                                                       : std::string(targetsOverride);
    reach.unicastRate = ParseUnicastRate(settings.Get(settings_keys::DiscoveryUnicastRate));
    return reach;
}

int ParseUnicastRate(std::string_view text)
{
    if (text.empty())
        return kDefaultUnicastRate;
    const std::string digits(text);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // The whole text must be a number: "500x" or "x" gives the default.
    if (end == digits.c_str() || *end != '\0')
        return kDefaultUnicastRate;
    // 50 becomes 100 and 200000 becomes 100000.
    return static_cast<int>(value < 100 ? 100 : value > 100000 ? 100000 : value);
}

}  // namespace orvane
