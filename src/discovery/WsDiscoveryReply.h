#pragma once

// A WS-Discovery answer (reply kind kSearchProtocolOnvif) turned into the device's record: the
// service address from XAddrs, the hardware address from the endpoint address when the
// device is one of the maker's, else from a MAC scope, else from the device's ONVIF
// service.
//
// Another maker's camera is stored as soon as it is heard, whether or not its hardware
// address can be read: most are set up with a login of their own, and the user can only
// log in to a device the grid shows. Until its hardware address is known such a record
// is the same device by its endpoint reference (which survives an address change), else
// by its service address. The look-up of the hardware address runs apart from the
// parse (the finder queues it), and when it works arrives as an update of that record.
//
// Threads: pure functions except ParseWsDiscoveryReply, which reaches the database and
// the network only through its context; several may run at once on pool workers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class DeviceCommonInfo;
class IDiscoveryContext;

inline constexpr std::string_view kAddressingNamespace = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
inline constexpr std::string_view kDiscoveryNamespace = "http://schemas.xmlsoap.org/ws/2005/04/discovery";

struct WsDiscoveryReading {
    std::string addressingPrefix;      // as the root declares it ("wsa" when it does not)
    std::string discoveryPrefix;       // ("d" when it does not)
    std::string endpointAddress;       // the first Address element's text, may be empty
    std::string serviceAddress;        // the XAddrs entry chosen (ChooseServiceAddress)
    std::string host;                  // its host
    std::string scopeHardwareAddress;  // from a MAC scope, "AA:BB:CC:DD:EE:FF"; may be empty
};

// One XAddrs entry and its host.
struct ServiceAddressChoice {
    std::string serviceAddress;
    std::string host;
};

// The XAddrs entry this machine can reach, of the white-space separated `list`: an
// IPv4 address equal to the reply's `source` (host byte order; 0: not known) first,
// then any other IPv4 address, then a global IPv6 address, each in list order. Entries
// naming a host by name, link-local or zoned IPv6 addresses and anything that is not an
// http(s) URL with a host and a path are passed over; nothing when no entry is left.
std::optional<ServiceAddressChoice> ChooseServiceAddress(std::string_view list, std::uint32_t source);

// Nothing when the text is not XML, has no XAddrs element, or no entry of it is usable
// (ChooseServiceAddress; `source` as there).
std::optional<WsDiscoveryReading> ReadWsDiscoveryReply(std::string_view text, std::uint32_t source = 0);

// The hardware address carried by the maker's endpoint addresses: at least 35
// characters whose last 12 are hex digits starting with the maker's OUI. Gives
// "aa:bb:cc:dd:ee:ff" in the endpoint's letter case; nothing for any other address.
std::optional<std::string> HardwareAddressFromEndpoint(std::string_view address);

// The hardware address a scope such as "onvif://www.onvif.org/MAC/00408c1836b2" names
// (path "MAC", "macaddress" or "mac_address" in any case; 12 hex digits, optionally
// separated by ":" or "-"), as "AA:BB:CC:DD:EE:FF"; nothing for any other scope and for
// the all-zero, broadcast and group addresses.
std::optional<std::string> HardwareAddressFromScope(std::string_view scope);

// The endpoint reference as identity: a "urn:uuid:" or "uuid:" address of reasonable
// length; empty for anything else (the anonymous role some devices write first, say),
// which many devices could share.
std::string StableEndpointReference(std::string_view address);

// A hardware address as a device's ONVIF service reports it, as "AA:BB:CC:DD:EE:FF";
// nothing for text that cannot identify a device (IdentityHardwareAddress: a
// placeholder such as 00:00:00:00:00:00, a group address, another length).
std::optional<std::string> FormatReportedHardwareAddress(std::string_view text);

// Reads one answer and adds or updates the device; true when the database changed.
// Any failure drops the answer silently. A device stored without a hardware address is
// handed to the context's LookUpHardwareAddress.
// `source` is the address the answer came from (host byte order; 0: not known).
bool ParseWsDiscoveryReply(IDiscoveryContext& context, std::string_view text, std::int32_t generation,
                           std::uint32_t source = 0);

// Asks the device of `stored` (a record stored without a hardware address) for its
// hardware address over ONVIF, with the login it has now and then the site's logins (no
// more than a check offers), and stores what it reads into the same record, with the
// login that worked; tells the context when every login was refused. True when the
// record changed. Blocks for as long as the device takes to answer.
bool LearnHardwareAddress(IDiscoveryContext& context, const DeviceCommonInfo& stored, std::int32_t generation);

}  // namespace orvane
