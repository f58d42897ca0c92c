/*
 * Implements the target side of WS-Discovery with pugixml. ParseProbe turns a datagram into a
 * Probe, resolving element and QName prefixes against the in-scope xmlns declarations rather than
 * expecting fixed prefixes. ProbeMatches tests that Probe against a device's types and scopes.
 * BuildProbeMatches writes the reply with fixed prefixes declared on its envelope. Endpoint
 * addresses come from SHA-1 of a seed or hardware address, so they stay the same across runs,
 * while message IDs come from fresh random bytes.
 */
#include "devsim/WsDiscovery.h"

#include "devsim/Crypto.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace orvane::devsim {
namespace {

constexpr const char* kSoapNs = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kAddressingNs = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr const char* kDiscoveryNs = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr const char* kNetworkNs = "http://www.onvif.org/ver10/network/wsdl";
constexpr const char* kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
constexpr const char* kRfc3986 = "http://schemas.xmlsoap.org/ws/2005/04/discovery/rfc3986";
constexpr const char* kStrcmp0 = "http://schemas.xmlsoap.org/ws/2005/04/discovery/strcmp0";

std::string_view LocalName(std::string_view name)
{
    // LocalName splits at the last colon and Prefix at the first; for names with at most one colon
    // they split at the same place.
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view Prefix(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

// The namespace a prefix stands for at `node`, walking up the in-scope declarations.
std::string NamespaceOf(pugi::xml_node node, std::string_view prefix)
{
    // An empty prefix looks up the default-namespace declaration. An undeclared prefix yields an
    // empty string, which never equals any of the namespace constants.
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (; node; node = node.parent())
        if (pugi::xml_attribute declaration = node.attribute(attribute.c_str()))
            return declaration.value();
    return {};
}

bool Is(const pugi::xml_node& node, const char* ns, std::string_view local)
{
    // Matching by namespace URI means "s:Envelope" and "soap:Envelope" are both accepted when
    // their prefix is bound to the SOAP 1.2 URI.
    return LocalName(node.name()) == local && NamespaceOf(node, Prefix(node.name())) == ns;
}

pugi::xml_node ChildIn(const pugi::xml_node& parent, const char* ns, std::string_view local)
{
    // Only element children are considered, and the first match wins. A null parent has no
    // children, so it yields a null node; this lets ParseProbe chain lookups without checks.
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && Is(child, ns, local))
            return child;
    return {};
}

std::vector<std::string> SplitSpaces(std::string_view text)
{
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        // Runs of whitespace act as one separator, and leading or trailing whitespace is dropped:
        // " a  b " gives {"a", "b"}.
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

struct SplitUri {
    std::string schemeAndAuthority;  // compared ignoring case
    std::vector<std::string> segments;
};

SplitUri SplitScope(std::string_view uri)
{
    SplitUri out;
    const auto schemeEnd = uri.find("://");
    std::size_t pathStart = 0;
    if (schemeEnd != std::string_view::npos) {
        // With "://", the authority runs to the next '/'. Without it, everything up to and
        // including the first ':' counts as the scheme.
        pathStart = uri.find('/', schemeEnd + 3);
        if (pathStart == std::string_view::npos)
            pathStart = uri.size();
    } else {
        pathStart = uri.find(':');
        pathStart = pathStart == std::string_view::npos ? 0 : pathStart + 1;
    }
    // Only the scheme and authority are lowercased. Segments keep their case, and empty segments
    // are dropped, so "a//b" splits like "a/b".
    out.schemeAndAuthority = Lower(uri.substr(0, pathStart));
    std::string segment;
    for (std::size_t i = pathStart; i < uri.size(); ++i) {
        if (uri[i] == '/') {
            if (!segment.empty())
                out.segments.push_back(std::move(segment));
            segment.clear();
        } else {
            segment += uri[i];
        }
    }
    if (!segment.empty())
        out.segments.push_back(std::move(segment));
    return out;
}

bool ScopeMatchesRfc3986(std::string_view wanted, std::string_view offered)
{
    const SplitUri a = SplitScope(wanted);
    const SplitUri b = SplitScope(offered);
    if (a.schemeAndAuthority != b.schemeAndAuthority || a.segments.size() > b.segments.size())
        return false;
    return std::equal(a.segments.begin(), a.segments.end(), b.segments.begin());
}

std::string Serialize(const pugi::xml_document& document)
{
    std::ostringstream out;
    // Raw formatting adds no indentation or newlines, keeping the datagram small; the XML
    // declaration is still written.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::string FormatUuid(const std::string& bytes)
{
    // Only the first 16 bytes are used: 32 hex digits grouped 8-4-4-4-12.
    const std::string hex = HexEncode(bytes.substr(0, 16));
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string UuidV4(std::string bytes)
{
    // Forces the version nibble to 4 and the two top variant bits to 10, so any 16 bytes format as
    // a version-4 UUID.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    return FormatUuid(bytes);
}

}  // namespace

std::optional<Probe> ParseProbe(std::string_view datagram)
{
    // Empty input and anything longer than the largest IPv4 UDP payload are refused before
    // parsing.
    if (datagram.empty() || datagram.size() > 65507)
        return std::nullopt;
    pugi::xml_document document;
    if (!document.load_buffer(datagram.data(), datagram.size(), pugi::parse_default, pugi::encoding_utf8))
        return std::nullopt;
    const pugi::xml_node envelope = document.document_element();
    if (!Is(envelope, kSoapNs, "Envelope"))
        return std::nullopt;
    const pugi::xml_node body = ChildIn(envelope, kSoapNs, "Body");
    const pugi::xml_node probeNode = ChildIn(body, kDiscoveryNs, "Probe");
    if (!probeNode)
        return std::nullopt;
    Probe probe;
    // A missing Header or MessageID leaves messageId empty, through the null-node chaining.
    probe.messageId = ChildIn(ChildIn(envelope, kSoapNs, "Header"), kAddressingNs, "MessageID").child_value();
    if (const pugi::xml_node types = ChildIn(probeNode, kDiscoveryNs, "Types")) {
        for (const std::string& qname : SplitSpaces(types.child_value())) {
            // Prefixes inside the Types text are resolved from the Types element upward, so a
            // prefix declared on the envelope works.
            const std::string ns = NamespaceOf(types, Prefix(qname));
            probe.types.push_back({ns, std::string(LocalName(qname))});
        }
    }
    if (const pugi::xml_node scopes = ChildIn(probeNode, kDiscoveryNs, "Scopes")) {
        probe.scopes = SplitSpaces(scopes.child_value());
        // A missing MatchBy attribute gives an empty string, which selects the RFC 3986 rule.
        probe.matchBy = scopes.attribute("MatchBy").value();
    }
    return probe;
}

const std::vector<QualifiedName>& DeviceTypes()
{
    static const std::vector<QualifiedName> types{{kNetworkNs, "NetworkVideoTransmitter"}, {kDeviceNs, "Device"}};
    return types;
}

bool ProbeMatches(const Probe& probe, const std::vector<QualifiedName>& types, const std::vector<std::string>& scopes)
{
    // Every requested type must be among those offered; a probe with no types passes this step.
    for (const QualifiedName& wanted : probe.types)
        if (std::find(types.begin(), types.end(), wanted) == types.end())
            return false;
    const bool exact = probe.matchBy == kStrcmp0;
    // A MatchBy naming any rule other than rfc3986 or strcmp0 rejects the probe outright.
    if (!probe.matchBy.empty() && probe.matchBy != kRfc3986 && !exact)
        return false;
    // Each requested scope must match at least one offered scope, compared exactly under strcmp0
    // and by prefix otherwise.
    for (const std::string& wanted : probe.scopes) {
        const bool found = std::any_of(scopes.begin(), scopes.end(), [&](const std::string& offered) {
            return exact ? wanted == offered : ScopeMatchesRfc3986(wanted, offered);
        });
        if (!found)
            return false;
    }
    return true;
}

std::string BuildProbeMatches(const ProbeMatchInfo& info)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    // The prefixes used below are all declared here on the envelope.
    pugi::xml_node envelope = document.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV") = kSoapNs;
    envelope.append_attribute("xmlns:wsa") = kAddressingNs;
    envelope.append_attribute("xmlns:d") = kDiscoveryNs;
    envelope.append_attribute("xmlns:dn") = kNetworkNs;
    envelope.append_attribute("xmlns:tds") = kDeviceNs;
    pugi::xml_node header = envelope.append_child("SOAP-ENV:Header");
    header.append_child("wsa:MessageID").text() = NewMessageId().c_str();
    header.append_child("wsa:RelatesTo").text() = info.relatesTo.c_str();
    header.append_child("wsa:To").text() = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
    header.append_child("wsa:Action").text() = "http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches";
    pugi::xml_node sequence = header.append_child("d:AppSequence");
    sequence.append_attribute("InstanceId") = info.instanceId;
    sequence.append_attribute("MessageNumber") = info.messageNumber;
    pugi::xml_node match =
        envelope.append_child("SOAP-ENV:Body").append_child("d:ProbeMatches").append_child("d:ProbeMatch");
    match.append_child("wsa:EndpointReference").append_child("wsa:Address").text() = info.endpointAddress.c_str();
    // The types are written as fixed text with the prefixes declared above, the same pair
    // DeviceTypes returns.
    match.append_child("d:Types").text() = "dn:NetworkVideoTransmitter tds:Device";
    std::string scopes, xaddrs;
    // Lists are joined with single spaces; an empty list leaves its element empty.
    for (const std::string& scope : info.scopes)
        scopes += (scopes.empty() ? "" : " ") + scope;
    for (const std::string& address : info.xaddrs)
        xaddrs += (xaddrs.empty() ? "" : " ") + address;
    match.append_child("d:Scopes").text() = scopes.c_str();
    match.append_child("d:XAddrs").text() = xaddrs.c_str();
    match.append_child("d:MetadataVersion").text() = info.metadataVersion;
    return Serialize(document);
}

std::string EndpointWithHardwareAddress(std::string_view tail)
{
    // Takes the first 24 characters of the SHA-1-based UUID, up to and including its fourth
    // hyphen, and appends the lowercased tail. The same tail always yields the same URN, and
    // "AABBCCDDEEFF" ends in "aabbccddeeff".
    const std::string prefix = FormatUuid(Sha1("orvane-devsim:" + std::string(tail))).substr(0, 24);
    return "urn:uuid:" + prefix + Lower(tail);
}

std::string EndpointFromSeed(std::string_view seed)
{
    // The same seed always gives the same URN, with the version-4 bits forced.
    return "urn:uuid:" + UuidV4(Sha1("orvane-devsim-endpoint:" + std::string(seed)));
}

std::string NewMessageId()
{
    // Built from fresh random bytes, so each call gives a different ID.
    return "urn:uuid:" + UuidV4(RandomBytes(16));
}

std::string EscapeScopeSegment(std::string_view text)
{
    // Keeps letters, digits and the four unreserved marks. Every other byte becomes %XX in
    // uppercase hex: a space becomes "%20", and each byte of a multi-byte UTF-8 character is
    // encoded separately.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace orvane::devsim
