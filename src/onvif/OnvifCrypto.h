#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Small wrappers over OpenSSL for the ONVIF logins, so that no header shows OpenSSL.
// Byte strings are std::string.

std::string Base64Encode(std::string_view bytes);
// Standard Base64 with padding; white space is ignored. Empty optional on bad input.
std::optional<std::string> Base64Decode(std::string_view text);

std::string Sha1(std::string_view bytes);
std::string Md5Hex(std::string_view bytes);     // lower-case hex
std::string Sha256Hex(std::string_view bytes);  // lower-case hex

// Cryptographically random bytes (nonces). Falls back to nothing weaker: on failure of
// the random generator the result is empty and the caller refuses to log in.
std::string RandomBytes(size_t count);

}  // namespace orvane
