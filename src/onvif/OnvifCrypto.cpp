/*
 * Thin wrappers over OpenSSL's one-shot digest, Base64 block coding and random generator, with
 * byte strings held in std::string. The internal Digest produces raw bytes, which Hex turns into
 * lower-case text; Md5Hex and Sha256Hex chain the two, while Sha1 returns the raw bytes. Failures
 * come back as an empty string or an empty optional instead of exceptions.
 */
#include "onvif/OnvifCrypto.h"

#include <cctype>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace orvane {
namespace {

std::string Digest(const EVP_MD* md, std::string_view bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // On failure the result is empty, so Md5Hex and Sha256Hex also return "".
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(out), length);
}

// Each byte becomes two lower-case digits, high nibble first: 0xA7 gives "a7".
std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0x0f]);
    }
    return hex;
}

}  // namespace

std::string Base64Encode(std::string_view bytes)
{
    // Four characters per started group of three bytes, so 5 bytes give 8 characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            clean.push_back(c);
    }
    // After white space is removed, the length must be a multiple of 4, so truncated input is
    // refused before decoding.
    if (clean.size() % 4 != 0)
        return std::nullopt;
    if (clean.empty())
        return std::string();
    std::string out(clean.size() / 4 * 3, '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    // A 4-character group ending in "==" is counted by EVP_DecodeBlock as 3 bytes. Subtracting 2
    // leaves the 1 real byte.
    if (clean.back() == '=')
        ++padding;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=')
        ++padding;
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

std::string Sha1(std::string_view bytes)
{
    return Digest(EVP_sha1(), bytes);
}
std::string Md5Hex(std::string_view bytes)
{
    return Hex(Digest(EVP_md5(), bytes));
}
std::string Sha256Hex(std::string_view bytes)
{
    return Hex(Digest(EVP_sha256(), bytes));
}

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    // The count is passed as int, and any generator failure gives an empty result instead of
    // partial bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        return {};
    return bytes;
}

}  // namespace orvane
