/*
 * Reads, checks and builds the firmware file: a fixed-size header of little-endian numbers and
 * NUL-padded texts, followed by the payload. Load reads the whole file into memory, bounded by
 * kMaxFileSize, and hands it to Parse. Parse tests the rules one after another and reports the
 * first that fails: magic, format version and header size, header CRC, reserved bytes and texts,
 * payload length, payload CRC. Build writes the same layout, so its output passes Parse.
 */
#include "batch/FirmwareFile.h"

#include <array>
#include <fstream>

namespace orvane {

namespace {

// Header layout: magic at 0, format version at 4 and header size at 6 (16-bit each), family and
// version texts of kFieldSize bytes at 8 and 40, payload size and payload CRC at 72 and 76, zero
// bytes from 80, and the CRC of bytes 0 to 123 at 124.
constexpr std::size_t kFamilyAt = 8;
constexpr std::size_t kVersionAt = 40;
constexpr std::size_t kPayloadSizeAt = 72;
constexpr std::size_t kPayloadCrcAt = 76;
constexpr std::size_t kReservedAt = 80;
constexpr std::size_t kHeaderCrcAt = 124;

// Little-endian: the bytes 01 02 03 04 give 0x04030201. The caller must have checked that at + 4
// is within `bytes`.
std::uint32_t Read32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

std::uint32_t Read16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// Mirrors Read32; `bytes` must already be long enough.
void Write32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The text before the first NUL; false when there is no NUL or anything but NULs follows.
bool ReadField(std::string_view field, std::string& text)
{
    // Example: "ab\0\0" gives "ab" and true, while "ab\0c" gives false because a non-NUL byte
    // follows the end.
    const std::size_t end = field.find('\0');
    if (end == std::string_view::npos)
        return false;
    text.assign(field.substr(0, end));
    return field.find_first_not_of('\0', end) == std::string_view::npos;
}

bool IsVersionText(std::string_view text)
{
    // Accepts 1 to kFieldSize - 1 characters, all printable ASCII without space, so a NUL always
    // fits after the text in its field.
    if (text.empty() || text.size() >= FirmwareFile::kFieldSize)
        return false;
    for (char c : text)
        if (c < '!' || c > '~')
            return false;
    return true;
}

bool IsFamilyText(std::string_view text)
{
    // An empty family is allowed and means any family; "x" stands in for it, so that only the
    // character rules of IsVersionText apply.
    return text.size() < FirmwareFile::kFieldSize && IsVersionText(text.empty() ? "x" : text);
}

}  // namespace

std::uint32_t FirmwareFile::Crc32(std::string_view bytes)
{
    // The table is built once, on the first call; C++ guarantees that a static local is
    // initialised by a single thread.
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
    // Reflected table-driven CRC-32 with an all-ones start and a final inversion, so the CRC of
    // empty input is 0.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool FirmwareFile::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "The file cannot be opened.";
        return false;
    }
    // The size is found by seeking to the end; tellg gives -1 when that fails.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        error = "The file cannot be read.";
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file never gets one.
    if (static_cast<std::uint64_t>(size) > kMaxFileSize) {
        error = "The file is larger than any firmware (256 MiB).";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        error = "The file cannot be read.";
        return false;
    }
    return Parse(std::move(bytes), error);
}

// Resets the object first, so a failed parse leaves it unloaded (IsLoaded false) rather than
// holding an earlier file.
bool FirmwareFile::Parse(std::string bytes, std::string& error)
{
    *this = FirmwareFile();
    const std::string_view view(bytes);
    std::string family;
    std::string version;
    // The size test comes first because every later Read16 and Read32 indexes the header without
    // bounds checks.
    if (view.size() < kHeaderSize || view.substr(0, 4) != "OVFW")
        error = "This is not a firmware file.";
    else if (Read16(view, 4) != 1 || Read16(view, 6) != kHeaderSize)
        error = "This firmware file has a format this program does not know.";
    else if (Crc32(view.substr(0, kHeaderCrcAt)) != Read32(view, kHeaderCrcAt))
        error = "The firmware file's header is damaged.";
    else if (view.substr(kReservedAt, kHeaderCrcAt - kReservedAt).find_first_not_of('\0') != std::string_view::npos ||
             !ReadField(view.substr(kFamilyAt, kFieldSize), family) ||
             !ReadField(view.substr(kVersionAt, kFieldSize), version) || !IsFamilyText(family) ||
             !IsVersionText(version))
        error = "The firmware file's header is not valid.";
    else if (Read32(view, kPayloadSizeAt) == 0 || view.size() - kHeaderSize != Read32(view, kPayloadSizeAt))
        error = "The firmware file is truncated or has extra bytes.";
    else if (Crc32(view.substr(kHeaderSize)) != Read32(view, kPayloadCrcAt))
        error = "The firmware image is damaged.";
    else {
        // The whole file, header included, is kept, since Bytes() uploads it as it is.
        bytes_ = std::move(bytes);
        family_ = std::move(family);
        version_ = std::move(version);
        error.clear();
        return true;
    }
    return false;
}

std::string FirmwareFile::Build(std::string_view family, std::string_view version, std::string_view payload)
{
    // Returns empty on any broken rule; the size limit keeps header plus payload within
    // kMaxFileSize.
    if (!IsFamilyText(family) || !IsVersionText(version) || payload.empty() ||
        payload.size() > kMaxFileSize - kHeaderSize)
        return {};
    std::string bytes(kHeaderSize, '\0');
    bytes.replace(0, 4, "OVFW");
    // Only the low bytes are written; the high bytes of both 16-bit fields stay zero from the
    // initial fill, so Read16 yields 1 and 128.
    bytes[4] = 1;
    bytes[6] = static_cast<char>(kHeaderSize);
    // The fields were zero-filled and the texts are shorter than kFieldSize, so each gets the NUL
    // padding that ReadField demands.
    bytes.replace(kFamilyAt, family.size(), family);
    bytes.replace(kVersionAt, version.size(), version);
    Write32(bytes, kPayloadSizeAt, static_cast<std::uint32_t>(payload.size()));
    Write32(bytes, kPayloadCrcAt, Crc32(payload));
    // Computed last, after every other header field, the payload CRC included, is in place.
    Write32(bytes, kHeaderCrcAt, Crc32(std::string_view(bytes).substr(0, kHeaderCrcAt)));
    bytes.append(payload);
    return bytes;
}

}  // namespace orvane
