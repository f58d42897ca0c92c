// Arbitrary text as a device or service address.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/UrlParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    orvane::ParsedUrl parsed;
    const bool ok = orvane::ParseUrl(url, parsed);
    // An accepted address must come back with both a host and a path filled in; otherwise the
    // fuzzer aborts and the input is reported.
    if (ok && (parsed.host.empty() || parsed.path.empty()))
        std::abort();
    // Rebuilding from all the parsed parts sends whatever the parser accepted through
    // BuildServiceUrl too.
    if (ok) {
        (void)orvane::BuildServiceUrl(parsed.isHttps, parsed.host, parsed.isBracketedHost, parsed.port, parsed.path,
                                      parsed.query);
    }
    return 0;
}
