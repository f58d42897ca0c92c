/*
 * Turns text that names a hardware address into the one upper-case, colon-separated form used as a
 * device identity, and refuses any value that many devices could share or that names no single
 * interface.
 */
#include "core/HardwareAddress.h"

#include <cctype>

namespace orvane {
namespace {

// The value of one hex digit in either case, or -1 for any other character; callers reject the
// address on a negative result.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

}  // namespace

std::optional<std::string> IdentityHardwareAddress(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    // Trims the end as well; find_last_not_of cannot fail here because `first` already found a
    // character that is not white space.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    char separator = 0;
    // 17 characters is the separated form (six pairs and five separators) and 12 is the bare
    // digits. The separator is taken from the third character, and every later one must match it,
    // so mixed separators are refused.
    if (text.size() == 17) {
        separator = text[2];
        if (separator != ':' && separator != '-' && separator != '.')
            return std::nullopt;
    } else if (text.size() != 12) {
        return std::nullopt;
    }
    unsigned char octets[6]{};
    std::size_t at = 0;
    // For "aa-bb-cc-dd-ee-ff", `at` starts at 0 and reads "aa". Each later octet first steps over
    // the '-' at 2, 5, 8 and so on, then reads two digits. In the 12-digit form `at` just advances
    // two digits per octet.
    for (std::size_t octet = 0; octet < 6; ++octet) {
        if (octet > 0 && separator != 0 && text[at++] != separator)
            return std::nullopt;
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        octets[octet] = static_cast<unsigned char>(high * 16 + low);
        at += 2;
    }
    // The group bit of the first octet: multicast and broadcast addresses.
    if (octets[0] & 1)
        return std::nullopt;
    // The all-zero address is refused here. The all-ones broadcast address has already been
    // refused by the group-bit test, because its first octet is odd.
    bool allZero = true;
    for (unsigned char value : octets)
        allZero = allZero && value == 0;
    if (allZero)
        return std::nullopt;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(17);
    for (std::size_t octet = 0; octet < 6; ++octet) {
        if (octet > 0)
            out += ':';
        out += kDigits[octets[octet] >> 4];
        out += kDigits[octets[octet] & 0xF];
    }
    return out;
}

}  // namespace orvane
