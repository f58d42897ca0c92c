/*
 * Reads ONVIF media SOAP replies with pugixml into response structs. Reply loads the document and
 * finds Envelope, then Body, then the named response element by local name, so namespace prefixes
 * do not matter. When that element is missing, Reply takes its status from ParseSoapFaultReply.
 * Each parser returns that status early in this case, and otherwise resets its output and fills it
 * through Child, Text, Int and Attribute. These helpers give a null node, an empty string or 0 for
 * anything absent, and pugixml null nodes chain harmlessly.
 */
#include "onvif/OnvifMediaParsers.h"

#include <cctype>
#include <charconv>

#include <pugixml.hpp>

namespace orvane {
namespace {

// Keeps what follows the last colon, so "tt:Name" gives "Name".
std::string_view LocalName(const char* name)
{
    std::string_view n(name);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Returns the first element child with that local name. The result is a null node when there is
// none or when parent itself is null.
pugi::xml_node Child(pugi::xml_node parent, std::string_view localName)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && LocalName(c.name()) == localName)
            return c;
    }
    return {};
}

std::string Text(pugi::xml_node node)
{
    std::string_view s = node.text().get();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// The whole trimmed text must be a decimal int, so "25" gives 25, while "25fps", "+5", "" and
// out-of-range values all give 0.
int Int(pugi::xml_node node)
{
    const std::string text = Text(node);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string Attribute(pugi::xml_node node, std::string_view localName)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (LocalName(a.name()) == localName)
            return a.value();
    }
    return {};
}

// Holds the parsed document while the caller reads the response element.
class Reply {
public:
    Reply(std::string_view xml, std::string_view responseName)
    {
        // Trailing NULs and white space are dropped before loading, and an empty buffer is not
        // loaded at all.
        while (!xml.empty() && (xml.back() == '\0' || std::isspace(static_cast<unsigned char>(xml.back())))) {
            xml.remove_suffix(1);
        }
        // doc_ is a member because response_ is a handle into it and must not outlive the
        // document.
        if (!xml.empty() && doc_.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto)) {
            const pugi::xml_node envelope = doc_.document_element();
            if (envelope && LocalName(envelope.name()) == "Envelope")
                response_ = Child(Child(envelope, "Body"), responseName);
        }
        // Faults (and everything malformed) are told by the common fault reader.
        status_ = response_ ? SoapReplyStatus{SoapReplyKind::Response, {}} : ParseSoapFaultReply(xml);
    }
    pugi::xml_node Response() const { return response_; }
    const SoapReplyStatus& Status() const { return status_; }

private:
    pugi::xml_document doc_;
    pugi::xml_node response_;
    SoapReplyStatus status_;
};

}  // namespace

SoapReplyStatus ParseCapabilitiesReply(std::string_view xml, OnvifCapabilitiesResponse& response)
{
    const Reply reply(xml, "GetCapabilitiesResponse");
    if (!reply.Response())
        return reply.Status();
    const pugi::xml_node capabilities = Child(reply.Response(), "Capabilities");
    // Reset only once the response element is found, so a fault leaves the caller's struct
    // untouched.
    response = {};
    response.DeviceXAddr = Text(Child(Child(capabilities, "Device"), "XAddr"));
    response.MediaXAddr = Text(Child(Child(capabilities, "Media"), "XAddr"));
    return reply.Status();
}

SoapReplyStatus ParseProfilesReply(std::string_view xml, OnvifProfilesResponse& response)
{
    const Reply reply(xml, "GetProfilesResponse");
    if (!reply.Response())
        return reply.Status();
    response = {};
    // Only Profiles elements directly under the response are read, in document order.
    for (pugi::xml_node p = reply.Response().first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element || LocalName(p.name()) != "Profiles")
            continue;
        OnvifProfile profile;
        profile.token = Attribute(p, "token");
        profile.Name = Text(Child(p, "Name"));
        // Without a VideoEncoderConfiguration element, the profile keeps its default for that
        // member.
        if (const pugi::xml_node v = Child(p, "VideoEncoderConfiguration")) {
            OnvifVideoEncoderConfiguration encoder;
            encoder.token = Attribute(v, "token");
            encoder.Name = Text(Child(v, "Name"));
            encoder.Encoding = Text(Child(v, "Encoding"));
            encoder.Width = Int(Child(Child(v, "Resolution"), "Width"));
            encoder.Height = Int(Child(Child(v, "Resolution"), "Height"));
            encoder.FrameRateLimit = Int(Child(Child(v, "RateControl"), "FrameRateLimit"));
            encoder.BitrateLimit = Int(Child(Child(v, "RateControl"), "BitrateLimit"));
            profile.VideoEncoderConfiguration = std::move(encoder);
        }
        response.Profiles.push_back(std::move(profile));
    }
    return reply.Status();
}

SoapReplyStatus ParseSnapshotUriReply(std::string_view xml, OnvifMediaUriResponse& response)
{
    const Reply reply(xml, "GetSnapshotUriResponse");
    if (!reply.Response())
        return reply.Status();
    response = {};
    // A missing MediaUri or Uri yields an empty Uri rather than an error status here.
    response.Uri = Text(Child(Child(reply.Response(), "MediaUri"), "Uri"));
    return reply.Status();
}

}  // namespace orvane
