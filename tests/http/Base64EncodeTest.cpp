/*
 * Checks that Base64Encode produces the standard encodings, including padding and non-ASCII bytes,
 * and that it refuses an output buffer too small for the full padded text.
 */
#include "http/Base64Encode.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

TEST(Base64EncodeTest, Rfc4648Vectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {":", "Og=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [input, expected] : cases) {
        char out[64];
        // The 99 sentinel shows that written is really set on each call.
        std::size_t written = 99;
        ASSERT_TRUE(Base64Encode(input.data(), input.size(), out, sizeof out, written)) << input;
        EXPECT_EQ(std::string(out, written), expected);
    }
}

TEST(Base64EncodeTest, FailsWhenOutputDoesNotFit)
{
    char out[8];
    std::size_t written = 99;
    // Six bytes encode to 8 characters, which fit exactly in 8 because no terminator is written.
    EXPECT_TRUE(Base64Encode("foobar", 6, out, 8, written));
    EXPECT_EQ(written, 8u);
    EXPECT_FALSE(Base64Encode("foobar", 6, out, 7, written));
    // A failed call resets written to 0.
    EXPECT_EQ(written, 0u);
    EXPECT_FALSE(Base64Encode("fooba", 5, out, 7, written));  // padding needs the room too
}

}  // namespace
}  // namespace orvane
