/*
 * Splits device and service addresses into scheme flags, host, port, path and query, rebuilds them
 * with another host, and tests whether a host text is a numeric, IPv4 or globally scoped IPv6
 * address. ParseUrl works on string_view slices of the input and consumes the scheme, then a
 * bracketed host, then the port, then the path and query. The int-output overload and
 * ServiceURIForActiveIP both go through it. The address tests copy the host into a std::string so
 * that inet_pton gets NUL-terminated text.
 */
#include "core/UrlParser.h"

#include "platform/SocketHeaders.h"

#include "core/DeviceCommonInfo.h"

namespace orvane {

namespace {

// Removes `prefix` from `text` only on a case-insensitive match; on a miss `text` is left as it
// was, so the caller can try the next scheme.
bool ConsumePrefixIgnoreCase(std::string_view& text, std::string_view prefix)
{
    if (text.size() < prefix.size() || !EqualsIgnoreCase(text.substr(0, prefix.size()), prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

bool ParseUrl(std::string_view url, ParsedUrl& out)
{
    // Resetting first means a failed parse never leaves values from an earlier call in `out`.
    out = ParsedUrl{};
    std::string_view rest = url;

    if (ConsumePrefixIgnoreCase(rest, "http://"))
        out.isHttps = false;
    else if (ConsumePrefixIgnoreCase(rest, "https://"))
        out.isHttps = true;
    out.isRtsp = ConsumePrefixIgnoreCase(rest, "rtsp://");

    // For "[fe80::1]:8080/x" the host becomes "fe80::1" and `rest` becomes ":8080/x". With no "]"
    // the whole remainder is taken as the host, and nothing is left for a port or path.
    if (!rest.empty() && rest.front() == '[') {
        rest.remove_prefix(1);
        std::size_t close = rest.find(']');
        out.host = std::string(rest.substr(0, close));
        rest = close == std::string_view::npos ? std::string_view{} : rest.substr(close + 1);
        out.isBracketedHost = true;
    }

    out.port = out.isRtsp ? 554 : (out.isHttps ? 443 : 80);

    // The port separator is looked for in the authority only, so a ":" inside the
    // path or query (common in ONVIF and RTSP addresses) is not taken for one.
    bool portOk = true;
    std::size_t authorityEnd = rest.find('/');
    std::size_t colon = rest.substr(0, authorityEnd).find(':');
    if (colon != std::string_view::npos) {
        // A bracketed host is already set, and the colons inside it were consumed with it, so only
        // the port is read here.
        if (!out.isBracketedHost)
            out.host = std::string(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
        std::uint32_t port = 0;
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            port = port * 10 + static_cast<std::uint32_t>(rest[digits] - '0');
            // Example: "70000" passes 0xFFFF at its fifth digit and is refused. The clamp below
            // keeps a longer run of digits within 32 bits, since 0x10000 * 10 + 9 is far below the
            // limit.
            if (port > 0xFFFF)
                portOk = false;
            if (port > 0xFFFFF)  // keep the accumulator small; the result is refused anyway
                port = 0x10000;
            ++digits;
        }
        // "host:/path" keeps the scheme's default port.
        if (digits > 0 && portOk)
            out.port = static_cast<std::uint16_t>(port);
        rest.remove_prefix(digits);
    }

    std::size_t slash = rest.find('/');
    if (out.host.empty())
        out.host = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

    std::size_t question = rest.find('?');
    // The path keeps its leading "/"; the query is stored without the "?".
    out.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos)
        out.query = std::string(rest.substr(question + 1));

    return portOk && !out.host.empty() && !out.path.empty();
}

int ParseUrl(std::string_view url, std::string& host, std::uint16_t& port, std::string& path, std::string& query,
             int& isHttps, int& isBracketedHost)
{
    ParsedUrl parsed;
    bool ok = ParseUrl(url, parsed);
    host = std::move(parsed.host);
    port = parsed.port;
    path = std::move(parsed.path);
    query = std::move(parsed.query);
    isHttps = parsed.isHttps ? 1 : 0;
    isBracketedHost = parsed.isBracketedHost ? 1 : 0;
    return ok ? 1 : 0;
}

std::string BuildServiceUrl(bool isHttps, std::string_view host, bool bracketHost, std::uint16_t port,
                            std::string_view path, std::string_view query)
{
    std::string url = isHttps ? "https://" : "http://";
    if (bracketHost) {
        url += '[';
        url += host;
        url += ']';
    } else {
        url += host;
    }
    if (port != (isHttps ? 443 : 80)) {
        url += ':';
        url += std::to_string(port);
    }
    url += path;
    if (!query.empty()) {
        url += '?';
        url += query;
    }
    return url;
}

std::string DeviceCommonInfo::ServiceURIForActiveIP() const
{
    // A device without a service address has none to rebuild.
    if (ONVIFServiceURI.empty())
        return {};
    // The parse result is not checked. Whatever fields were found are reused, and only the host is
    // replaced by ActiveIP(); the original bracket flag, port, path and query are kept.
    ParsedUrl parsed;
    ParseUrl(ONVIFServiceURI, parsed);
    std::string active = ActiveIP();
    // An unchanged host returns the stored text itself, so its exact spelling and any explicit
    // default port survive.
    if (active == parsed.host)
        return ONVIFServiceURI;
    return BuildServiceUrl(parsed.isHttps, active, parsed.isBracketedHost, parsed.port, parsed.path, parsed.query);
}

bool IsNumericHostAddress(std::string_view host)
{
    // Only one pair of brackets is stripped. The 64-character cap refuses longer text before any
    // copy is made.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 64)
        return false;
    const std::string text(host);
    unsigned char address[16];
    return inet_pton(AF_INET, text.c_str(), address) == 1 || inet_pton(AF_INET6, text.c_str(), address) == 1;
}

bool ParseIpv4Host(std::string_view host, std::uint32_t& address)
{
    if (host.empty() || host.size() > 15)
        return false;
    const std::string text(host);
    unsigned char bytes[4];
    if (inet_pton(AF_INET, text.c_str(), bytes) != 1)
        return false;
    address = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
              std::uint32_t{bytes[3]};
    return true;
}

bool IsGlobalIpv6Host(std::string_view host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 64)
        return false;
    const std::string text(host);
    unsigned char b[16];
    // inet_pton does not accept a "%zone" suffix, so a zoned address returns false here.
    if (inet_pton(AF_INET6, text.c_str(), b) != 1)
        return false;
    bool zeroPrefix = true;  // the first ten bytes
    for (int i = 0; i < 10; ++i)
        zeroPrefix = zeroPrefix && b[i] == 0;
    // fe80::/10, meaning first byte 0xfe and the top two bits of the second byte equal to 10.
    const bool linkLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
    const bool multicast = b[0] == 0xff;
    // ::ffff:a.b.c.d, which is ten zero bytes followed by 0xffff.
    const bool mapped = zeroPrefix && b[10] == 0xff && b[11] == 0xff;
    // Fifteen zero bytes, with the last byte checked on the next line.
    bool low = zeroPrefix && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 && b[14] == 0;
    low = low && b[15] <= 1;  // :: and ::1
    return !linkLocal && !multicast && !mapped && !low;
}

}  // namespace orvane
