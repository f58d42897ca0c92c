/*
 * Checks AddressToNumber, which turns dotted IPv4 text into a host-order 32-bit number or
 * kInvalidAddressNumber. The first test uses a table of expected values covering one- to four-part
 * forms, hex and octal parts, trailing white space and texts that must be refused. The second test
 * takes the expected value from the platform's inet_addr, converted from network order with ntohl.
 */
#include "filters/Ipv4Address.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SocketHeaders.h"

namespace orvane {
namespace {

// One table row: the text to parse and the host-order number it must yield.
struct AddressCase {
    const char* text;
    std::uint32_t expected;
};

TEST(AddressToNumber, ReadsTheClassicForms)
{
    const AddressCase cases[] = {
        {"192.168.0.37", 0xC0A80025u},
        {"0.0.0.0", 0u},
        {"255.255.255.254", 0xFFFFFFFEu},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"10.1", 0x0A000001u},        // last part fills three bytes
        {"10.1.2", 0x0A010002u},      // last part fills two bytes
        {"3232235521", 0xC0A80001u},  // one part: the whole number
        {"0x7f.1", 0x7F000001u},      // hex part
        {"010.0.0.1", 0x08000001u},   // octal part
        {"1.2.3.4 ", 0x01020304u},    // trailing white space is allowed
        {"", kInvalidAddressNumber},
        {" 1.2.3.4", kInvalidAddressNumber},
        {"1.2.3.4.", kInvalidAddressNumber},
        {"1.2.3.4.5", kInvalidAddressNumber},
        {"256.1.1.1", kInvalidAddressNumber},
        {"1.2.3.256", kInvalidAddressNumber},
        {"1.2.65536", kInvalidAddressNumber},
        {"09.1.1.1", kInvalidAddressNumber},  // 9 is no octal digit
        {"1.2.3.x", kInvalidAddressNumber},
        {"1..2.3", kInvalidAddressNumber},
        {"4294967296", kInvalidAddressNumber},
        {"fe80::1", kInvalidAddressNumber},
    };
    for (const auto& c : cases) {
        // The streamed text names the failing row, quoted so that leading or trailing spaces show.
        EXPECT_EQ(AddressToNumber(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(AddressToNumber, AgreesWithThePlatformParser)
{
    const char* texts[] = {"192.168.0.1", "10.0.0.0",  "200.0.0.0", "127.1",      "0x0A.0.0.1",
                           "017.1.1.1",   "1.2.3.4\t", "1.2.3",     "999.1.1.1",  "abc",
                           "1.2.3.4x",    "0x",        "00",        "0xffffffff", "1.0xffffff"};
    for (const char* text : texts) {
        // inet_addr returns network byte order, and ntohl brings it to the host order that
        // AddressToNumber uses; "127.1" becomes 0x7F000001. Texts that inet_addr rejects give
        // INADDR_NONE, which is all ones, so AddressToNumber must return that same value for them.
        const auto platform = static_cast<std::uint32_t>(::inet_addr(text));
        EXPECT_EQ(AddressToNumber(text), ntohl(platform)) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace orvane
