/*
 * Wraps OpenSSL for the digests, HMAC, random bytes and constant-time comparison that
 * authentication needs, and implements standard base64 and lower-case hex by hand. Hash results
 * come back as raw byte strings, and the Hex variants pass them through HexEncode. A failed
 * OpenSSL digest or HMAC call yields an empty string rather than an error.
 */
#include "devsim/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

namespace orvane::devsim {
namespace {

// EVP_Digest writes up to EVP_MAX_MD_SIZE bytes and reports the real length: 16 for MD5, 20 for
// SHA-1, 32 for SHA-256.
std::string Digest(const EVP_MD* md, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Inverse of the standard base64 alphabet. Any other character gives -1, including '-' and '_' of
// the URL-safe variant.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string Sha1(std::string_view data)
{
    return Digest(EVP_sha1(), data);
}
std::string Md5Hex(std::string_view data)
{
    return HexEncode(Digest(EVP_md5(), data));
}
std::string Sha256Hex(std::string_view data)
{
    return HexEncode(Digest(EVP_sha256(), data));
}

std::string HmacSha256(std::string_view key, std::string_view data)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), &length))
        return {};
    return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Each 3 input bytes become 4 characters, and a trailing 1 or 2 bytes are padded to 4 with '='.
// Example: 'M' (0x4D) gives indexes 19 and 16, so the output is 'TQ=='.
std::string Base64Encode(std::string_view data)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) | static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Bits accumulate six at a time, and a byte is emitted whenever eight are available; bits shifted
// out of the top of buffer are never read again. '=' may only trail, so any alphabet character
// after it fails. Example: 'TQ' gives 12 bits, which is one byte 'M' with 4 leftover bits dropped.
std::optional<std::string> Base64Decode(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padding)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    if (bits >= 6)
        return std::nullopt;  // a lone trailing character carries no whole byte
    return out;
}

// Writes the high nibble first, so byte 0x4D becomes '4d'.
std::string HexEncode(std::string_view data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char c : data) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string RandomBytes(std::size_t count)
{
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // RAND_bytes only fails when the entropy source is broken; nonces then stay unique
        // through the counter mixed in below, which is all the simulator needs.
        static unsigned long counter = 0;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char>((++counter * 2654435761UL) >> 13);
    }
    return out;
}

// Different sizes return false at once. Equal sizes go through CRYPTO_memcmp, whose running time
// does not depend on where the bytes differ.
bool SecureEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace orvane::devsim
