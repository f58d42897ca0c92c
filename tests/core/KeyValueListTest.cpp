/*
 * Tests KeyValueList, which splits text into items on a chosen separator and each item into key
 * and value at its first '='. The tests pin down the fresh defaults, duplicate and malformed
 * items, replacement of the map on re-parse, and the fixed per-item length limit.
 */
#include "core/KeyValueList.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(KeyValueList, FreshListSeparators)
{
    KeyValueList list;
    EXPECT_EQ(list.PairSeparator(), '=');
    EXPECT_EQ(list.ItemSeparator(), '&');
    EXPECT_TRUE(list.Empty());
}

TEST(KeyValueList, ParseTable)
{
    using Map = KeyValueList::Map;
    // Each case names the behaviour it checks and gives the raw text and the map expected after
    // parsing with '\n'.
    struct {
        const char* name;
        std::string text;
        Map expected;
    } cases[] = {
        {"empty lines skipped, value keeps '='", "a=1\nb=2=3\n\nc=4", {{"a", "1"}, {"b", "2=3"}, {"c", "4"}}},
        {"item without '=' stops the parse", "a=1\njunk\nb=2", {{"a", "1"}}},
        {"first key wins", "a=1\na=2", {{"a", "1"}}},
        {"carriage return stays in the value", "a=1\r\nb=2\r\n", {{"a", "1\r"}, {"b", "2\r"}}},
        {"empty key and value", "=x\ny=", {{"", "x"}, {"y", ""}}},
        {"leading separators", "\n\n\na=1", {{"a", "1"}}},
        {"nothing", "", {}},
        {"only separators", "\n\n", {}},
        {"keys are case-sensitive", "K=1\nk=2", {{"K", "1"}, {"k", "2"}}},
        {"embedded NUL is data", std::string("a=x\0y\nb=2", 9), {{"a", std::string("x\0y", 3)}, {"b", "2"}}},
    };
    for (const auto& c : cases) {
        KeyValueList list;
        // Parse records the separator it was given, which the check after the map comparison
        // confirms on every case.
        list.Parse(c.text, '\n');
        EXPECT_EQ(list.Values(), c.expected) << c.name;
        EXPECT_EQ(list.ItemSeparator(), '\n');
    }
}

TEST(KeyValueList, ParseReplacesAndUsesGivenSeparator)
{
    KeyValueList list;
    list.Parse("a=1&b=2", '&');
    EXPECT_EQ(list.Get("b"), "2");
    // A second Parse discards the earlier items instead of merging with them. Get on a key that is
    // not present returns an empty string, not an error.
    list.Parse("c=3", '\n');
    EXPECT_FALSE(list.Contains("a"));
    EXPECT_EQ(list.Get("c"), "3");
    EXPECT_EQ(list.Get("missing"), "");
}

TEST(KeyValueList, LongItemsAreCutAtTheLimit)
{
    // With limit max, "k=" plus max-2 'v' bytes fills exactly max bytes. The value keeps all max-2
    // bytes, and the newline that follows still ends the item normally.
    const std::size_t max = KeyValueList::kMaxItemLength;
    // "k=" + value filling the limit exactly, then a normal item.
    std::string exact = "k=" + std::string(max - 2, 'v') + "\nnext=1";
    KeyValueList list;
    list.Parse(exact, '\n');
    EXPECT_EQ(list.Get("k").size(), max - 2);
    EXPECT_EQ(list.Get("next"), "1");

    // Longer: cut at the limit, the byte at the cut dropped, the rest read as an item.
    std::string over = "k=" + std::string(max - 2, 'v') + "Xtail=2\nlast=3";
    // Here byte max is 'X', so the item is cut after max bytes. The 'X' at the cut is dropped, and
    // "tail=2" is then parsed as a separate item before "last=3".
    list.Parse(over, '\n');
    EXPECT_EQ(list.Get("k").size(), max - 2);
    EXPECT_EQ(list.Get("tail"), "2");
    EXPECT_EQ(list.Get("last"), "3");

    // A long item without "=" in its first part stops the parse.
    list.Parse(std::string(max + 10, 'x') + "=1\nb=2", '\n');
    // The first max bytes are all 'x' with no '=', so the parse stops at once and even the later
    // "b=2" is never read.
    EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace orvane
