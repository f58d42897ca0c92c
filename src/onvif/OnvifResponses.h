#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Replies of the ONVIF device management service, reduced to the fields Orvane reads.
// Field names follow the ONVIF device service schema. Texts are UTF-8, trimmed of the
// white space pretty-printing devices put around them. An element the device left out
// is an empty text, 0, false or an empty optional.

struct OnvifPrefixedAddress {
    std::string Address;
    int PrefixLength = 0;
};

struct OnvifNetworkInterfaceInfo {
    std::string Name;
    std::string HwAddress;  // as the device wrote it: "00:40:8C:FA:B7:54", "00-07-5f-e0-a6-04", ...
    int MTU = 0;
};

struct OnvifIPv4Configuration {
    bool Enabled = false;
    bool DHCP = false;
    std::vector<OnvifPrefixedAddress> Manual;
    std::optional<OnvifPrefixedAddress> LinkLocal;
    std::optional<OnvifPrefixedAddress> FromDHCP;
};

struct OnvifNetworkInterface {
    std::string token;  // the attribute that names the interface in SetNetworkInterfaces
    bool Enabled = false;
    std::optional<OnvifNetworkInterfaceInfo> Info;
    std::optional<OnvifIPv4Configuration> IPv4;
};

struct OnvifNetworkInterfacesResponse {
    std::vector<OnvifNetworkInterface> NetworkInterfaces;

    // The interface that holds this IPv4 address (manual, DHCP or link-local), or null.
    const OnvifNetworkInterface* FindByIPv4(std::string_view address) const;
};

struct OnvifDeviceInformationResponse {
    std::string Manufacturer;
    std::string Model;
    std::string FirmwareVersion;
    std::string SerialNumber;
    std::string HardwareId;
};

struct OnvifHostnameInformation {
    bool FromDHCP = false;
    std::optional<std::string> Name;  // empty optional when the element is missing
};

struct OnvifHostnameResponse {
    std::optional<OnvifHostnameInformation> HostnameInformation;
};

struct OnvifNetworkProtocol {
    std::string Name;  // "HTTP", "HTTPS", "RTSP"
    bool Enabled = false;
    std::vector<int> Port;  // in document order; unreadable ports are left out
};

struct OnvifNetworkProtocolsResponse {
    std::vector<OnvifNetworkProtocol> NetworkProtocols;
};

struct OnvifSystemDateAndTimeResponse {
    // The device's clock in UTC, when it reported UTCDateTime with a valid date and time.
    std::optional<std::chrono::sys_seconds> UTCDateTime;
};

struct OnvifSetNetworkInterfacesResponse {
    bool RebootNeeded = false;
};

struct OnvifSystemRebootResponse {
    std::string Message;
};

}  // namespace orvane
