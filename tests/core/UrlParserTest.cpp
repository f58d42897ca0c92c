/*
 * Tests for ParseUrl, in both its struct form and its separate-outputs form, for
 * DeviceCommonInfo::ServiceURIForActiveIP, and for IsNumericHostAddress. Each table row gives an
 * input and every expected field, including fields filled by parses that fail, so a change in how
 * partial results are left is caught.
 */
#include "core/UrlParser.h"

#include <gtest/gtest.h>

#include "core/DeviceCommonInfo.h"

namespace orvane {
namespace {

// Host, port, path and query are checked even when ok is false.
struct UrlCase {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* path;
    const char* query;
    bool https;
    bool bracketed;
};

TEST(ParseUrl, Table)
{
    // Default ports follow the scheme (80, 443, 554), and the scheme is matched without regard to
    // case. A URL without a scheme parses as http. A URL without a path fails but still yields
    // host and port. An empty port means the default. A port above 65535, or one that overflows,
    // fails and leaves 80. An unclosed bracket fails but is still flagged as bracketed. A bare
    // trailing "?" gives an empty query.
    const UrlCase cases[] = {
        {"http://192.168.0.20:8080/onvif/device_service?a=1&b=2", true, "192.168.0.20", 8080, "/onvif/device_service",
         "a=1&b=2", false, false},
        {"https://[fe80::1]/", true, "fe80::1", 443, "/", "", true, true},
        {"https://[fe80::1]:8443/x", true, "fe80::1", 8443, "/x", "", true, true},
        {"HTTP://Host/p", true, "Host", 80, "/p", "", false, false},
        {"HtTpS://h/p", true, "h", 443, "/p", "", true, false},
        {"rtsp://10.0.0.3/stream1", true, "10.0.0.3", 554, "/stream1", "", false, false},
        {"rtsp://10.0.0.3:8554/s", true, "10.0.0.3", 8554, "/s", "", false, false},
        {"http://10.0.0.1", false, "10.0.0.1", 80, "", "", false, false},
        {"http://10.0.0.1:81", false, "10.0.0.1", 81, "", "", false, false},
        {"10.0.0.1/x", true, "10.0.0.1", 80, "/x", "", false, false},
        {"", false, "", 80, "", "", false, false},
        {"http:///path", false, "", 80, "/path", "", false, false},
        // A ":" in the path is not a port separator.
        {"http://10.0.0.1/onvif/device_service?t=12:00", true, "10.0.0.1", 80, "/onvif/device_service", "t=12:00",
         false, false},
        {"http://h:/p", true, "h", 80, "/p", "", false, false},
        {"http://h:65535/p", true, "h", 65535, "/p", "", false, false},
        {"http://h:65536/p", false, "h", 80, "/p", "", false, false},
        {"http://h:99999999999999999999/p", false, "h", 80, "/p", "", false, false},
        {"http://[fe80::1", false, "fe80::1", 80, "", "", false, true},
        {"http://h/p?", true, "h", 80, "/p", "", false, false},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh result, so fields from the previous row cannot leak in.
        ParsedUrl u;
        EXPECT_EQ(ParseUrl(c.url, u), c.ok) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.path, c.path) << c.url;
        EXPECT_EQ(u.query, c.query) << c.url;
        EXPECT_EQ(u.isHttps, c.https) << c.url;
        EXPECT_EQ(u.isBracketedHost, c.bracketed) << c.url;
    }
}

TEST(ParseUrl, SeparateOutputsForm)
{
    std::string host, path, query;
    std::uint16_t port = 0;
    // Starting the flags at 5 shows that the parser writes exactly 1 or 0 to them.
    int https = 5, bracketed = 5;
    EXPECT_EQ(ParseUrl("https://[::1]:8443/a?b", host, port, path, query, https, bracketed), 1);
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 8443);
    EXPECT_EQ(path, "/a");
    EXPECT_EQ(query, "b");
    EXPECT_EQ(https, 1);
    EXPECT_EQ(bracketed, 1);
    // The separate-outputs form also returns 0 when the path is missing.
    EXPECT_EQ(ParseUrl("http://h", host, port, path, query, https, bracketed), 0);
}

struct ServiceCase {
    const char* stored;
    const char* active;
    const char* expected;
};

// The host is swapped for the active address. A non-default port is kept, an https ":443" is
// dropped, and an IPv6 address is bracketed again. When the host already matches the active
// address, the text comes back unchanged.
TEST(ServiceURIForActiveIP, RebuildsOnActiveAddress)
{
    const ServiceCase cases[] = {
        {"http://192.168.0.20/onvif/device_service", "10.0.0.5", "http://10.0.0.5/onvif/device_service"},
        {"http://192.168.0.20:8080/onvif/device_service", "10.0.0.5", "http://10.0.0.5:8080/onvif/device_service"},
        {"http://192.168.0.20/onvif/device_service", "192.168.0.20", "http://192.168.0.20/onvif/device_service"},
        {"https://192.168.0.20:443/onvif/device_service", "10.0.0.5", "https://10.0.0.5/onvif/device_service"},
        {"https://192.168.0.20:8443/onvif/device_service", "10.0.0.5", "https://10.0.0.5:8443/onvif/device_service"},
        {"http://[fe80::1]/onvif/device_service?x=1", "fe80::2", "http://[fe80::2]/onvif/device_service?x=1"},
        // Unchanged text, even with a redundant port, when the host already is the active address.
        {"HTTP://10.0.0.5:80/onvif", "10.0.0.5", "HTTP://10.0.0.5:80/onvif"},
        {"", "10.0.0.5", ""},
    };
    for (const auto& c : cases) {
        DeviceCommonInfo r;
        r.ONVIFServiceURI = c.stored;
        // The active index points at the wireless slot, which holds the address to put in.
        r.Addresses[DeviceCommonInfo::WirelessIP] = c.active;
        r.ActiveIPIndex = DeviceCommonInfo::WirelessIP;
        EXPECT_EQ(r.ServiceURIForActiveIP(), c.expected) << c.stored;
    }
}

TEST(ServiceURIForActiveIP, NoActiveAddressGivesEmptyHost)
{
    // ActiveIPIndex is left at its default, so the address stored in the IP slot is not used and
    // the host comes out empty.
    DeviceCommonInfo r;
    r.ONVIFServiceURI = "http://192.168.0.20/onvif/device_service";
    r.Addresses[DeviceCommonInfo::IP] = "192.168.0.20";
    EXPECT_EQ(r.ServiceURIForActiveIP(), "http:///onvif/device_service");
}

TEST(NumericHostAddress, DottedIPv4AndIPv6LiteralsOnly)
{
    // Accepted: dotted IPv4 and IPv6 literals, with or without brackets, including IPv4-mapped
    // forms. Rejected: names, three octets, an octet above 255, trailing space, hex notation,
    // empty brackets and a zone suffix.
    for (const char* host : {"192.168.0.20", "127.0.0.1", "0.0.0.0", "fe80::1", "[fd8f:ff1b::e3]", "::ffff:10.0.0.1"})
        EXPECT_TRUE(IsNumericHostAddress(host)) << host;
    for (const char* host : {"", "camera.local", "localhost", "192.168.0", "192.168.0.256", "192.168.0.1 ",
                             "0x7f.0.0.1", "[camera]", "[]", "fe80::1%eth0"})
        EXPECT_FALSE(IsNumericHostAddress(host)) << host;
}

}  // namespace
}  // namespace orvane
