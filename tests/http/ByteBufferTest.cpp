/*
 * Tests ByteBuffer's storage rules against exact numbers: where capacity lands after growth, where
 * compaction starts, how a large buffer shrinks, and how writing straight into storage is taken
 * in. Every check ends with ExpectInvariant: unread bytes lie between the read and write offsets,
 * and a NUL always follows them. A random run compares the buffer with a plain string after every
 * step.
 */
#include "http/ByteBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

namespace orvane {
namespace {

void ExpectInvariant(const ByteBuffer& b)
{
    // Unread bytes span exactly from the read offset to the write offset.
    EXPECT_EQ(b.ReadOffset() + b.Length(), b.WriteOffset());
    // The last byte of capacity is kept free for the terminating NUL.
    EXPECT_LE(b.WriteOffset(), b.Capacity() - 1);
    EXPECT_EQ(b.Data()[b.Length()], '\0');
}

TEST(ByteBufferTest, SmallAppendKeepsStorageAndTerminates)
{
    ByteBuffer b(516);
    ASSERT_TRUE(b.Append("0123456789", 10));
    EXPECT_EQ(b.Capacity(), 516u);
    EXPECT_EQ(b.View(), "0123456789");
    // The threshold is half the capacity: 516 / 2 = 258.
    EXPECT_EQ(b.CompactionThreshold(), 258u);
    ExpectInvariant(b);
}

TEST(ByteBufferTest, GrowthArithmetic)
{
    struct Case {
        std::uint32_t first, second;  // two appends
        std::uint32_t capacity, threshold;
    };
    const Case cases[] = {
        // a = 516 + 0 + 600 + 1 + 1024 = 2141; capacity 2141 + 29; threshold 2141 / 2
        {0, 600, 2170, 1070},
        // grows from a non-zero write offset: a = 516 + 510 + 10 + 1 + 1024 = 2061
        {510, 10, 2074, 1030},
        // exactly fits with its NUL: no growth
        {500, 15, 516, 258},
    };
    for (const Case& c : cases) {
        ByteBuffer b(516);
        // The two appends use different letters, so View also checks their order.
        const std::string first(c.first, 'x'), second(c.second, 'y');
        ASSERT_TRUE(b.Append(first.data(), c.first));
        ASSERT_TRUE(b.Append(second.data(), c.second));
        EXPECT_EQ(b.Capacity(), c.capacity) << c.first << "+" << c.second;
        EXPECT_EQ(b.CompactionThreshold(), c.threshold) << c.first << "+" << c.second;
        EXPECT_EQ(b.View(), first + second);
        ExpectInvariant(b);
    }
}

TEST(ByteBufferTest, AssignReplacesContentAndGrowsLikeAppend)
{
    ByteBuffer b(516);
    b.Append("old", 3);
    b.Consume(1);
    const std::string text(600, 'z');
    ASSERT_TRUE(b.Assign(text.data(), 600));
    EXPECT_EQ(b.ReadOffset(), 0u);
    EXPECT_EQ(b.View(), text);
    EXPECT_EQ(b.Capacity(), 2170u);
    ExpectInvariant(b);
    ASSERT_TRUE(b.Assign("ab", 2));
    EXPECT_EQ(b.View(), "ab");
    EXPECT_EQ(b.Capacity(), 2170u);
}

TEST(ByteBufferTest, ConsumingEverythingResetsOffsets)
{
    // Three bytes are consumed first, leaving 7. Then 7 (passed as 10 and mapped to 7), 8, 997, or
    // kAll all empty the buffer.
    for (std::uint32_t n : {ByteBuffer::kAll, 10u, 11u, 1000u}) {
        ByteBuffer b(516);
        b.Append("0123456789", 10);
        b.Consume(3);
        b.Consume(n == 10u ? 7u : n);  // exactly the rest, or more
        EXPECT_EQ(b.Length(), 0u);
        EXPECT_EQ(b.ReadOffset(), 0u);
        EXPECT_EQ(b.WriteOffset(), 0u);
        ExpectInvariant(b);
    }
}

TEST(ByteBufferTest, CompactsOnlyPastThreshold)
{
    ByteBuffer b(516);  // threshold 258
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    b.Append(text.data(), 300);
    b.Consume(258);
    // Compaction needs the read offset to exceed the threshold, not merely reach it.
    EXPECT_EQ(b.ReadOffset(), 258u);  // not above the threshold yet
    b.Consume(1);
    EXPECT_EQ(b.ReadOffset(), 0u);
    // Consuming 259 of 300 leaves 41 bytes, which are moved to the front.
    EXPECT_EQ(b.WriteOffset(), 41u);
    EXPECT_EQ(b.View(), text.substr(259));
    ExpectInvariant(b);
}

TEST(ByteBufferTest, LargeBufferShrinksToUnreadRoundedByLowBits)
{
    struct Case {
        std::uint32_t left, capacity;
    };
    // 400000 appended to 516: a = 401541, capacity 401546.
    for (const Case c : {Case{100, 104}, Case{96, 401546}, Case{31, 62}}) {
        ByteBuffer b(516);
        std::string text(400000, 'q');
        // Only the final `left` bytes are 'r', so View proves that exactly the unread tail
        // survives the shrink.
        text.replace(400000 - c.left, c.left, std::string(c.left, 'r'));
        ASSERT_TRUE(b.Append(text.data(), 400000));
        ASSERT_EQ(b.Capacity(), 401546u);
        b.Consume(400000 - c.left);
        EXPECT_EQ(b.Capacity(), c.capacity) << c.left;
        EXPECT_EQ(b.View(), std::string(c.left, 'r'));
        ExpectInvariant(b);
    }
}

TEST(ByteBufferTest, SetLengthTakesBytesWrittenIntoStorage)
{
    ByteBuffer b(516);
    // Storage gives write access past the current content, and SetLength then takes those bytes as
    // content.
    std::memcpy(b.Storage(), "hello", 5);
    ASSERT_TRUE(b.SetLength(5));
    EXPECT_EQ(b.View(), "hello");
    ExpectInvariant(b);

    ASSERT_TRUE(b.SetLength(3000));  // 3000 + 24 + 1024
    EXPECT_EQ(b.Capacity(), 4048u);
    EXPECT_EQ(std::string(b.Data(), 5), "hello");  // growth keeps the storage
    ExpectInvariant(b);

    ByteBuffer full(516);
    ASSERT_TRUE(full.SetLength(516));  // room for the NUL is made as well
    EXPECT_EQ(full.Capacity(), 516u + 4 + 1024);
    ExpectInvariant(full);
}

// Random appends and consumes against a plain string model.
TEST(ByteBufferTest, MatchesModelUnderRandomUse)
{
    // A fixed seed makes any failing step reproducible.
    std::mt19937 random(12345);
    ByteBuffer b(516);
    std::string model;
    for (int step = 0; step < 20000; ++step) {
        const int action = static_cast<int>(random() % 10);
        if (action < 6) {
            // Every 500th step may append up to 200000 bytes, which forces large growth and later
            // shrinking.
            const std::uint32_t n = random() % (step % 500 == 0 ? 200000 : 700);
            std::string bytes(n, '\0');
            // Random bytes include zeros, so the comparison also covers embedded NULs.
            for (char& c : bytes)
                c = static_cast<char>(random());
            ASSERT_TRUE(b.Append(bytes.data(), n));
            model += bytes;
        } else if (action < 9) {
            // Up to 10 bytes beyond the content can be asked for, which exercises consuming more
            // than is there.
            const std::uint32_t n = model.empty() ? 0 : random() % (model.size() + 10);
            b.Consume(n);
            model.erase(0, std::min<std::size_t>(n, model.size()));
        } else {
            b.Consume(ByteBuffer::kAll);
            model.clear();
        }
        ASSERT_EQ(b.View(), model) << "step " << step;
        ASSERT_EQ(b.ReadOffset() + b.Length(), b.WriteOffset());
        ASSERT_LE(b.WriteOffset(), b.Capacity() - 1);
        ASSERT_EQ(b.Data()[b.Length()], '\0');
    }
}

}  // namespace
}  // namespace orvane
