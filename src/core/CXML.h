#pragma once

// Read-only XML access for the model list file and discovery replies.
//
// Threads: a CXML and the XmlNode values taken from it belong to one thread at a
// time; create one per parse. Nodes are views into their CXML's document and are
// valid until that CXML loads another document or is destroyed.
//
// Text is UTF-8. Names compare exactly (case-sensitive). GetChild and friends
// compare base names (the name without its namespace prefix); SelectSingleNode
// takes an XPath written with the document's own prefixes, matched literally.
// Malformed input never throws: loads return false and lookups answer empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace orvane {

// A node of a loaded document, or the empty node. Every accessor of the empty
// node answers empty text, no children and no attributes, so chained lookups are safe.
class XmlNode {
public:
    XmlNode() = default;

    bool IsNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }

    // The name as written, prefix included ("s:Envelope").
    std::string Name() const;
    // The name without its prefix ("Envelope").
    std::string BaseName() const;
    // The whole text content: every text and CDATA piece below the node, in document
    // order, without the white space at both ends.
    std::string Text() const;

    // Element children in document order (text and comments are left out).
    std::vector<XmlNode> Children() const;
    // The value of an attribute, or nothing when the node has no such attribute.
    std::optional<std::string> Attribute(std::string_view name) const;
    // Every attribute as name and value, in document order (xmlns declarations included).
    std::vector<std::pair<std::string, std::string>> Attributes() const;

private:
    friend class CXML;
    explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_ = nullptr;
};

class CXML {
public:
    CXML();
    ~CXML();
    CXML(const CXML&) = delete;
    CXML& operator=(const CXML&) = delete;

    // Reads and parses a file (encoding detected from its mark or declaration).
    // On failure the previous document and root stay as they were.
    bool LoadFile(const std::string& path);
    // Parses UTF-8 text. On failure the previous document and root stay.
    bool LoadXML(std::string_view text);

    // The document element of the last successful load, or the empty node.
    XmlNode GetRoot() const;
    // The first node an XPath query selects; empty for no match or a bad query.
    XmlNode SelectSingleNode(std::string_view query) const;

    // Attribute text; empty when the node is empty or lacks it (use
    // XmlNode::Attribute to tell a missing attribute from an empty one).
    std::string GetAttribute(XmlNode node, std::string_view name) const;
    // The first direct child element whose base name is `name` and that passes
    // `filter`: empty, or "attribute=value", split at the first "=", which passes a
    // child only when it has that attribute with exactly that value.
    XmlNode GetChild(XmlNode node, std::string_view name, std::string_view filter = {}) const;
    // The text of GetChild(node, name, filter), or empty text.
    std::string GetChildText(XmlNode node, std::string_view name, std::string_view filter = {}) const;

private:
    bool Adopt(std::unique_ptr<pugi::xml_document> document);

    std::unique_ptr<pugi::xml_document> document_;
    XmlNode root_;
};

// Reads an integer the way the model list's numeric attributes are read: blanks
// at the start are skipped, then an optional sign and the decimal digits up to the
// first other character; no digits give 0. Values beyond 32 bits are clamped.
std::int32_t ParseDecimalInt(std::string_view text);

}  // namespace orvane
