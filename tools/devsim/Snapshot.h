#pragma once

#include <cstdint>
#include <string>

// The still picture a simulated camera serves: a PNG drawn from the device's identity
// and the time, so that a viewer refreshing it sees it change every second.
namespace orvane::devsim {

inline constexpr int kSnapshotWidth = 320;
inline constexpr int kSnapshotHeight = 180;

// `seed` picks the background colour (the device's MAC, say); the picture shows the
// channel number and the wall-clock time `nowMs` (Unix ms, UTC).
std::string SnapshotPng(const std::string& seed, int channel, std::int64_t nowMs);

}  // namespace orvane::devsim
