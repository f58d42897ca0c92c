/*
 * Checks a firmware upload the way a device's upgrade page would: a fixed 128-byte little-endian
 * header followed by the payload, refused with a readable reason at the first test that fails.
 * CheckFirmwareImage reads the header fields through Le16, Le32 and ReadText, and verifies both
 * header and payload with Crc32. Refuse builds each failing result, so ok is set only when every
 * test has passed.
 */
#include "devsim/FirmwareImage.h"

#include <array>

namespace orvane::devsim {
namespace {

constexpr std::size_t kHeaderSize = 128;

// Reads four bytes at `at` as a little-endian value; the caller keeps at + 3 inside the view, here
// through the header size test.
std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

unsigned Le16(std::string_view bytes, std::size_t at)
{
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// A NUL-padded text field: the text before the first NUL, and nothing but NULs after it.
bool ReadText(std::string_view field, std::string& text)
{
    // text receives the part before the first NUL even when the field is refused; a full 32-byte
    // field without a NUL yields all 32 bytes and false.
    const std::size_t end = field.find('\0');
    text = std::string(field.substr(0, end));
    if (end == std::string_view::npos)
        return false;  // no terminator
    for (std::size_t i = end; i < field.size(); ++i)
        if (field[i] != '\0')
            return false;
    return true;
}

FirmwareCheck Refuse(std::string reason)
{
    FirmwareCheck check;
    check.reason = std::move(reason);
    return check;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc)
{
    // Built once, on the first call: the byte-wise remainders of all 256 byte values, so each
    // input byte costs one lookup.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The inversion on entry and exit lets a result be passed back as `crc` to continue a run:
    // Crc32(b, Crc32(a)) equals the CRC of a followed by b.
    crc = ~crc;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

FirmwareCheck CheckFirmwareImage(std::string_view file, std::string_view family)
{
    // Header layout: magic 0-3, format version 4-5, header size 6-7, family 8-39, version 40-71,
    // payload size 72-75, payload CRC 76-79, reserved 80-123, header CRC 124-127.
    if (file.size() < kHeaderSize)
        return Refuse("the file is shorter than a firmware header");
    if (file.substr(0, 4) != "OVFW")
        return Refuse("not a firmware file");
    if (Le16(file, 4) != 1)
        return Refuse("unknown firmware format version");
    if (Le16(file, 6) != kHeaderSize)
        return Refuse("unexpected firmware header size");
    // The header CRC is checked before any field is read, so a damaged header is reported as
    // damage, not as a bad family or version.
    if (Crc32(file.substr(0, 124)) != Le32(file, 124))
        return Refuse("the firmware header is damaged");
    for (std::size_t i = 80; i < 124; ++i)
        if (file[i] != '\0')
            return Refuse("the firmware header's reserved bytes are not zero");
    FirmwareCheck check;
    if (!ReadText(file.substr(8, 32), check.family))
        return Refuse("the family tag is not NUL-padded");
    if (!ReadText(file.substr(40, 32), check.version) || check.version.empty())
        return Refuse("the firmware version is missing");
    // Only printable ASCII without spaces, '!' to '~', may appear in the version.
    for (char c : check.version)
        if (c < '!' || c > '~')
            return Refuse("the firmware version holds characters other than printable ASCII");
    const std::uint32_t size = Le32(file, 72);
    if (size == 0)
        return Refuse("the firmware image is empty");
    // Cannot underflow, since the file holds at least the header here; a 200-byte file must
    // announce a size of 72.
    if (file.size() - kHeaderSize != size)
        return Refuse("the file's length does not match its header");
    if (Crc32(file.substr(kHeaderSize)) != Le32(file, 76))
        return Refuse("the firmware image is damaged");
    // An empty family tag suits any device. The family test comes last, so a corrupt image meant
    // for another family is reported as damaged.
    if (!check.family.empty() && check.family != family)
        return Refuse("the firmware is for " + check.family + " devices, this is a " + std::string(family));
    check.ok = true;
    return check;
}

}  // namespace orvane::devsim
