/*
 * Turns the raw bytes of one HTTP reply, fed in pieces, into a status code, a header block and a
 * de-chunked body. Feed appends to an unparsed buffer. Parse first cuts the header block off the
 * front of that buffer and reads the few headers that matter. It then moves the remaining bytes
 * into the body, either whole or chunk by chunk. Each Parse resumes from what earlier calls left,
 * so a caller alternates Feed and Parse until the result is not Incomplete, and calls Reset
 * between replies.
 */
#include "http/HttpReplyParser.h"

#include <algorithm>

namespace orvane {

namespace {

// Bytes of chunk framing and trailers that may wait unparsed beside a full-size part.
constexpr std::uint32_t kFramingSlack = 64 * 1024;

// ASCII only and without locale; bytes outside A to Z come back unchanged.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    }
    return true;
}

// Equal lengths plus a matching prefix of that length make this a whole-string comparison.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Reads the decimal digits at the start of `text`, saturating well above any accepted size.
std::int64_t ReadDecimal(std::string_view text)
{
    std::int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        // Saturates at 2^40 (1099511627776), far above kMaxPartSize, so a huge Content-Length
        // cannot overflow and still fails the size check; text not starting with a digit reads as
        // 0.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t{1} << 40);
    }
    return value;
}

std::string_view SkipBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// Clamped, so a line shorter than n yields an empty view instead of running past its end.
std::string_view SkipChars(std::string_view text, std::size_t n)
{
    text.remove_prefix(std::min(n, text.size()));
    return text;
}

// Splits a header block into lines; a line ends at CR or LF and runs of them are skipped.
template <typename F>
void ForEachLine(std::string_view block, F&& onLine)
{
    // Example: "A\r\n\r\nB" gives "A" then "B"; empty lines never reach the callback.
    std::size_t i = 0;
    while (i < block.size()) {
        while (i < block.size() && (block[i] == '\r' || block[i] == '\n'))
            ++i;
        const std::size_t start = i;
        while (i < block.size() && block[i] != '\r' && block[i] != '\n')
            ++i;
        if (i > start)
            onLine(block.substr(start, i - start));
    }
}

}  // namespace

HttpReplyParser::HttpReplyParser() = default;

// Empties each buffer without freeing it; contentLength_ is -1 again until the next header block.
void HttpReplyParser::Reset()
{
    reply_.Consume(ByteBuffer::kAll);
    headerBlock_.Consume(ByteBuffer::kAll);
    body_.Consume(ByteBuffer::kAll);
    statusCode_ = 0;
    headersComplete_ = false;
    contentLength_ = -1;
    contentLengthSeen_ = false;
    connectionClose_ = false;
    chunked_ = false;
    scannedForSeparator_ = 0;
}

// Keeps reply_ at most kMaxPartSize plus kFramingSlack long; since earlier appends obeyed this
// bound, the subtraction cannot wrap.
bool HttpReplyParser::Feed(const void* data, std::size_t length)
{
    if (length > std::size_t{kMaxPartSize} + kFramingSlack - reply_.Length())
        return false;
    return reply_.Append(data, static_cast<std::uint32_t>(length));
}

HttpReplyParser::Result HttpReplyParser::Parse()
{
    // Headers are parsed only once per reply; after that, chunked_ picks the body mode, so chunked
    // encoding wins over any Content-Length.
    if (!headersComplete_) {
        const Result headers = ParseHeaders();
        if (headers != Result::Complete)
            return headers;
    }
    return chunked_ ? ParseChunks() : ParseBody();
}

HttpReplyParser::Result HttpReplyParser::ParseHeaders()
{
    const std::string_view unread = reply_.View();
    // A separator is at most 4 bytes, so backing up 3 finds one that straddles the old scan end;
    // with 100 bytes scanned the search restarts at 97.
    const std::size_t from = scannedForSeparator_ >= 3 ? scannedForSeparator_ - 3 : 0;
    std::size_t end = std::string_view::npos;
    // Each separator is searched over all unread text in this order, so a later "\r\n\r\n" wins
    // over an earlier "\n\n".
    for (std::string_view separator :
         {std::string_view("\r\n\r\n"), std::string_view("\n\n"), std::string_view("\n\r\n")}) {
        const std::size_t at = unread.find(separator, from);
        if (at != std::string_view::npos) {
            end = at + separator.size();
            break;
        }
    }
    if (end == std::string_view::npos) {
        scannedForSeparator_ = reply_.Length();
        return reply_.Length() > kMaxPartSize ? Result::TooLarge : Result::Incomplete;
    }
    if (end > kMaxPartSize)
        return Result::TooLarge;

    // A reply without the header reports 0 rather than -1; contentLengthSeen_ tells the two apart.
    contentLength_ = 0;
    headersComplete_ = true;
    contentLengthSeen_ = false;
    // Copied before Consume, because unread points into reply_'s storage.
    headerBlock_.Assign(unread.data(), static_cast<std::uint32_t>(end));
    reply_.Consume(static_cast<std::uint32_t>(end));
    ForEachLine(headerBlock_.View(), [this](std::string_view line) { ReadHeaderLine(line); });
    if (contentLengthSeen_ && contentLength_ > kMaxPartSize)
        return Result::TooLarge;
    return Result::Complete;
}

void HttpReplyParser::ReadHeaderLine(std::string_view line)
{
    // A repeated header overwrites the earlier one. For "HTTP/1.1 404 Not Found" the version word
    // and the blank are skipped and 404 is read, clamped to int.
    if (StartsWithNoCase(line, "HTTP")) {
        std::string_view rest = line;
        while (!rest.empty() && !IsBlank(rest.front()))
            rest.remove_prefix(1);
        while (!rest.empty() && !IsDigit(rest.front()))
            rest.remove_prefix(1);
        statusCode_ = static_cast<int>(std::min<std::int64_t>(ReadDecimal(rest), 0x7FFFFFFF));
    } else if (StartsWithNoCase(line, "Content-Length:")) {
        // The name, the colon and one blank.
        contentLength_ = ReadDecimal(SkipBlanks(SkipChars(line, 16)));
        contentLengthSeen_ = true;
    } else if (StartsWithNoCase(line, "Connection:")) {
        connectionClose_ = EqualsNoCase(SkipChars(line, 12), "close");
    } else if (StartsWithNoCase(line, "Transfer-Encoding:")) {
        std::string_view word = SkipBlanks(SkipChars(line, 19));
        std::size_t n = 0;
        while (n < word.size() && !IsBlank(word[n]))
            ++n;
        // Only the first word counts, case-sensitively: "gzip, chunked" gives the word "gzip," and
        // is not chunked.
        chunked_ = word.substr(0, n) == "chunked";
    }
}

// Every unparsed byte joins the body on each call. Example with Content-Length 5: 3 bytes give
// Incomplete, 5 give Complete; with Content-Length 0 and "Connection: close" it stays Incomplete
// until the peer closes.
HttpReplyParser::Result HttpReplyParser::ParseBody()
{
    if (!reply_.Empty()) {
        if (std::uint64_t{body_.Length()} + reply_.Length() > kMaxPartSize)
            return Result::TooLarge;
        if (!body_.Append(reply_.Data(), reply_.Length()))
            return Result::TooLarge;
        reply_.Consume(ByteBuffer::kAll);
    }
    if (!contentLengthSeen_)
        return Result::Incomplete;  // ends when the peer closes
    const std::int64_t announced = contentLength_;
    const std::int64_t received = body_.Length();
    if (announced > received)
        return Result::Incomplete;
    if (announced > 0 && announced == received)
        return Result::Complete;
    return connectionClose_ ? Result::Incomplete : Result::Complete;
}

HttpReplyParser::Result HttpReplyParser::ParseChunks()
{
    while (!reply_.Empty()) {
        const std::string_view unread = reply_.View();
        const std::size_t lineEnd = unread.find("\r\n");
        // A size line must end in CRLF within 16 bytes; otherwise the parser waits for more bytes.
        if (lineEnd == std::string_view::npos || lineEnd > 16)
            return Result::Incomplete;
        std::uint64_t size = 0;
        // Hex digits are read up to the first other character, so a ";name=value" extension is
        // ignored; a line starting with no hex digit reads as size 0.
        for (std::size_t i = 0; i < lineEnd; ++i) {
            const char c = Lower(unread[i]);
            int digit;
            if (IsDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else
                break;
            size = std::min<std::uint64_t>(size * 16 + static_cast<std::uint64_t>(digit), std::uint64_t{1} << 40);
        }
        // The last chunk completes only when exactly "0\r\n\r\n" (5 bytes) is left unread.
        if (size == 0)
            return unread.size() == 5 ? Result::Complete : Result::Incomplete;
        if (size > kMaxPartSize - body_.Length())
            return Result::TooLarge;
        // Size line, CRLF, data and CRLF: "1a\r\n" with 26 data bytes gives 2 + 2 + 26 + 2 = 32.
        const std::uint64_t whole = lineEnd + 2 + size + 2;
        if (unread.size() < whole)
            return Result::Incomplete;
        if (!body_.Append(unread.data() + lineEnd + 2, static_cast<std::uint32_t>(size)))
            return Result::TooLarge;
        // A chunk is consumed only once it is whole, so a partial chunk is read again from its
        // size line by the next Parse.
        reply_.Consume(static_cast<std::uint32_t>(whole));
    }
    return Result::Incomplete;
}

// The name must be followed directly by ':', so "Name : v" does not match. "WWW-Authenticate:
// Digest x " gives "Digest x".
std::vector<std::string> HttpReplyParser::HeaderValues(std::string_view headerBlock, std::string_view name)
{
    std::vector<std::string> values;
    ForEachLine(headerBlock, [&](std::string_view line) {
        if (line.size() <= name.size() || line[name.size()] != ':' || !StartsWithNoCase(line, name))
            return;
        std::string_view value = SkipBlanks(line.substr(name.size() + 1));
        while (!value.empty() && IsBlank(value.back()))
            value.remove_suffix(1);
        values.emplace_back(value);
    });
    return values;
}

}  // namespace orvane
