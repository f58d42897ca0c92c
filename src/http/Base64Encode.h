#pragma once

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), used for the
// Basic authorization header.
//
// Threads: pure function.

#include <cstddef>

namespace orvane {

// Encodes `length` bytes into `output`. Adds no terminating NUL. Returns false when
// the encoded text would not fit `capacity` characters; `written` is then 0.
bool Base64Encode(const void* bytes, std::size_t length, char* output, std::size_t capacity, std::size_t& written);

}  // namespace orvane
