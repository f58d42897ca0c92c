/*
 * Checks the crash-time text helpers against references. CivilTimeFromSeconds is compared field by
 * field with the C library's gmtime_r over fixed and random instants. FormatDumpPath is checked
 * for its exact file name and for returning false when the buffer is too small. FixedText is
 * checked for number formatting and for cutting at capacity. Each test is independent and works
 * only on stack buffers.
 */
#include "crash/SignalSafeText.h"

#include <ctime>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvane::crash {
namespace {

TEST(CivilTime, AgreesWithTheCLibraryAcrossCenturiesAndLeapDays)
{
    // Fixed samples cover the epoch, the second before it, both sides of the first day boundary,
    // leap days in and out of century years, and a date before 1900.
    std::vector<std::int64_t> samples{
        0,          -1, 86399, 86400, 951782400 /* 2000-02-29 */, 1709337909, 4107542399 /* 2100-02-28 23:59:59 */,
        -2208988800 /* 1900-01-01 */};
    // A fixed seed gives the same random samples on every run, so a failing value printed by the
    // asserts can be reproduced.
    std::mt19937_64 random(7);
    // The range reaches roughly 127 years before 1970 and 253 years after it, so several century
    // boundaries are crossed.
    std::uniform_int_distribution<std::int64_t> any(-4'000'000'000LL, 8'000'000'000LL);
    for (int i = 0; i < 20000; ++i)
        samples.push_back(any(random));

    for (std::int64_t seconds : samples) {
        const std::time_t value = static_cast<std::time_t>(seconds);
        std::tm expected{};
        // gmtime_r is the reference. tm counts years from 1900 and months from zero, hence the
        // offsets in the comparisons below.
        ASSERT_NE(::gmtime_r(&value, &expected), nullptr);
        const CivilTime actual = CivilTimeFromSeconds(seconds);
        ASSERT_EQ(actual.year, expected.tm_year + 1900) << seconds;
        ASSERT_EQ(actual.month, expected.tm_mon + 1) << seconds;
        ASSERT_EQ(actual.day, expected.tm_mday) << seconds;
        ASSERT_EQ(actual.hour, expected.tm_hour) << seconds;
        ASSERT_EQ(actual.minute, expected.tm_min) << seconds;
        ASSERT_EQ(actual.second, expected.tm_sec) << seconds;
    }
}

TEST(DumpPath, NamesTheModuleAndTheLocalTime)
{
    char path[128];
    // Year, month, day, hour, minute and second are each zero padded to a fixed width in the file
    // name.
    ASSERT_TRUE(FormatDumpPath(path, sizeof(path), "/var/lib/Orvane/Dump", "tool", {2024, 3, 2, 13, 5, 9}));
    EXPECT_STREQ(path, "/var/lib/Orvane/Dump/tool-20240302-130509.dmp");

    char small[16];
    EXPECT_FALSE(FormatDumpPath(small, sizeof(small), "/var/lib/Orvane/Dump", "tool", {2024, 3, 2, 13, 5, 9}));
    // A 16-byte buffer makes the call return false, but it still holds 15 characters and a
    // terminator.
    EXPECT_EQ(std::string(small).size(), sizeof(small) - 1);  // cut, still terminated
}

TEST(FixedText, FormatsNumbersAndCutsAtCapacity)
{
    char buffer[64];
    FixedText text(buffer, sizeof(buffer));
    // INT64_MIN is printed in full although it has no positive counterpart. A width of 3 pads 7 to
    // 007.
    text.AppendDecimal(-42).AppendChar(' ').AppendDecimal(INT64_MIN).AppendChar(' ').AppendDecimal(7, 3);
    // Hex output always carries 0x, and the width counts only digits, so 12 gives four zeros
    // before the eight digits.
    text.AppendChar(' ').AppendHex(0).AppendChar(' ').AppendHex(0xdeadbeef, 12);
    EXPECT_STREQ(buffer, "-42 -9223372036854775808 007 0x0 0x0000deadbeef");
    EXPECT_FALSE(text.Overflowed());

    // Five bytes hold four characters plus the terminator. The rest is dropped, and Overflowed
    // reports the cut.
    char tiny[5];
    FixedText cut(tiny, sizeof(tiny));
    cut.Append("abcdefgh");
    EXPECT_STREQ(tiny, "abcd");
    EXPECT_TRUE(cut.Overflowed());
}

}  // namespace
}  // namespace orvane::crash
