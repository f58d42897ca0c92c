/*
 * Loads and stores the window rectangle as four 32-bit little-endian integers at fixed offsets.
 * The integers are packed byte by byte, so the file layout does not depend on the machine's byte
 * order.
 */
#include "ui/WindowPlacementFile.h"

#include <array>
#include <fstream>

namespace orvane {

namespace {

std::int32_t ReadLittleEndian(const unsigned char* bytes)
{
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                (static_cast<std::uint32_t>(bytes[3]) << 24);
    // Bytes 0x2C 0x01 0 0 give 300; four 0xFF bytes give 0xFFFFFFFF, which the cast to signed
    // makes -1.
    return static_cast<std::int32_t>(value);
}

void WriteLittleEndian(std::int32_t value, unsigned char* bytes)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

std::optional<WindowRect> WindowPlacementFile::Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::array<unsigned char, kSize> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Fewer than 16 bytes gives nothing; bytes after the 16th are ignored.
    if (file.gcount() != static_cast<std::streamsize>(kSize))
        return std::nullopt;
    WindowRect rect;
    rect.bottom = ReadLittleEndian(&bytes[0]);
    rect.top = ReadLittleEndian(&bytes[4]);
    rect.left = ReadLittleEndian(&bytes[8]);
    rect.right = ReadLittleEndian(&bytes[12]);
    return rect;
}

bool WindowPlacementFile::Write(const std::filesystem::path& path, const WindowRect& rect)
{
    std::array<unsigned char, kSize> bytes{};
    WriteLittleEndian(rect.bottom, &bytes[0]);
    WriteLittleEndian(rect.top, &bytes[4]);
    WriteLittleEndian(rect.left, &bytes[8]);
    WriteLittleEndian(rect.right, &bytes[12]);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the state is checked, so a failure while flushing the bytes also makes Write
    // return false.
    file.close();
    return static_cast<bool>(file);
}

}  // namespace orvane
