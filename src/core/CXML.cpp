/*
 * Wraps pugixml. CXML loads a file or a text, keeps the parsed document with its root element, and
 * hands out XmlNode values that point into that document. Those nodes are valid only while the
 * CXML that made them still holds that document, so a later successful load leaves the older nodes
 * pointing at freed memory. Lookups by child name compare local names without a namespace prefix,
 * while attribute names are compared in full.
 */
#include "core/CXML.h"

#include <pugixml.hpp>

#include <limits>

namespace orvane {

namespace {

pugi::xml_node Wrap(pugi::xml_node_struct* node)
{
    return pugi::xml_node(node);
}

// Keeps the part after the last colon, so "tds:Device" gives "Device" and a name with no colon is
// returned whole.
std::string_view BaseNameOf(std::string_view name)
{
    std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsBlank(char c)
{
    // Only ASCII whitespace counts as blank; bytes of other encodings are never trimmed.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string Trim(std::string text)
{
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// XmlNode

std::string XmlNode::Name() const
{
    return Wrap(node_).name();
}

std::string XmlNode::BaseName() const
{
    return std::string(BaseNameOf(Wrap(node_).name()));
}

std::string XmlNode::Text() const
{
    pugi::xml_node node = Wrap(node_);
    if (!node)
        return {};
    // A text or CDATA node is returned directly after trimming.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        return Trim(node.value());

    // Walk the subtree without recursion: device replies can nest deeply.
    std::string text;
    // Concatenates all text and CDATA under the node in document order and trims only the two
    // ends. For example, <a> x <b>y</b> </a> gives " x y " before trimming and "x y" after it.
    pugi::xml_node current = node.first_child();
    while (current && current != node) {
        if (current.type() == pugi::node_pcdata || current.type() == pugi::node_cdata)
            text += current.value();
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climbs until an ancestor has a next sibling, stopping at the starting node so the walk
        // never leaves its subtree.
        while (current != node && !current.next_sibling())
            current = current.parent();
        if (current != node)
            current = current.next_sibling();
    }
    return Trim(std::move(text));
}

std::vector<XmlNode> XmlNode::Children() const
{
    std::vector<XmlNode> children;
    for (pugi::xml_node child = Wrap(node_).first_child(); child; child = child.next_sibling()) {
        // Text, comment and other non-element children are skipped.
        if (child.type() == pugi::node_element)
            children.push_back(XmlNode(child.internal_object()));
    }
    return children;
}

std::optional<std::string> XmlNode::Attribute(std::string_view name) const
{
    for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute()) {
        // This is an exact match on the full attribute name, prefix included, and the first match
        // wins.
        if (name == a.name())
            return std::string(a.value());
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> XmlNode::Attributes() const
{
    std::vector<std::pair<std::string, std::string>> attributes;
    for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute())
        attributes.emplace_back(a.name(), a.value());
    return attributes;
}

// CXML

CXML::CXML() = default;
CXML::~CXML() = default;

bool CXML::Adopt(std::unique_ptr<pugi::xml_document> document)
{
    // A document without a root element is refused, and the document already held stays in place.
    pugi::xml_node root = document->document_element();
    if (!root)
        return false;
    document_ = std::move(document);
    // root_ points into document_, so it stays valid for as long as document_ is held.
    root_ = XmlNode(root.internal_object());
    return true;
}

bool CXML::LoadFile(const std::string& path)
{
    try {
        auto document = std::make_unique<pugi::xml_document>();
        // encoding_auto lets pugixml detect the file's encoding, while LoadXML assumes its text is
        // UTF-8.
        if (!document->load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto))
            return false;
        return Adopt(std::move(document));
    } catch (...) {
        return false;  // out of memory on a huge file
    }
}

bool CXML::LoadXML(std::string_view text)
{
    try {
        auto document = std::make_unique<pugi::xml_document>();
        if (!document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
            return false;
        return Adopt(std::move(document));
    } catch (...) {
        return false;
    }
}

XmlNode CXML::GetRoot() const
{
    return root_;
}

XmlNode CXML::SelectSingleNode(std::string_view query) const
{
    if (!document_)
        return {};
    try {
        // The copy gives pugixml the NUL-terminated string it needs, which a string_view cannot
        // promise. The query is compiled again on every call.
        pugi::xpath_query compiled(std::string(query).c_str());
        pugi::xpath_node found = document_->select_node(compiled);
        // When nothing matches, or the expression selects an attribute, node() is null, so an
        // empty node is returned.
        return XmlNode(found.node().internal_object());
    } catch (...) {
        return {};  // a malformed query, or out of memory
    }
}

std::string CXML::GetAttribute(XmlNode node, std::string_view name) const
{
    // A missing attribute and an empty one both give an empty string.
    return node.Attribute(name).value_or(std::string{});
}

XmlNode CXML::GetChild(XmlNode node, std::string_view name, std::string_view filter) const
{
    std::string_view filterName, filterValue;
    bool filtered = !filter.empty();
    if (filtered) {
        // A filter "token=main" requires token="main". A filter with no '=' leaves the value
        // empty, so the named attribute must exist and be empty.
        std::size_t equals = filter.find('=');
        filterName = filter.substr(0, equals);
        if (equals != std::string_view::npos)
            filterValue = filter.substr(equals + 1);
    }

    for (pugi::xml_node child = Wrap(node.node_).first_child(); child; child = child.next_sibling()) {
        // Element names are compared by base name, so "Profile" matches both "trt:Profile" and
        // "Profile".
        if (child.type() != pugi::node_element || BaseNameOf(child.name()) != name)
            continue;
        if (filtered) {
            pugi::xml_attribute a = child.attribute(std::string(filterName).c_str());
            if (!a || filterValue != a.value())
                continue;
        }
        return XmlNode(child.internal_object());
    }
    return {};
}

std::string CXML::GetChildText(XmlNode node, std::string_view name, std::string_view filter) const
{
    // A missing child gives an empty string, the same as a child with no text.
    return GetChild(node, name, filter).Text();
}

// Skips leading blanks, takes an optional sign, and reads digits up to the first non-digit. An
// empty text or a lone sign gives 0, and "42abc" gives 42.
std::int32_t ParseDecimalInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping the value at 2^31 inside the loop keeps the int64 from overflowing on long digit
        // runs.
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    // Out-of-range values clamp to the int32 limits: "-99999999999" gives -2147483648, and
    // "99999999999" gives 2147483647.
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

}  // namespace orvane
