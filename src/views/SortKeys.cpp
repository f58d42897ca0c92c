/*
 * Turns grid cell texts into keys that compare correctly byte by byte. IPv4 addresses become
 * fixed-width hex, hardware addresses become bare upper-case digits, digit runs become
 * length-prefixed numbers, and whole numbers are zero-padded. Each function works on its input
 * alone and keeps no state.
 */
#include "views/SortKeys.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace orvane {

namespace {

// Only the plain dotted-quad form: a grid sorts what it shows, not what a resolver
// would make of it.
std::optional<std::uint32_t> DottedQuad(std::string_view text)
{
    std::uint32_t number = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::uint32_t part = 0;
        std::size_t digits = 0;
        // Stops after four digits, so an overlong part like "1234" is caught and rejected rather
        // than split.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + static_cast<std::uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || part > 255)
            return std::nullopt;
        number = (number << 8) | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    // Trailing text, such as a port or a fifth part, means the text is not an address.
    if (i != text.size())
        return std::nullopt;
    return number;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string AddressSortKey(std::string_view address)
{
    if (const std::optional<std::uint32_t> number = DottedQuad(address)) {
        char key[16];
        std::snprintf(key, sizeof key, "0%08X", static_cast<unsigned>(*number));
        return key;
    }
    return "1" + std::string(address);
}

std::string HardwareAddressSortKey(std::string_view mac)
{
    std::string key;
    key.reserve(mac.size());
    for (char c : mac) {
        if (c == ':' || c == '-' || c == '.' || c == ' ')
            continue;
        key += Upper(c);
    }
    return key;
}

std::string NaturalSortKey(std::string_view text)
{
    std::string key;
    key.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            key += text[i++];
            continue;
        }
        // Skips leading zeros but keeps the last digit, so "007" and "7" get the same key and "0"
        // stays "0".
        while (i + 1 < text.size() && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // The length first: a longer run of digits is the larger number.
        const std::size_t length = i - start;
        char prefix[8];
        // The prefix is byte 0x01 followed by the length in two digits. "19" gives 0x01 "02" "19"
        // and "2" gives 0x01 "01" "2", so 2 sorts first. Runs longer than 99 digits all share the
        // prefix 99. The 0x01 byte sorts below printable characters, so a number comes before text
        // at the same position.
        std::snprintf(prefix, sizeof prefix, "%c%02zu", '\x01', length > 99 ? std::size_t{99} : length);
        key += prefix;
        key.append(text.substr(start, length));
    }
    return key;
}

std::string NumberSortKey(long long value)
{
    // The empty key sorts before any padded key.
    if (value < 0)
        return std::string();
    char key[24];
    // Twenty digits hold any non-negative long long, so every key has the same width.
    std::snprintf(key, sizeof key, "%020lld", value);
    return key;
}

}  // namespace orvane
