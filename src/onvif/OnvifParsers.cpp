/*
 * Turns device-management SOAP replies into the response structs of OnvifResponses.h and
 * classifies each reply as Response, Fault or Malformed. Every public parser builds a
 * SoapReplyReader, which loads the body with pugixml and locates the envelope's Body. Find then
 * picks out the expected response element, or reads a Fault into a SoapFault. Only after Find
 * returns a node does the parser fill its struct, through helpers that match by local name, trim
 * text and read numbers without exceptions. Missing elements yield empty text, 0, false or empty
 * optionals because pugixml's null nodes have null children and empty text.
 */
#include "onvif/OnvifParsers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <pugixml.hpp>

namespace orvane {
namespace {

// Subcodes nest; real faults go three levels deep, a hostile one could go thousands.
constexpr int kMaxSubcodeDepth = 16;

// Drops any namespace prefix, so "s:Envelope", "SOAP-ENV:Envelope" and "Envelope" all give
// "Envelope"; rfind keeps what follows the last colon, and a name without one comes back whole.
std::string_view LocalName(const char* name)
{
    std::string_view n(name);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// ASCII case-insensitive equality. The unsigned char cast keeps tolower defined for bytes above
// 127, which UTF-8 text contains, and a length mismatch fails before any character is compared.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares every window of the needle's length, so "Sender not Authorized" contains "not
// authorized". An empty needle matches at position 0, and a needle longer than the haystack
// returns false without looping.
bool ContainsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (EqualsNoCase(haystack.substr(i, needle.size()), needle))
            return true;
    }
    return false;
}

// Strips only space, tab, CR and LF at both ends, the white space that pretty-printing puts around
// element text; other characters stay.
std::string_view Trim(std::string_view s)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Returns the first element child with this local name, skipping text and comment nodes. A null
// parent or no match gives a null node, and Child on that node is null again, so lookups chain
// without checks.
pugi::xml_node Child(pugi::xml_node parent, std::string_view localName)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName)
            return c;
    }
    return {};
}

// Collects every match in document order; a null parent gives an empty vector.
std::vector<pugi::xml_node> Children(pugi::xml_node parent, std::string_view localName)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName)
            found.push_back(c);
    }
    return found;
}

// Finds token and tt:token alike; a miss returns a null attribute, whose value() is an empty
// string.
pugi::xml_attribute Attribute(pugi::xml_node node, std::string_view localName)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (LocalName(a.name()) == localName)
            return a;
    }
    return {};
}

std::string Text(pugi::xml_node node)
{
    return std::string(Trim(node.text().get()));
}

// Only "true" in any case, or "1", is true; "false", "0", other text, and an empty or missing
// element give false.
bool Bool(pugi::xml_node node)
{
    const std::string_view t = Trim(node.text().get());
    return EqualsNoCase(t, "true") || t == "1";
}

// The whole text must be a decimal number. " 42 " gives 42, and "+8080" gives 8080 because the
// plus, which from_chars rejects, is removed first. "42px", "0x10", empty text and "99999999999"
// give nullopt: from_chars stops early or reports the value out of range.
std::optional<int> Int(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A missing element has empty text, so it also takes the fallback.
int IntOr(pugi::xml_node node, int fallback)
{
    return Int(node.text().get()).value_or(fallback);
}

// The element after the last colon of a qualified value: "ter:NotAuthorized" -> "NotAuthorized".
std::string CodeName(pugi::xml_node node)
{
    const std::string text = Text(node);
    const auto colon = text.rfind(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// A Code child marks SOAP 1.2. Each level adds its Value's local name, outermost first, then
// descends into Subcode, stopping at a missing level or after kMaxSubcodeDepth levels. Only the
// first Reason Text is kept.
SoapFault ReadFault(pugi::xml_node fault)
{
    SoapFault f;
    if (pugi::xml_node code = Child(fault, "Code")) {
        pugi::xml_node level = code;
        for (int depth = 0; level && depth < kMaxSubcodeDepth; ++depth) {
            if (pugi::xml_node value = Child(level, "Value"))
                f.Codes.push_back(CodeName(value));
            level = Child(level, "Subcode");
        }
        f.Reason = Text(Child(Child(fault, "Reason"), "Text"));
    } else {
        // SOAP 1.1, which older firmware answers with even to SOAP 1.2 requests.
        if (pugi::xml_node code11 = Child(fault, "faultcode"))
            f.Codes.push_back(CodeName(code11));
        f.Reason = Text(Child(fault, "faultstring"));
    }
    return f;
}

// Loads the reply and finds the Body's element of the expected name, or a fault.
class SoapReplyReader {
public:
    // body_ points into doc_, so the nodes that Find returns are usable only while this reader
    // lives; each parser therefore keeps it as a local until it has finished reading.
    explicit SoapReplyReader(std::string_view xml)
    {
        // Some devices end the body with NUL bytes or blank lines after the envelope.
        while (!xml.empty() && (xml.back() == '\0' || std::isspace(static_cast<unsigned char>(xml.back())))) {
            xml.remove_suffix(1);
        }
        if (xml.empty())
            return;
        const pugi::xml_parse_result loaded =
            doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
        // An empty input, a parse error, a root other than Envelope, or an Envelope without Body
        // all leave body_ null, which Find reports as Malformed.
        if (!loaded)
            return;
        pugi::xml_node envelope = doc_.document_element();
        if (!envelope || LocalName(envelope.name()) != "Envelope")
            return;
        body_ = Child(envelope, "Body");
    }

    // The response element, or an empty node with status set to Fault or Malformed.
    // An empty name looks for a fault only.
    pugi::xml_node Find(std::string_view responseName, SoapReplyStatus& status) const
    {
        // Resets to the default Malformed with an empty fault, so nothing carries over from an
        // earlier use of status.
        status = SoapReplyStatus{};
        if (!body_)
            return {};
        // The expected response is checked before the fault, so a Body holding both counts as
        // Response; a Body with neither stays Malformed.
        if (pugi::xml_node response = responseName.empty() ? pugi::xml_node() : Child(body_, responseName)) {
            status.Kind = SoapReplyKind::Response;
            return response;
        }
        if (pugi::xml_node fault = Child(body_, "Fault")) {
            status.Kind = SoapReplyKind::Fault;
            status.Fault = ReadFault(fault);
        }
        return {};
    }

private:
    pugi::xml_document doc_;
    pugi::xml_node body_;
};

OnvifPrefixedAddress ReadPrefixedAddress(pugi::xml_node node)
{
    return OnvifPrefixedAddress{Text(Child(node, "Address")), IntOr(Child(node, "PrefixLength"), 0)};
}

// A present but empty element still gives an address, with empty text and prefix 0; only an absent
// element gives nullopt.
std::optional<OnvifPrefixedAddress> ReadOptionalAddress(pugi::xml_node node)
{
    if (!node)
        return std::nullopt;
    return ReadPrefixedAddress(node);
}

// Info and IPv4 are set only when those elements exist. Without a Config element, the IPv4 lists
// and optionals stay empty and DHCP stays false, while Enabled is still read.
OnvifNetworkInterface ReadInterface(pugi::xml_node node)
{
    OnvifNetworkInterface nic;
    nic.token = std::string(Trim(Attribute(node, "token").value()));
    nic.Enabled = Bool(Child(node, "Enabled"));
    if (pugi::xml_node info = Child(node, "Info")) {
        nic.Info = OnvifNetworkInterfaceInfo{Text(Child(info, "Name")), Text(Child(info, "HwAddress")),
                                             IntOr(Child(info, "MTU"), 0)};
    }
    if (pugi::xml_node ipv4 = Child(node, "IPv4")) {
        OnvifIPv4Configuration config;
        config.Enabled = Bool(Child(ipv4, "Enabled"));
        pugi::xml_node c = Child(ipv4, "Config");
        for (pugi::xml_node manual : Children(c, "Manual"))
            config.Manual.push_back(ReadPrefixedAddress(manual));
        config.LinkLocal = ReadOptionalAddress(Child(c, "LinkLocal"));
        config.FromDHCP = ReadOptionalAddress(Child(c, "FromDHCP"));
        config.DHCP = Bool(Child(c, "DHCP"));
        nic.IPv4 = std::move(config);
    }
    return nic;
}

}  // namespace

// Every code level is checked, so {"Sender", "NotAuthorized"} matches through its subcode. A SOAP
// 1.1 faultcode such as "wsse:FailedAuthentication" has already been reduced to
// "FailedAuthentication".
bool SoapFault::IsNotAuthorized() const
{
    for (const std::string& code : Codes) {
        if (EqualsNoCase(code, "NotAuthorized") || EqualsNoCase(code, "FailedAuthentication") ||
            EqualsNoCase(code, "InvalidSecurityToken")) {
            return true;
        }
    }
    // "Sender not Authorized" is the reason text the ONVIF core gives with NotAuthorized;
    // some firmware sends it under a bare Sender code.
    return ContainsNoCase(Reason, "not authorized");
}

// A fault whose reason reads "Method GetHostname not implemented" counts even without a matching
// code.
bool SoapFault::IsNotSupported() const
{
    for (const std::string& code : Codes) {
        if (EqualsNoCase(code, "ActionNotSupported"))
            return true;
    }
    return ContainsNoCase(Reason, "not implemented");
}

// The empty name makes Find look for a Fault only, so the result is Fault or Malformed, never
// Response.
SoapReplyStatus ParseSoapFaultReply(std::string_view xml)
{
    SoapReplyStatus status;
    SoapReplyReader(xml).Find({}, status);
    return status;
}

SoapReplyStatus ParseSystemDateAndTimeReply(std::string_view xml, OnvifSystemDateAndTimeResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("GetSystemDateAndTimeResponse", status);
    if (!r)
        return status;
    // The reset happens only after Find has succeeded, so on Fault or Malformed the caller's
    // earlier value stays. If any field is missing or out of range, the result is still Response,
    // with UTCDateTime empty.
    response = {};
    pugi::xml_node utc = Child(Child(r, "SystemDateAndTime"), "UTCDateTime");
    pugi::xml_node date = Child(utc, "Date");
    pugi::xml_node time = Child(utc, "Time");
    const auto year = Int(Child(date, "Year").text().get());
    const auto month = Int(Child(date, "Month").text().get());
    const auto day = Int(Child(date, "Day").text().get());
    const auto hour = Int(Child(time, "Hour").text().get());
    const auto minute = Int(Child(time, "Minute").text().get());
    const auto second = Int(Child(time, "Second").text().get());
    // Second 60 is accepted as a leap second and clamped to 59, so 23:59:60 becomes 23:59:59 of
    // the same day. ymd.ok() then rejects days the calendar lacks, such as 2023-02-29.
    if (year && month && day && hour && minute && second && *year >= 1970 && *year <= 9999 && *month >= 1 &&
        *month <= 12 && *hour >= 0 && *hour <= 23 && *minute >= 0 && *minute <= 59 && *second >= 0 && *second <= 60) {
        const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                              std::chrono::month(static_cast<unsigned>(*month)),
                                              std::chrono::day(static_cast<unsigned>(*day))};
        if (ymd.ok()) {
            response.UTCDateTime = std::chrono::sys_days(ymd) + std::chrono::hours(*hour) +
                                   std::chrono::minutes(*minute) + std::chrono::seconds(std::min(*second, 59));
        }
    }
    return status;
}

SoapReplyStatus ParseNetworkInterfacesReply(std::string_view xml, OnvifNetworkInterfacesResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("GetNetworkInterfacesResponse", status);
    if (!r)
        return status;
    response = {};
    for (pugi::xml_node nic : Children(r, "NetworkInterfaces"))
        response.NetworkInterfaces.push_back(ReadInterface(nic));
    return status;
}

SoapReplyStatus ParseDeviceInformationReply(std::string_view xml, OnvifDeviceInformationResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("GetDeviceInformationResponse", status);
    if (!r)
        return status;
    response = OnvifDeviceInformationResponse{Text(Child(r, "Manufacturer")), Text(Child(r, "Model")),
                                              Text(Child(r, "FirmwareVersion")), Text(Child(r, "SerialNumber")),
                                              Text(Child(r, "HardwareId"))};
    return status;
}

SoapReplyStatus ParseHostnameReply(std::string_view xml, OnvifHostnameResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("GetHostnameResponse", status);
    if (!r)
        return status;
    response = {};
    if (pugi::xml_node info = Child(r, "HostnameInformation")) {
        OnvifHostnameInformation hostname;
        hostname.FromDHCP = Bool(Child(info, "FromDHCP"));
        if (pugi::xml_node name = Child(info, "Name"))
            hostname.Name = Text(name);
        response.HostnameInformation = std::move(hostname);
    }
    return status;
}

SoapReplyStatus ParseNetworkProtocolsReply(std::string_view xml, OnvifNetworkProtocolsResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("GetNetworkProtocolsResponse", status);
    if (!r)
        return status;
    response = {};
    for (pugi::xml_node p : Children(r, "NetworkProtocols")) {
        OnvifNetworkProtocol protocol;
        protocol.Name = Text(Child(p, "Name"));
        protocol.Enabled = Bool(Child(p, "Enabled"));
        for (pugi::xml_node port : Children(p, "Port")) {
            // Unreadable ports and ports outside 0..65535 are dropped while the protocol stays in
            // the list: port texts "80", "abc" and "70000" give {80}.
            if (const auto number = Int(port.text().get()); number && *number >= 0 && *number <= 65535) {
                protocol.Port.push_back(*number);
            }
        }
        response.NetworkProtocols.push_back(std::move(protocol));
    }
    return status;
}

SoapReplyStatus ParseSetNetworkInterfacesReply(std::string_view xml, OnvifSetNetworkInterfacesResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("SetNetworkInterfacesResponse", status);
    if (!r)
        return status;
    // Only this field is assigned; it is false when the element is missing.
    response.RebootNeeded = Bool(Child(r, "RebootNeeded"));
    return status;
}

SoapReplyStatus ParseSystemRebootReply(std::string_view xml, OnvifSystemRebootResponse& response)
{
    SoapReplyStatus status;
    SoapReplyReader reader(xml);
    pugi::xml_node r = reader.Find("SystemRebootResponse", status);
    if (!r)
        return status;
    response.Message = Text(Child(r, "Message"));
    return status;
}

SoapReplyStatus ParseEmptyReply(std::string_view xml, std::string_view responseName)
{
    SoapReplyStatus status;
    SoapReplyReader(xml).Find(responseName, status);
    return status;
}

const OnvifNetworkInterface* OnvifNetworkInterfacesResponse::FindByIPv4(std::string_view address) const
{
    for (const OnvifNetworkInterface& nic : NetworkInterfaces) {
        if (!nic.IPv4)
            continue;
        const OnvifIPv4Configuration& c = *nic.IPv4;
        const bool manual = std::any_of(c.Manual.begin(), c.Manual.end(),
                                        [&](const OnvifPrefixedAddress& a) { return a.Address == address; });
        if (manual || (c.FromDHCP && c.FromDHCP->Address == address) ||
            (c.LinkLocal && c.LinkLocal->Address == address)) {
            return &nic;
        }
    }
    return nullptr;
}

}  // namespace orvane
