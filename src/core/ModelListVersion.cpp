/*
 * Reads the version and date stamp from a model list's root element, and decides by dotted version
 * number whether a shipped list should replace the installed one. VersionParts splits a version
 * into numbers, CompareModelListVersions compares two versions part by part, and
 * ShippedModelListReplaces applies that order to the two stamps.
 */
#include "core/ModelListVersion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/CXML.h"

namespace orvane {

namespace {

std::optional<ModelListStamp> StampOf(const CXML& xml)
{
    const XmlNode root = xml.GetRoot();
    // A document that loads but has no root gives no stamp. A root without the attributes gives
    // empty strings, which VersionParts rejects.
    if (root.IsNull())
        return std::nullopt;
    return ModelListStamp{root.Attribute("version").value_or(std::string{}),
                          root.Attribute("date").value_or(std::string{})};
}

// The dotted parts, or nothing when one is not a (not too long) decimal number.
std::optional<std::vector<std::uint32_t>> VersionParts(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::vector<std::uint32_t> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // At most nine digits keep the value below 10^9, so the uint32 accumulation cannot
        // overflow. Empty parts fail, as in "1..2", a leading dot or a trailing dot: for "1." the
        // second part is substr(2, 0).
        if (part.empty() || part.size() > 9)
            return std::nullopt;
        std::uint32_t value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        parts.push_back(value);
        if (end == text.size())
            return parts;
        start = end + 1;
    }
}

}  // namespace

std::optional<ModelListStamp> ReadModelListStamp(const std::filesystem::path& path)
{
    CXML xml;
    if (!xml.LoadFile(path.string()))
        return std::nullopt;
    return StampOf(xml);
}

std::optional<ModelListStamp> ReadModelListStampFromText(std::string_view text)
{
    CXML xml;
    if (!xml.LoadXML(text))
        return std::nullopt;
    return StampOf(xml);
}

std::optional<int> CompareModelListVersions(std::string_view a, std::string_view b)
{
    const auto left = VersionParts(a);
    const auto right = VersionParts(b);
    if (!left || !right)
        return std::nullopt;
    // Missing trailing parts count as 0, so "2.1" equals "2.1.0". Parts compare as numbers, so
    // "2.10" comes after "2.9".
    for (std::size_t i = 0; i < std::max(left->size(), right->size()); ++i) {
        const std::uint32_t x = i < left->size() ? (*left)[i] : 0;
        const std::uint32_t y = i < right->size() ? (*right)[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool ShippedModelListReplaces(const std::optional<ModelListStamp>& installed, const ModelListStamp& shipped)
{
    if (!installed)
        return true;
    // Dates are not compared. The shipped list replaces the installed one only when both versions
    // parse and the installed version is strictly older. An equal, newer or unparsable installed
    // version is kept, while a missing installed stamp always means replace.
    const std::optional<int> order = CompareModelListVersions(installed->version, shipped.version);
    return order && *order < 0;
}

}  // namespace orvane
