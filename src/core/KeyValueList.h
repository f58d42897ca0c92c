#pragma once

// Key=value lists such as a device's "/config.txt".
//
// Threads: a plain value with no lock; each thread uses its own copy.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace orvane {

class KeyValueList {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    // Items longer than this many bytes are cut (see Parse).
    static constexpr std::size_t kMaxItemLength = 4095;

    KeyValueList() = default;

    // Replaces the contents by the pairs of `text`, items separated by
    // `itemSeparator`, key and value by the first "=". Empty items are skipped; the
    // first occurrence of a key wins; an item without "=" ends the parse (later items
    // are not read). A carriage return before a line feed stays in the value. An
    // item longer than kMaxItemLength is cut there, the byte at the cut is skipped
    // like a separator and the rest is read as the next item.
    void Parse(std::string_view text, char itemSeparator);

    // The value, or empty text when the key is absent. Keys are case-sensitive.
    std::string Get(std::string_view key) const;
    bool Contains(std::string_view key) const { return values_.find(key) != values_.end(); }
    const Map& Values() const { return values_; }
    std::size_t Size() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }

    char PairSeparator() const { return pairSeparator_; }
    char ItemSeparator() const { return itemSeparator_; }

private:
    Map values_;
    char pairSeparator_ = '=';
    char itemSeparator_ = '&';
};

}  // namespace orvane
