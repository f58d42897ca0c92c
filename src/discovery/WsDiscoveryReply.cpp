#include "discovery/WsDiscoveryReply.h"

#include <array>
#include <cctype>

#include "core/CXML.h"
#include "core/DeviceCommonInfo.h"
#include "core/MakerOui.h"
#include "core/UrlParser.h"
#include "discovery/IDiscoveryContext.h"

namespace orvane {
namespace {

constexpr std::string_view kUnknownOnvifDevice = "Unknown ONVIF Device";
constexpr std::size_t kMinimumEndpointLength = 35;

std::string BaseName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

bool IsHex(std::string_view text)
{
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string WithColons(std::string_view twelve)
{
    std::string out;
    for (std::size_t i = 0; i < twelve.size(); i += 2) {
        if (i)
            out += ':';
        out += twelve.substr(i, 2);
    }
    return out;
}

std::string FirstEntry(std::string_view list)
{
    // XAddrs is a list of URIs separated by white space: spaces, but also the line
    // breaks and tabs of pretty-printed answers.
    const std::size_t first = list.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    list.remove_prefix(first);
    return std::string(list.substr(0, list.find_first_of(" \t\r\n")));
}

}  // namespace

std::optional<WsDiscoveryReading> ReadWsDiscoveryReply(std::string_view text)
{
    CXML xml;
    if (!xml.LoadXML(text))
        return std::nullopt;
    const XmlNode root = xml.GetRoot();
    if (!root)
        return std::nullopt;
    WsDiscoveryReading reading;
    reading.addressingPrefix = "wsa";
    reading.discoveryPrefix = "d";
    // The document's own prefixes, as its root declares them.
    for (const auto& [name, value] : root.Attributes()) {
        if (value == kAddressingNamespace)
            reading.addressingPrefix = BaseName(name);
        else if (value == kDiscoveryNamespace)
            reading.discoveryPrefix = BaseName(name);
    }
    reading.endpointAddress = xml.SelectSingleNode("//" + reading.addressingPrefix + ":Address").Text();
    const XmlNode xaddrs = xml.SelectSingleNode("//" + reading.discoveryPrefix + ":XAddrs");
    if (!xaddrs)
        return std::nullopt;
    reading.serviceAddress = FirstEntry(xaddrs.Text());
    ParsedUrl url;
    if (reading.serviceAddress.empty() || !ParseUrl(reading.serviceAddress, url) || !IsNumericHostAddress(url.host))
        return std::nullopt;
    reading.host = url.host;
    return reading;
}

std::optional<std::string> HardwareAddressFromEndpoint(std::string_view address)
{
    if (address.size() < kMinimumEndpointLength)
        return std::nullopt;
    const std::string_view tail = address.substr(address.size() - 12);
    if (!IsHex(tail) || !EqualsIgnoreCase(tail.substr(0, 6), kMakerOui))
        return std::nullopt;
    return WithColons(tail);
}

std::optional<std::string> FormatReportedHardwareAddress(std::string_view text)
{
    if (text.size() == 12)
        return WithColons(text);
    if (text.size() == 17)
        return std::string(text);
    return std::nullopt;
}

bool ParseWsDiscoveryReply(IDiscoveryContext& context, std::string_view text, std::int32_t generation)
{
    const auto reading = ReadWsDiscoveryReply(text);
    if (!reading || !context.Searching())
        return false;

    DeviceCommonInfo lookup;
    lookup.Addresses[DeviceCommonInfo::IP] = reading->host;
    lookup.ActiveIPIndex = DeviceCommonInfo::IP;
    lookup.ONVIFServiceURI = reading->serviceAddress;

    // The maker's devices carry their hardware address in the endpoint address; every
    // other device is asked, with the login a new record starts with.
    const std::optional<std::string> endpointMac = HardwareAddressFromEndpoint(reading->endpointAddress);
    if (endpointMac) {
        lookup.SetMAC(*endpointMac);
    } else {
        const std::optional<std::string> reported = context.AskHardwareAddress(lookup);
        const std::optional<std::string> mac = reported ? FormatReportedHardwareAddress(*reported) : std::nullopt;
        if (!mac)
            return false;
        lookup.SetMAC(*mac);
    }

    const std::string host = reading->host;
    const std::string service = reading->serviceAddress;
    return context.MergeAndStore(
        lookup,
        [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
            DeviceCommonInfo record = stored ? *stored : lookup;
            record.Addresses[DeviceCommonInfo::IP] = host;
            record.ActiveIPIndex = DeviceCommonInfo::IP;
            record.ONVIFServiceURI = service;
            if (endpointMac)
                record.SetMAC(*endpointMac);
            record.ONVIFSupport = 1;
            record.HTTPSupport = 3;
            if (!stored) {
                record.ModelName = std::string(kUnknownOnvifDevice);
                return record;
            }
            // A device announcing itself on its wireless or link-local address keeps its
            // wired address.
            for (const std::string& known : stored->Addresses)
                if (known == host) {
                    record.Addresses[DeviceCommonInfo::IP] = stored->Addresses[DeviceCommonInfo::IP];
                    break;
                }
            return record;
        },
        generation);
}

}  // namespace orvane
