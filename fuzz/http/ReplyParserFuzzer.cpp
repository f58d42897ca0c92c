// Input: one byte choosing the piece size (0: all at once), then the reply.
// Feeds arbitrary reply bytes to the HTTP reply parser in pieces whose size the
// first input byte chooses, the way a slow connection would deliver them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "http/HttpReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    ++data;
    --size;
    orvane::HttpReplyParser parser;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        if (!parser.Feed(data + at, n))
            break;
        const auto result = parser.Parse();
        if (parser.Body().Length() > orvane::HttpReplyParser::kMaxPartSize)
            std::abort();
        if (parser.Body().Data()[parser.Body().Length()] != 0)
            std::abort();
        if (result != orvane::HttpReplyParser::Result::Incomplete)
            break;
    }
    if (parser.HeadersComplete()) {
        (void)orvane::HttpReplyParser::HeaderValues(parser.HeaderBlock().View(), "WWW-Authenticate");
    }
    return 0;
}
