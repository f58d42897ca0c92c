#include "discovery/WsDiscoveryReply.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "core/CXML.h"
#include "core/DeviceCommonInfo.h"
#include "core/HardwareAddress.h"
#include "core/MakerOui.h"
#include "core/SiteLogins.h"
#include "core/UrlParser.h"
#include "discovery/IDiscoveryContext.h"

namespace orvane {
namespace {

constexpr std::string_view kUnknownOnvifDevice = "Unknown ONVIF Device";
constexpr std::size_t kMinimumEndpointLength = 35;
constexpr std::size_t kMaximumEndpointLength = 128;
constexpr const char* kSpaces = " \t\r\n";
constexpr std::string_view kScopePrefix = "onvif://www.onvif.org/";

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

// How well the laptop reaches a service address; lower is better, nothing for an
// address it cannot use: a host name (it would be resolved, and sent the device's
// login), an IPv6 address with a zone or of link-local scope (a zone is this laptop's
// to choose, and the record keeps none), the unspecified and group addresses.
std::optional<int> Reachability(const std::string& host, std::uint32_t source)
{
    std::uint32_t address = 0;
    if (ParseIpv4Host(host, address)) {
        if (address == 0 || address >= 0xE0000000u)
            return std::nullopt;
        return source != 0 && address == source ? 0 : 1;
    }
    if (IsGlobalIpv6Host(host))
        return 2;
    return std::nullopt;
}

}  // namespace

std::optional<ServiceAddressChoice> ChooseServiceAddress(std::string_view list, std::uint32_t source)
{
    // XAddrs is a list of URIs separated by white space: spaces, but also the line
    // breaks and tabs of pretty-printed answers.
    std::optional<ServiceAddressChoice> best;
    int bestRank = 0;
    for (std::size_t at = list.find_first_not_of(kSpaces); at != std::string_view::npos;) {
        const std::size_t end = list.find_first_of(kSpaces, at);
        const std::string_view entry = list.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? end : list.find_first_not_of(kSpaces, end);
        ParsedUrl url;
        if (!ParseUrl(entry, url) || url.isRtsp)
            continue;
        const std::optional<int> rank = Reachability(url.host, source);
        if (rank && (!best || *rank < bestRank)) {
            best = ServiceAddressChoice{std::string(entry), url.host};
            bestRank = *rank;
            if (bestRank == 0)
                break;
        }
    }
    return best;
}

std::optional<WsDiscoveryReading> ReadWsDiscoveryReply(std::string_view text, std::uint32_t source)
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
    const std::string scopes = xml.SelectSingleNode("//" + reading.discoveryPrefix + ":Scopes").Text();
    for (std::size_t at = scopes.find_first_not_of(kSpaces); at != std::string::npos;) {
        const std::size_t end = scopes.find_first_of(kSpaces, at);
        const auto mac = HardwareAddressFromScope(std::string_view(scopes).substr(at, end - at));
        if (mac) {
            reading.scopeHardwareAddress = *mac;
            break;
        }
        at = end == std::string::npos ? end : scopes.find_first_not_of(kSpaces, end);
    }
    const XmlNode xaddrs = xml.SelectSingleNode("//" + reading.discoveryPrefix + ":XAddrs");
    if (!xaddrs)
        return std::nullopt;
    auto chosen = ChooseServiceAddress(xaddrs.Text(), source);
    if (!chosen)
        return std::nullopt;
    reading.serviceAddress = std::move(chosen->serviceAddress);
    reading.host = std::move(chosen->host);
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

std::optional<std::string> HardwareAddressFromScope(std::string_view scope)
{
    if (scope.size() <= kScopePrefix.size() || !EqualsIgnoreCase(scope.substr(0, kScopePrefix.size()), kScopePrefix))
        return std::nullopt;
    scope.remove_prefix(kScopePrefix.size());
    const std::size_t slash = scope.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = scope.substr(0, slash);
    if (!EqualsIgnoreCase(name, "MAC") && !EqualsIgnoreCase(name, "macaddress") &&
        !EqualsIgnoreCase(name, "mac_address"))
        return std::nullopt;
    std::string digits;
    for (char c : scope.substr(slash + 1)) {
        if (c == ':' || c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)) || digits.size() == 12)
            return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return IdentityHardwareAddress(digits);
}

std::string StableEndpointReference(std::string_view address)
{
    if (address.size() > kMaximumEndpointLength)
        return {};
    for (std::string_view prefix : {std::string_view("urn:uuid:"), std::string_view("uuid:")})
        if (address.size() > prefix.size() + 8 && EqualsIgnoreCase(address.substr(0, prefix.size()), prefix))
            return std::string(address);
    return {};
}

std::optional<std::string> FormatReportedHardwareAddress(std::string_view text)
{
    return IdentityHardwareAddress(text);
}

bool ParseWsDiscoveryReply(IDiscoveryContext& context, std::string_view text, std::int32_t generation,
                           std::uint32_t source)
{
    const auto reading = ReadWsDiscoveryReply(text, source);
    if (!reading || !context.Searching())
        return false;

    // The maker's devices carry their hardware address in the endpoint address, some
    // other devices in a scope; every other device is asked below, after it is stored.
    const std::optional<std::string> endpointMac = HardwareAddressFromEndpoint(reading->endpointAddress);
    std::string knownMac = endpointMac.value_or(reading->scopeHardwareAddress);

    // A device seen for the first time is stored as `lookup` is, with the default login.
    const Credential login = context.NewDeviceLogins().newDevice;
    DeviceCommonInfo lookup;
    lookup.SetUserName(login.userName);
    lookup.SetPassword(login.password);
    lookup.Addresses[DeviceCommonInfo::IP] = reading->host;
    lookup.ActiveIPIndex = DeviceCommonInfo::IP;
    lookup.ONVIFServiceURI = reading->serviceAddress;
    if (!endpointMac)
        lookup.EndpointReference = StableEndpointReference(reading->endpointAddress);
    lookup.SetMAC(knownMac);
    const std::string identity = !lookup.MAC.empty()                 ? "mac " + lookup.MAC
                                 : !lookup.EndpointReference.empty() ? "endpoint " + lookup.EndpointReference
                                                                     : "service " + reading->serviceAddress;
    if (!context.AdmitDevice(source, identity))
        return false;

    const std::string host = reading->host;
    const std::string service = reading->serviceAddress;

    // A known device announcing another service address has moved, unless the answer is
    // not its own (a flood of answers naming ports nobody serves, say). Without the
    // maker's endpoint to vouch for it, the new address must answer first: with the
    // device's hardware address, or at least with an ONVIF service.
    if (!endpointMac) {
        std::optional<DeviceCommonInfo> moved;
        context.MergeAndStore(
            lookup,
            [&](const DeviceCommonInfo* known) -> std::optional<DeviceCommonInfo> {
                if (known && !known->ONVIFServiceURI.empty() && known->ONVIFServiceURI != service)
                    moved = *known;
                return std::nullopt;
            },
            generation);
        if (moved) {
            DeviceCommonInfo asking = *moved;
            asking.Addresses[DeviceCommonInfo::IP] = host;
            asking.ActiveIPIndex = DeviceCommonInfo::IP;
            asking.ONVIFServiceURI = service;
            // With the login the device has: it goes as the device takes it.
            const HardwareAddressAnswer answer = context.AskHardwareAddress(asking, true);
            const std::optional<std::string> mac =
                answer.address ? FormatReportedHardwareAddress(*answer.address) : std::nullopt;
            if (!answer.answered || (mac && !moved->MAC.empty() && !EqualsIgnoreCase(*mac, moved->MAC)) ||
                !context.Searching())
                return false;
        }
    }

    DeviceCommonInfo stored;  // the record as stored by the merge below
    const bool changed = context.MergeAndStore(
        lookup,
        [&](const DeviceCommonInfo* known) -> std::optional<DeviceCommonInfo> {
            DeviceCommonInfo record = known ? *known : lookup;
            record.Addresses[DeviceCommonInfo::IP] = host;
            record.ActiveIPIndex = DeviceCommonInfo::IP;
            record.ONVIFServiceURI = service;
            if (!lookup.MAC.empty())
                record.SetMAC(lookup.MAC);
            if (!lookup.EndpointReference.empty())
                record.EndpointReference = lookup.EndpointReference;
            record.ONVIFSupport = 1;
            record.Details.LastSeen = SecondsSinceEpoch();
            if (!known) {
                // Unknown until the ONVIF probe reads the device's protocols; a device
                // already known keeps what its information record or that probe said.
                record.HTTPSupport = 3;
                record.ModelName = std::string(kUnknownOnvifDevice);
            } else {
                // A device announcing itself on its wireless or link-local address keeps
                // its wired address.
                for (const std::string& address : known->Addresses)
                    if (address == host) {
                        record.Addresses[DeviceCommonInfo::IP] = known->Addresses[DeviceCommonInfo::IP];
                        break;
                    }
            }
            stored = record;
            return record;
        },
        generation);
    // Stored before (nothing new in this answer) or just now: `stored` is the record.
    if (stored.ONVIFServiceURI.empty() || !stored.MAC.empty() || !context.Searching())
        return changed;

    // The look-up may take seconds (a device that answers slowly, a login refused three
    // times): it runs where the context schedules it, so storing the next devices never
    // waits for it, and what it reads arrives as an update of this record.
    const bool learned = context.LookUpHardwareAddress(stored, generation);
    return changed || learned;
}

bool LearnHardwareAddress(IDiscoveryContext& context, const DeviceCommonInfo& stored, std::int32_t generation)
{
    // The record as stored now: a look-up that waited in a queue must not ask with a
    // login the user has replaced meanwhile, nor ask for an address already read.
    std::optional<DeviceCommonInfo> current;
    context.MergeAndStore(
        stored,
        [&](const DeviceCommonInfo* known) -> std::optional<DeviceCommonInfo> {
            if (known)
                current = *known;
            return std::nullopt;
        },
        generation);
    if (!current || !current->MAC.empty() || current->ONVIFServiceURI.empty() || !context.Searching())
        return false;

    // Ask for the hardware address with the device's own login, then with the site's
    // logins; a login that works is kept, so the checker uses it too. Many cameras lock
    // an account after a few refusals, so a look-up offers no more logins than a check.
    std::vector<LookupLogin> logins{{current->UserName, current->Password, true}};
    for (LookupLogin& login : context.SiteLogins()) {
        if (logins.size() >= static_cast<std::size_t>(kMaxLoginTries))
            break;
        if (std::none_of(logins.begin(), logins.end(), [&](const LookupLogin& tried) {
                return tried.userName == login.userName && tried.password == login.password;
            }))
            logins.push_back(std::move(login));
    }
    std::size_t refusals = 0;
    for (const LookupLogin& login : logins) {
        DeviceCommonInfo asking = *current;
        asking.UserName = login.userName;
        asking.Password = login.password;
        const HardwareAddressAnswer answer = context.AskHardwareAddress(asking, login.inClear);
        const std::optional<std::string> mac =
            answer.address ? FormatReportedHardwareAddress(*answer.address) : std::nullopt;
        if (mac) {
            return context.MergeAndStore(
                *current,
                [&](const DeviceCommonInfo* known) -> std::optional<DeviceCommonInfo> {
                    if (!known || !known->MAC.empty())
                        return std::nullopt;  // gone, or its address was read meanwhile
                    DeviceCommonInfo record = *known;
                    record.SetMAC(*mac);
                    record.UserName = login.userName;
                    record.Password = login.password;
                    return record;
                },
                generation);
        }
        if (!answer.refused || !context.Searching())
            break;  // no answer, or an answer of no use: another login would fare no better
        ++refusals;
    }
    if (refusals > 1 && refusals == logins.size())
        context.NoteLookupRefused(*current);
    return false;
}

bool IDiscoveryContext::LookUpHardwareAddress(const DeviceCommonInfo& stored, std::int32_t generation)
{
    return LearnHardwareAddress(*this, stored, generation);
}

}  // namespace orvane
