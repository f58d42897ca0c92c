#pragma once

// Incremental parser of one HTTP/1.1 reply: raw bytes go in with Feed(), Parse()
// says whether the reply is complete. It needs no socket, so it can be driven by
// tests and fuzzers byte by byte.
//
// Completion rules (the client reads until one of them holds or the peer closes):
// - chunked: the terminating "0\r\n\r\n" is exactly what is left unread; a last
//   chunk followed by trailer lines never completes by parsing;
// - with Content-Length L > 0: complete once L body bytes arrived;
// - Content-Length 0, or more bytes than announced: complete at once unless the
//   reply said "Connection: close";
// - without Content-Length: never complete by parsing (ends when the peer closes).
//
// Header lines are matched by their start, case-insensitively: "HTTP" (status),
// "Content-Length:", "Connection:", "Transfer-Encoding:" (only the exact word
// "chunked" counts). The header block ends at the first "\r\n\r\n"; failing that
// the first "\n\n"; failing that the first "\n\r\n".
//
// A header block or body longer than kMaxPartSize makes Parse() report TooLarge.
//
// Threads: not synchronised; one owner at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/ByteBuffer.h"

namespace orvane {

class HttpReplyParser {
public:
    enum class Result { Incomplete, Complete, TooLarge };

    // Largest header block or body accepted.
    static constexpr std::uint32_t kMaxPartSize = 16u * 1024 * 1024;

    HttpReplyParser();

    // Forgets the previous reply (keeps the storage).
    void Reset();
    // Appends raw reply bytes. False when the unparsed bytes would exceed the limit.
    bool Feed(const void* data, std::size_t length);
    // Parses what has been fed so far.
    Result Parse();

    int StatusCode() const { return statusCode_; }
    bool HeadersComplete() const { return headersComplete_; }
    std::int64_t ContentLength() const { return contentLength_; }
    bool ContentLengthSeen() const { return contentLengthSeen_; }
    bool ConnectionClose() const { return connectionClose_; }
    bool Chunked() const { return chunked_; }

    // The header text, separator included; empty until the separator arrived.
    const ByteBuffer& HeaderBlock() const { return headerBlock_; }
    // The body so far, de-chunked, NUL-terminated.
    const ByteBuffer& Body() const { return body_; }
    // Bytes fed but not yet parsed.
    const ByteBuffer& Unparsed() const { return reply_; }

    // Values of every header line named `name` (compared without case) in a header
    // block, in order, with surrounding blanks removed.
    static std::vector<std::string> HeaderValues(std::string_view headerBlock, std::string_view name);

private:
    Result ParseHeaders();
    void ReadHeaderLine(std::string_view line);
    Result ParseBody();
    Result ParseChunks();

    ByteBuffer reply_{8196};
    ByteBuffer headerBlock_{516};
    ByteBuffer body_{516};
    int statusCode_ = 0;
    bool headersComplete_ = false;
    std::int64_t contentLength_ = -1;
    bool contentLengthSeen_ = false;
    bool connectionClose_ = false;
    bool chunked_ = false;
    // Leading bytes of the unparsed reply already known to hold no header separator,
    // so a header block arriving in many pieces is not searched from the start each time.
    std::uint32_t scannedForSeparator_ = 0;
};

}  // namespace orvane
