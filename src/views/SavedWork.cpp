/*
 * Turns the saved workspace state into a small XML document and back, and reads a file's whole
 * text under a size cap. WriteSavedWork writes one element each for the search, the IP filter and
 * the sort, one Column element per saved column, and a Groups element from GroupElements.
 * ReadSavedWork accepts only a Workspace root and reads the same elements, keeping the defaults
 * for any that are missing. Booleans are written as 1 and 0.
 */
#include "views/SavedWork.h"

#include <fstream>
#include <iterator>

#include "core/CXML.h"
#include "core/XmlText.h"

namespace orvane {

namespace {

std::string Attribute(std::string_view name, std::string_view value)
{
    // Every value is escaped, so quotes or ampersands in an IP filter text cannot break the
    // element.
    return " " + std::string(name) + "=\"" + XmlEscape(value) + "\"";
}

std::string Attribute(std::string_view name, long long value)
{
    // Numbers are written in plain decimal, which the reader's number helper parses back.
    return Attribute(name, std::to_string(value));
}

}  // namespace

std::string WriteSavedWork(const SavedWork& work)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Workspace>\n";
    out += "  <Search" + Attribute("Kind", work.searchKind) + Attribute("StartKind", work.startKind) + "/>\n";
    out += "  <IPFilter" + Attribute("Enabled", work.ipFilterEnabled ? 1 : 0) + Attribute("From", work.ipFrom) +
           Attribute("To", work.ipTo) + "/>\n";
    out +=
        "  <Sort" + Attribute("Column", work.sortColumn) + Attribute("Ascending", work.sortAscending ? 1 : 0) + "/>\n";
    for (const SavedColumn& column : work.columns) {
        out += "  <Column" + Attribute("Index", column.index) + Attribute("Width", column.width) +
               Attribute("Visible", column.visible ? 1 : 0) + "/>\n";
    }
    out += "  <Groups>\n" + GroupElements(work.groups, 2) + "  </Groups>\n";
    out += "</Workspace>\n";
    return out;
}

std::optional<SavedWork> ReadSavedWork(std::string_view text)
{
    CXML xml;
    if (!xml.LoadXML(text))
        return std::nullopt;
    const XmlNode root = xml.GetRoot();
    if (root.BaseName() != "Workspace")
        return std::nullopt;
    SavedWork work;
    const auto number = [&](XmlNode node, std::string_view name, int fallback) {
        const std::optional<std::string> value = node.Attribute(name);
        // A missing or empty attribute gives the fallback; any other text goes to ParseDecimalInt.
        return value && !value->empty() ? ParseDecimalInt(*value) : fallback;
    };
    if (const XmlNode search = xml.GetChild(root, "Search")) {
        work.searchKind = number(search, "Kind", -1);
        work.startKind = number(search, "StartKind", -1);
    }
    if (const XmlNode filter = xml.GetChild(root, "IPFilter")) {
        work.ipFilterEnabled = number(filter, "Enabled", 0) != 0;
        work.ipFrom = xml.GetAttribute(filter, "From");
        work.ipTo = xml.GetAttribute(filter, "To");
    }
    if (const XmlNode sort = xml.GetChild(root, "Sort")) {
        const int column = number(sort, "Column", column::kIP);
        // A column outside -1 to kCount-1 falls back to the IP column; -1 is kept and means
        // unsorted.
        work.sortColumn = column >= -1 && column < column::kCount ? column : column::kIP;
        work.sortAscending = number(sort, "Ascending", 1) != 0;
    }
    // Column elements are read in document order, and any other child is skipped here.
    for (const XmlNode& node : root.Children()) {
        if (node.BaseName() != "Column")
            continue;
        SavedColumn column{number(node, "Index", -1), number(node, "Width", 0), number(node, "Visible", 1) != 0};
        // An entry with a missing or out-of-range index, or a width below 0 or above 5000, is
        // dropped rather than clamped: Width="6000" removes that column's entry.
        if (column.index < 0 || column.index >= column::kCount || column.width < 0 || column.width > 5000)
            continue;
        work.columns.push_back(column);
    }
    work.groups = ReadGroups(xml, xml.GetChild(root, "Groups"));
    return work;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A size that cannot be read, or that exceeds the limit (16 MiB by default), gives nothing
    // before the file is opened.
    if (error || size > limit)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof and fail, so only bad marks a failed read.
    if (file.bad())
        return std::nullopt;
    return text;
}

}  // namespace orvane
