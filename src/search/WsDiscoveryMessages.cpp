/*
 * Builds WS-Discovery Probe messages and reads the identifying fields out of ProbeMatches replies,
 * parsing with pugixml. NewMessageId and BuildProbe produce what a search sends.
 * ReadProbeMatchesKey parses a received datagram and walks it with LocalName, Child and
 * TrimmedText; these compare element names without their prefixes and give empty text for absent
 * elements. NewMessageId alone keeps shared state: one random engine for the process, guarded by a
 * mutex.
 */
#include "search/WsDiscoveryMessages.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace orvane {
namespace {

// Drops everything up to the first colon, so "s:Envelope" gives "Envelope"; a name with no prefix
// comes back whole.
std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with that local name, or a null node. pugixml takes a null node
// as parent and yields null children from it, so lookups can be chained without checks.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view localName)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && LocalName(child) == localName)
            return child;
    return {};
}

// Takes the node's first text child and strips spaces, tabs and line breaks from both ends, so "
// urn:x\n" gives "urn:x". All-whitespace or absent text gives an empty string.
std::string TrimmedText(const pugi::xml_node& node)
{
    std::string text = node.child_value();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string NewMessageId()
{
    static std::mutex lock;
    // The engine is seeded once from random_device and shared by every caller; the lock keeps two
    // threads from drawing from its state at once.
    static std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    {
        std::lock_guard guard(lock);
        high = engine();
        low = engine();
    }
    // Clears bits 12 to 15 of the high word and sets them to 4. Those bits are the first hex digit
    // of the third group, which therefore always prints as 4.
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    // Forces the top two bits of the low word to 10, so the fourth group begins with 8, 9, a or b.
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;    // variant 1
    char text[64];
    // Splits the 128 bits into the 8-4-4-4-12 hex groups: the top 32, middle 16 and low 16 bits of
    // high, then the top 16 and low 48 bits of low. The result is 45 characters, which fits the
    // 64-byte buffer.
    std::snprintf(text, sizeof text, "urn:uuid:%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

std::string BuildProbe(std::string_view messageId, std::string_view type)
{
    // The envelope declares the dn and tds prefixes, so a type such as
    // "dn:NetworkVideoTransmitter" resolves inside d:Types. Both the Action and To headers carry
    // mustUnderstand.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
        " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
        " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\""
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
        "<s:Header>"
        "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
        "<a:MessageID>";
    text += messageId;
    text +=
        "</a:MessageID>"
        "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address></a:ReplyTo>"
        "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
        "</s:Header>"
        "<s:Body><d:Probe><d:Types>";
    text += type;
    text += "</d:Types></d:Probe></s:Body></s:Envelope>";
    return text;
}

// Returns nothing when the datagram does not parse as UTF-8 XML, when its root is not an Envelope
// under any prefix, or when its Body lacks ProbeMatches. A missing header field or a missing
// ProbeMatch only leaves the matching key fields empty.
std::optional<ProbeMatchesKey> ReadProbeMatchesKey(std::string_view datagram)
{
    pugi::xml_document document;
    if (!document.load_buffer(datagram.data(), datagram.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node envelope = document.document_element();
    if (LocalName(envelope) != "Envelope")
        return std::nullopt;
    const pugi::xml_node matches = Child(Child(envelope, "Body"), "ProbeMatches");
    if (!matches)
        return std::nullopt;
    const pugi::xml_node header = Child(envelope, "Header");
    const pugi::xml_node match = Child(matches, "ProbeMatch");
    ProbeMatchesKey key;
    key.messageId = TrimmedText(Child(header, "MessageID"));
    key.relatesTo = TrimmedText(Child(header, "RelatesTo"));
    // Only the first ProbeMatch is read, even when a reply lists several.
    key.endpoint = TrimmedText(Child(Child(match, "EndpointReference"), "Address"));
    key.xaddrs = TrimmedText(Child(match, "XAddrs"));
    return key;
}

}  // namespace orvane
