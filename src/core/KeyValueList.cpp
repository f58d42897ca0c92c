#include "core/KeyValueList.h"

#include <algorithm>

namespace orvane {

void KeyValueList::Parse(std::string_view text, char itemSeparator)
{
    values_.clear();
    pairSeparator_ = '=';
    itemSeparator_ = itemSeparator;

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(itemSeparator, pos);
        if (end == std::string_view::npos)
            end = text.size();
        end = std::min(end, pos + kMaxItemLength);
        std::string_view item = text.substr(pos, end - pos);
        pos = end;

        if (!item.empty()) {
            std::size_t equals = item.find(pairSeparator_);
            if (equals == std::string_view::npos)
                return;  // the list ends at the first item that is not a pair
            values_.emplace(std::string(item.substr(0, equals)), std::string(item.substr(equals + 1)));
        }
        if (pos >= text.size())
            return;
        ++pos;  // the separator, or the byte at a cut
    }
}

std::string KeyValueList::Get(std::string_view key) const
{
    auto it = values_.find(key);
    return it == values_.end() ? std::string{} : it->second;
}

}  // namespace orvane
