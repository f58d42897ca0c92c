/*
 * Encodes bytes as Base64: each full three-byte group becomes four alphabet characters, then a
 * one- or two-byte tail is padded with "=" to four characters.
 */
#include "http/Base64Encode.h"

#include <cstdint>

namespace orvane {

bool Base64Encode(const void* bytes, std::size_t length, char* output, std::size_t capacity, std::size_t& written)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    written = 0;
    const std::size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    // Each started group takes four characters, so 5 bytes need 2 groups and 8 characters; when
    // the capacity is smaller, nothing is written.
    if (groups > capacity / 4)
        return false;
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    char* out = output;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        // A single left-over byte 0x4D gives v = 0x4D0000, indices 19 and 16, and the text "TQ==".
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2)
            v |= std::uint32_t{in[i + 1]} << 8;
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    written = static_cast<std::size_t>(out - output);
    return true;
}

}  // namespace orvane
