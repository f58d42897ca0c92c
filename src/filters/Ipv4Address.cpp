/*
 * Parses an address text into a number the way inet_addr does: the loop reads up to four
 * dot-separated parts, each in its own base, then checks the parts against their byte limits and
 * packs them, with earlier parts in the high bytes.
 */
#include "filters/Ipv4Address.h"

#include <array>

namespace orvane {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::uint32_t AddressToNumber(std::string_view text)
{
    std::array<std::uint64_t, 4> parts{};
    std::size_t partCount = 0;
    std::size_t i = 0;
    // Reading past the end gives NUL, which no rule accepts, so the scan needs no separate bounds
    // checks.
    auto at = [&](std::size_t k) { return k < text.size() ? text[k] : '\0'; };

    std::uint64_t value = 0;
    for (;;) {
        char c = at(i);
        if (!IsDigit(c))
            return kInvalidAddressNumber;
        unsigned base = 10;
        value = 0;
        if (c == '0') {
            c = at(++i);
            // A leading 0 means octal unless x and a hex digit follow; "0x" alone is read as the
            // part 0 and then fails on the x.
            if ((c == 'x' || c == 'X') && HexValue(at(i + 1)) >= 0) {
                base = 16;
                c = at(++i);
            } else {
                base = 8;
            }
        }
        for (;;) {
            int digit = -1;
            if (base == 16) {
                digit = HexValue(c);
            } else if (IsDigit(c)) {
                digit = c - '0';
                if (base == 8 && digit > 7)
                    return kInvalidAddressNumber;
            }
            if (digit < 0)
                break;
            value = value * base + static_cast<unsigned>(digit);
            // The check runs after each digit, so the 64-bit value never goes past 0xFFFFFFFF
            // times 16 and cannot wrap.
            if (value > 0xFFFFFFFFull)
                return kInvalidAddressNumber;
            c = at(++i);
        }
        if (c != '.')
            break;
        if (partCount >= 3)
            return kInvalidAddressNumber;
        parts[partCount++] = value;
        ++i;
    }
    if (i < text.size() && !IsSpace(text[i]))
        return kInvalidAddressNumber;

    // Earlier parts are one byte each; the last part fills the bytes that are left.
    static constexpr std::array<std::uint64_t, 4> kLastPartMax = {0xFFFFFFFFull, 0xFFFFFFull, 0xFFFFull, 0xFFull};
    // Example: "10.1" gives parts {10}, a last value of 1 and partCount 1, so the last part may
    // reach 0xFFFFFF and the result is 0x0A000001.
    if (value > kLastPartMax[partCount])
        return kInvalidAddressNumber;
    std::uint64_t result = value;
    for (std::size_t k = 0; k < partCount; ++k) {
        if (parts[k] > 0xFF)
            return kInvalidAddressNumber;
        result |= parts[k] << (8 * (3 - k));
    }
    return static_cast<std::uint32_t>(result);
}

}  // namespace orvane
