// Arbitrary bytes as the body of a chunked reply, delivered in pieces whose size the
// first input byte chooses. The de-chunked body never holds more than was sent.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/HttpReplyParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    ++data;
    --size;
    orvane::HttpReplyParser parser;
    constexpr std::string_view head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    parser.Feed(head.data(), head.size());
    if (parser.Parse() != orvane::HttpReplyParser::Result::Incomplete || !parser.Chunked())
        std::abort();
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        if (!parser.Feed(data + at, n))
            break;
        const auto result = parser.Parse();
        if (parser.Body().Length() > at + n)
            std::abort();
        if (result != orvane::HttpReplyParser::Result::Incomplete)
            break;
    }
    return 0;
}
