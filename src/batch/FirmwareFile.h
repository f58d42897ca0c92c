#pragma once

// A firmware file of our own format (docs/firmware-format.md): a 128-byte header
// naming the device family and the version, then the image. Loading checks every rule
// of the header and the image's CRC, so a damaged or foreign file is refused before
// any device sees it.
//
// Threads: a plain value; const members may be shared once loaded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

class FirmwareFile {
public:
    static constexpr std::size_t kHeaderSize = 128;
    static constexpr std::size_t kFieldSize = 32;
    static constexpr std::size_t kMaxFileSize = std::size_t{256} * 1024 * 1024;

    // Reads and checks the file; false with `error` saying why.
    bool Load(const std::string& path, std::string& error);
    // Checks `bytes` as a whole file.
    bool Parse(std::string bytes, std::string& error);

    // Empty: the image fits any family.
    const std::string& Family() const { return family_; }
    const std::string& Version() const { return version_; }
    std::size_t PayloadSize() const { return bytes_.size() > kHeaderSize ? bytes_.size() - kHeaderSize : 0; }
    // The whole file, header included, as it is uploaded.
    std::string_view Bytes() const { return bytes_; }
    bool IsLoaded() const { return !bytes_.empty(); }

    // Whether a device of this family tag may take the image.
    bool FitsFamily(std::string_view modelType) const { return family_.empty() || family_ == modelType; }

    // A valid file. Empty when the family or version breaks the header's rules or the
    // payload is empty.
    static std::string Build(std::string_view family, std::string_view version, std::string_view payload);

    static std::uint32_t Crc32(std::string_view bytes);

private:
    std::string bytes_;
    std::string family_;
    std::string version_;
};

}  // namespace orvane
