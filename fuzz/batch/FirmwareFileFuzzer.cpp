// A firmware file as the user picks it: any bytes as a whole file, and valid files
// built from the input with one byte changed afterwards (so the checks behind the
// CRC are reached too). Nothing may crash; whatever is accepted must be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/FirmwareFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using orvane::FirmwareFile;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;

    FirmwareFile raw;
    if (raw.Parse(std::string(input), error)) {
        if (raw.Bytes().size() != size || raw.PayloadSize() + FirmwareFile::kHeaderSize != size)
            std::abort();
        raw.FitsFamily("VekModel");
    }

    // family | version | payload, split at the first two NULs; the last byte picks the change.
    if (size < 3)
        return 0;
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string_view::npos ? first : input.find('\0', first + 1);
    if (second == std::string_view::npos)
        return 0;
    std::string built = FirmwareFile::Build(input.substr(0, first), input.substr(first + 1, second - first - 1),
                                            input.substr(second + 1));
    if (built.empty())
        return 0;
    FirmwareFile valid;
    if (!valid.Parse(built, error))
        std::abort();  // what Build makes must load
    const std::size_t at = static_cast<unsigned char>(input.back()) * 7919u % built.size();
    built[at] = static_cast<char>(built[at] ^ 0x5A);
    FirmwareFile changed;
    changed.Parse(built, error);
    return 0;
}
