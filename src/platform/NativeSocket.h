#pragma once

// The system's handle of a socket, without the system's socket headers: a file
// descriptor on POSIX, a SOCKET (a pointer-sized number) on Windows.

#include <cstdint>

namespace orvane::platform {

#if defined(_WIN32)
using NativeSocket = std::uintptr_t;
inline constexpr NativeSocket kInvalidSocket = ~NativeSocket{0};
#else
using NativeSocket = int;
inline constexpr NativeSocket kInvalidSocket = -1;
#endif

}  // namespace orvane::platform
