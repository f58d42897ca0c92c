#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Small hashing and encoding helpers for the simulated devices' authentication.
namespace orvane::devsim {

std::string Sha1(std::string_view data);    // raw 20 bytes
std::string Md5Hex(std::string_view data);  // lower-case hex
std::string Sha256Hex(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);  // raw 32 bytes

std::string Base64Encode(std::string_view data);
// Decodes standard base64 (padding optional, whitespace ignored); nullopt on bad input.
std::optional<std::string> Base64Decode(std::string_view text);

std::string HexEncode(std::string_view data);  // lower-case
std::string RandomBytes(std::size_t count);

// Constant-time comparison for secrets and digests.
bool SecureEquals(std::string_view a, std::string_view b);

}  // namespace orvane::devsim
