// COnvifManage: the media service and the few device settings the remote setup writes.
#include "onvif/COnvifManage.h"

#include "core/UrlParser.h"
#include "core/XmlText.h"
#include "onvif/OnvifMediaParsers.h"
#include "onvif/OnvifParsers.h"
#include "onvif/SoapMessage.h"

namespace orvane {
namespace {

// Bound to the trt prefix on each media request element itself.
constexpr const char* kMediaNamespace = "http://www.onvif.org/ver10/media/wsdl";

// Accepts a single label of 1 to 63 ASCII letters, digits and hyphens, not starting or ending with
// a hyphen. So "cam-01" passes, while "-cam" and "cam.local" fail.
bool IsHostName(const std::string& name)
{
    if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

int COnvifManage::SetHostname(const std::string& name)
{
    // A bad name is refused before anything is sent.
    if (!IsHostName(name))
        return ToInt(OnvifResult::InvalidArgument);
    const std::string body = "<tds:SetHostname><tds:Name>" + XmlEscape(name) + "</tds:Name></tds:SetHostname>";
    return Exchange(
        "SetHostname", body, [](std::string_view reply) { return ParseEmptyReply(reply, "SetHostnameResponse"); },
        false, nullptr);
}

int COnvifManage::SetNetworkInterfacesDhcp(const std::string& interfaceToken, bool* rebootNeeded)
{
    // Cleared first so the flag reads false after any failure. It is set only on Ok.
    if (rebootNeeded)
        *rebootNeeded = false;
    if (interfaceToken.empty())
        return ToInt(OnvifResult::InvalidArgument);
    // Enables the interface and switches its IPv4 setting to DHCP.
    const std::string body = "<tds:SetNetworkInterfaces><tds:InterfaceToken>" + XmlEscape(interfaceToken) +
                             "</tds:InterfaceToken><tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4>"
                             "<tt:Enabled>true</tt:Enabled><tt:DHCP>true</tt:DHCP></tt:IPv4></tds:NetworkInterface>"
                             "</tds:SetNetworkInterfaces>";
    OnvifSetNetworkInterfacesResponse parsed;
    const int result = Exchange(
        "SetNetworkInterfaces", body,
        [&](std::string_view reply) { return ParseSetNetworkInterfacesReply(reply, parsed); }, false, nullptr);
    if (result == ToInt(OnvifResult::Ok) && rebootNeeded)
        *rebootNeeded = parsed.RebootNeeded;
    return result;
}

int COnvifManage::MediaExchange(std::string_view operation, const std::string& body, const ReplyParser& parse)
{
    if (!opened_)
        return ToInt(OnvifResult::NotOpened);
    const std::string session = host_ + ":" + std::to_string(port_) + path_;
    if (mediaPathSession_ != session) {
        OnvifCapabilitiesResponse capabilities;
        const int asked = Exchange(
            "GetCapabilities", "<tds:GetCapabilities><tds:Category>Media</tds:Category></tds:GetCapabilities>",
            [&](std::string_view reply) { return ParseCapabilitiesReply(reply, capabilities); }, false, nullptr);
        if (asked != ToInt(OnvifResult::Ok))
            return asked;
        ParsedUrl media;
        if (capabilities.MediaXAddr.empty())
            return ToInt(OnvifResult::NotSupported);
        // An RTSP address is refused. Only the path and query of the media address are kept, and
        // posts still go to host_ and port_.
        if (!ParseUrl(capabilities.MediaXAddr, media) || media.isRtsp)
            return ToInt(OnvifResult::MalformedReply);
        mediaPath_ = media.query.empty() ? media.path : media.path + "?" + media.query;
        mediaPathSession_ = session;
    }
    // The exchange logs in and signs for the path it posts to, so the media path stands
    // in for the device path during the call.
    struct PathSwap {
        std::string& path;
        std::string saved;
        ~PathSwap() { path = std::move(saved); }
    } swap{path_, path_};
    path_ = mediaPath_;
    return Exchange(operation, body, parse, false, nullptr);
}

int COnvifManage::GetProfiles(const OnvifProfilesResponse*& response)
{
    // Cleared before the call, so a failure leaves no pointer and no cached profiles. On success
    // the pointer refers into profiles_ and stays valid until the next GetProfiles.
    response = nullptr;
    profiles_.reset();
    OnvifProfilesResponse parsed;
    const int result =
        MediaExchange("GetProfiles", std::string("<trt:GetProfiles xmlns:trt=\"") + kMediaNamespace + "\"/>",
                      [&](std::string_view reply) { return ParseProfilesReply(reply, parsed); });
    if (result == ToInt(OnvifResult::Ok)) {
        profiles_ = std::move(parsed);
        response = &*profiles_;
    }
    return result;
}

int COnvifManage::GetSnapshotUri(const std::string& profileToken, std::string& uri)
{
    uri.clear();
    if (profileToken.empty())
        return ToInt(OnvifResult::InvalidArgument);
    OnvifMediaUriResponse parsed;
    const std::string body = std::string("<trt:GetSnapshotUri xmlns:trt=\"") + kMediaNamespace +
                             "\"><trt:ProfileToken>" + XmlEscape(profileToken) +
                             "</trt:ProfileToken></trt:GetSnapshotUri>";
    const int result = MediaExchange("GetSnapshotUri", body,
                                     [&](std::string_view reply) { return ParseSnapshotUriReply(reply, parsed); });
    if (result == ToInt(OnvifResult::Ok)) {
        // A reply that parses but carries no URI is reported as malformed, and uri stays empty.
        if (parsed.Uri.empty())
            return ToInt(OnvifResult::MalformedReply);
        uri = parsed.Uri;
    }
    return result;
}

}  // namespace orvane
