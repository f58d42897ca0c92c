#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Texts that sort as the values they stand for when compared byte by byte, so the
// grid can keep one plain text comparison for every column.

// A dotted IPv4 address by its number (10.0.0.2 before 10.0.0.19); empty and
// malformed texts after every address, among themselves by text.
std::string AddressSortKey(std::string_view address);
// A hardware address by its hex digits, whatever the separators and letter case.
std::string HardwareAddressSortKey(std::string_view mac);
// A version or any text with numbers in it: each run of digits by its value
// ("3.4.2" before "3.4.19", "v10" after "v9"), the rest by text.
std::string NaturalSortKey(std::string_view text);
// A whole number (ports, times); values below 0 mean unknown and sort first.
std::string NumberSortKey(long long value);

}  // namespace orvane
