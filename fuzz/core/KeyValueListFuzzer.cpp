// Any bytes as a device's "/config.txt": the first byte picks the item separator
// (a line feed most of the time), the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/KeyValueList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char separator = '\n';
    if (size > 0 && (data[0] & 0x80)) {
        separator = static_cast<char>(data[0] & 0x7F);
        ++data;
        --size;
    }
    std::string_view text(reinterpret_cast<const char*>(data), size);

    orvane::KeyValueList list;
    list.Parse(text, separator);
    std::size_t total = 0;
    for (const auto& [key, value] : list.Values()) {
        // Every pair comes from one item: never longer than an item may be.
        if (key.size() + value.size() + 1 > orvane::KeyValueList::kMaxItemLength)
            std::abort();
        if (key.find('=') != std::string_view::npos)
            std::abort();
        total += key.size() + value.size();
    }
    if (total > text.size())
        std::abort();
    (void)list.Get("total_ch");
    return 0;
}
