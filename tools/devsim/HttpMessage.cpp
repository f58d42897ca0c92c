/*
 * Parses HTTP/1.x requests out of a connection's receive buffer, builds responses, and decodes
 * query strings and form bodies. The caller appends received bytes to one buffer and calls
 * HttpRequestParser::Parse until it stops returning NeedMore. A completed request is removed from
 * the front of the buffer, so pipelined bytes stay for the next call. Headers are kept in arrival
 * order and matched case-insensitively through EqualsIgnoreCase, both in requests and in
 * HttpResponse::SetHeader.
 */
#include "devsim/HttpMessage.h"

#include <cctype>
#include <charconv>
#include <ctime>

namespace orvane::devsim {
namespace {

// Strips spaces and tabs at both ends, and a trailing CR.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Rejects empty text, controls, space, DEL, bytes above 127 and the listed separators; used for
// the method and for header names.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (c <= 32 || c >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' || c == '"')
            return false;
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// ASCII case folding, byte by byte; the casts keep bytes above 127 from reaching tolower as
// negative values.
bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Returns the first header whose name matches; an absent header and an empty one both give an
// empty string.
std::string HttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name))
            return value;
    return {};
}

// HTTP/1.0 closes unless asked to keep alive, and HTTP/1.1 keeps alive unless asked to close; only
// a Connection value that is exactly one of those words counts.
bool HttpRequest::KeepAlive() const
{
    const std::string connection = Header("Connection");
    if (version == "HTTP/1.0")
        return EqualsIgnoreCase(connection, "keep-alive");
    return !EqualsIgnoreCase(connection, "close");
}

HttpRequestParser::Result HttpRequestParser::Parse(std::string& buffer, HttpRequest& request)
{
    // Cleared on every call, so it is true only while the current request's body is still
    // incomplete.
    wantsContinue_ = false;
    const std::size_t headEnd = buffer.find("\r\n\r\n");
    // Without the blank line the head is still arriving; once more than kMaxHeaderBytes are
    // buffered with no end in sight, the request is refused with 431.
    if (headEnd == std::string::npos)
        return buffer.size() > kMaxHeaderBytes ? Fail(431) : Result::NeedMore;
    if (headEnd > kMaxHeaderBytes)
        return Fail(431);

    HttpRequest parsed;
    std::string_view head(buffer.data(), headEnd);
    const std::size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    const std::size_t firstSpace = line.find(' ');
    // Splitting at the first and last spaces: "GET /a?b=1 HTTP/1.1" gives method GET, target
    // /a?b=1, path /a and query b=1, and a target with a space inside is rejected below.
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
        return Fail(400);
    parsed.method = std::string(line.substr(0, firstSpace));
    parsed.target = std::string(line.substr(firstSpace + 1, lastSpace - firstSpace - 1));
    parsed.version = std::string(line.substr(lastSpace + 1));
    if (!IsToken(parsed.method) || parsed.target.empty() || parsed.target.find(' ') != std::string::npos)
        return Fail(400);
    if (parsed.version != "HTTP/1.1" && parsed.version != "HTTP/1.0")
        return Fail(505);
    const std::size_t question = parsed.target.find('?');
    parsed.path = parsed.target.substr(0, question);
    if (question != std::string::npos)
        parsed.query = parsed.target.substr(question + 1);

    // A head of one line has no CRLF left before headEnd, so header parsing starts at its end and
    // finds no fields.
    std::size_t position = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        std::size_t next = head.find("\r\n", position);
        if (next == std::string_view::npos)
            next = head.size();
        const std::string_view field = head.substr(position, next - position);
        position = next + 2;
        const std::size_t colon = field.find(':');
        // A line without a colon, or a folded continuation line whose name would begin with
        // whitespace, gets 400.
        if (colon == std::string_view::npos || !IsToken(field.substr(0, colon)))
            return Fail(400);
        parsed.headers.emplace_back(std::string(field.substr(0, colon)), std::string(Trim(field.substr(colon + 1))));
        if (parsed.headers.size() > 100)
            return Fail(431);
    }

    // Any Transfer-Encoding, chunked included, gets 501, because bodies are read only by
    // Content-Length.
    if (!parsed.Header("Transfer-Encoding").empty())
        return Fail(501);
    std::size_t length = 0;
    bool sawLength = false;
    for (const auto& [key, value] : parsed.headers) {
        if (!EqualsIgnoreCase(key, "Content-Length"))
            continue;
        std::size_t thisLength = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), thisLength);
        // Every Content-Length must be all digits and agree with the earlier ones: two headers of
        // 10 pass, while 10 and 12 give 400, as do "+5" and a value too big for size_t.
        if (error != std::errc() || end != value.data() + value.size() || (sawLength && thisLength != length))
            return Fail(400);
        length = thisLength;
        sawLength = true;
    }
    if (length > kMaxBodyBytes)
        return Fail(413);
    const std::size_t bodyStart = headEnd + 4;
    // The body is not all here yet; Expect: 100-continue is remembered so the caller can send an
    // interim 100 before the client sends the body.
    if (buffer.size() - bodyStart < length) {
        wantsContinue_ = EqualsIgnoreCase(parsed.Header("Expect"), "100-continue");
        return Result::NeedMore;
    }
    parsed.body = buffer.substr(bodyStart, length);
    // Only the consumed request is erased, and request is written only on Done, so on NeedMore or
    // failure the caller's request is left untouched.
    buffer.erase(0, bodyStart + length);
    request = std::move(parsed);
    return Result::Done;
}

void HttpResponse::SetHeader(std::string name, std::string value)
{
    // Replaces the first header with the same name, ignoring case, and keeps its original spelling
    // and place; otherwise the header is appended.
    for (auto& [key, existing] : headers)
        if (EqualsIgnoreCase(key, name)) {
            existing = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

std::string HttpResponse::Serialize(bool keepAlive) const
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(ReasonPhrase(status)) + "\r\n";
    char date[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r is the POSIX reentrant form; Date carries the current UTC time in the fixed HTTP
    // date format.
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    out += "Date: ";
    out += date;
    out += "\r\n";
    for (const auto& [key, value] : headers)
        out.append(key).append(": ").append(value).append("\r\n");
    // Content-Length always comes from the body's size, and Connection from keepAlive, whatever
    // headers holds.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += body;
    return out;
}

std::string_view ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    // Statuses that are not listed still serialize, with the phrase Unknown.
    default: return "Unknown";
    }
}

std::string UrlDecode(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // %XX is decoded only when two hex digits follow, so "%4G" or a trailing "%4" stays as
        // written. With plusIsSpace, "a%20b+c" gives "a b c", while "%2B" stays a plus because it
        // skips the plus test.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && text[i] == '+') ? ' ' : text[i];
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> ParseForm(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view item = text.substr(0, amp);
        // Empty items such as the one in "a=1&&b=2" are skipped, and an item without '=' gets an
        // empty value. Names and values are decoded separately, so an encoded %3D never splits a
        // pair. Order and duplicates are kept.
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            out.emplace_back(UrlDecode(item.substr(0, equals), true), equals == std::string_view::npos
                                                                          ? std::string()
                                                                          : UrlDecode(item.substr(equals + 1), true));
        }
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
    return out;
}

std::string FormValue(const std::vector<std::pair<std::string, std::string>>& form, std::string_view key)
{
    // Exact, case-sensitive name match: the first of repeated names wins, and an absent name gives
    // an empty string.
    for (const auto& [name, value] : form)
        if (name == key)
            return value;
    return {};
}

}  // namespace orvane::devsim
