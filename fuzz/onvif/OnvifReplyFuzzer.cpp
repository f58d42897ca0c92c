// Feeds arbitrary bytes to every parser that reads what a device sends: the SOAP reply
// parsers (device management and media) and the WWW-Authenticate challenge reader. None may crash, hang or read out
// of bounds; whatever they accept must be usable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "onvif/HttpDigest.h"
#include "onvif/OnvifMediaParsers.h"
#include "onvif/OnvifParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvane;
    const std::string_view xml(reinterpret_cast<const char*>(data), size);

    OnvifSystemDateAndTimeResponse time;
    ParseSystemDateAndTimeReply(xml, time);
    OnvifNetworkInterfacesResponse interfaces;
    if (ParseNetworkInterfacesReply(xml, interfaces).Kind == SoapReplyKind::Response) {
        interfaces.FindByIPv4("10.0.0.1");
    }
    OnvifDeviceInformationResponse information;
    ParseDeviceInformationReply(xml, information);
    OnvifHostnameResponse hostname;
    ParseHostnameReply(xml, hostname);
    OnvifNetworkProtocolsResponse protocols;
    ParseNetworkProtocolsReply(xml, protocols);
    OnvifSetNetworkInterfacesResponse set;
    ParseSetNetworkInterfacesReply(xml, set);
    OnvifSystemRebootResponse reboot;
    ParseSystemRebootReply(xml, reboot);
    OnvifCapabilitiesResponse capabilities;
    ParseCapabilitiesReply(xml, capabilities);
    OnvifProfilesResponse profiles;
    ParseProfilesReply(xml, profiles);
    OnvifMediaUriResponse snapshot;
    ParseSnapshotUriReply(xml, snapshot);
    const SoapReplyStatus fault = ParseSoapFaultReply(xml);
    if (fault.Kind == SoapReplyKind::Fault) {
        fault.Fault.IsNotAuthorized();
        fault.Fault.IsNotSupported();
    }

    const auto challenges = ParseAuthChallenges({std::string(xml)});
    if (const auto digest = ChooseDigestChallenge(challenges)) {
        DigestAuthorization(*digest, "admin", "secret", "POST", "/onvif/device_service", 1, "0a4f113b");
    }
    return 0;
}
