#pragma once

// The window-position file "config": the main window's outer rectangle in screen
// coordinates as 16 bytes, four signed 32-bit little-endian integers in the order
// bottom, top, left, right (right and bottom lie just outside the window).
//
// Threads: plain functions on a path; no shared state.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace orvane {

struct WindowRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const WindowRect&) const = default;
};

class WindowPlacementFile {
public:
    static constexpr const char* kFileName = "config";
    static constexpr std::size_t kSize = 16;

    // The stored rectangle; none when the file is missing, unreadable or shorter
    // than 16 bytes. Whatever rectangle it holds is returned as stored.
    static std::optional<WindowRect> Read(const std::filesystem::path& path);
    // Creates or truncates the file and writes the rectangle; false when that fails.
    static bool Write(const std::filesystem::path& path, const WindowRect& rect);
};

}  // namespace orvane
