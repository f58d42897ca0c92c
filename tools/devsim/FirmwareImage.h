#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The firmware files the simulated devices accept (docs/firmware-format.md), checked
// the way a device's upgrade page does before it writes anything.
namespace orvane::devsim {

struct FirmwareCheck {
    bool ok = false;
    std::string reason;  // why the file was refused
    std::string family;  // empty: for any family
    std::string version;
};

// Checks the header and the payload; `family` is the device's own family tag.
FirmwareCheck CheckFirmwareImage(std::string_view file, std::string_view family);

// CRC-32 (IEEE 802.3, zlib's crc32), also used by the picture generator.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace orvane::devsim
