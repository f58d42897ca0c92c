#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "onvif/OnvifResponses.h"

namespace orvane {

// A SOAP fault, SOAP 1.2 (Code/Subcode/Reason) or SOAP 1.1 (faultcode/faultstring).
struct SoapFault {
    // Local names of the code and of each nested subcode, outermost first,
    // e.g. {"Sender", "NotAuthorized"}.
    std::vector<std::string> Codes;
    std::string Reason;

    // The device refused the credentials (ter:NotAuthorized, wsse:FailedAuthentication, ...).
    bool IsNotAuthorized() const;
    // The device does not implement the operation (ter:ActionNotSupported, Method ... not implemented).
    bool IsNotSupported() const;
};

enum class SoapReplyKind { Response, Fault, Malformed };

struct SoapReplyStatus {
    SoapReplyKind Kind = SoapReplyKind::Malformed;
    SoapFault Fault;  // filled when Kind is Fault
};

// Reply parsers. Each reads a whole HTTP body as sent by a device: elements are matched
// by local name, so any prefix (or none, or an undeclared one) is understood. The
// response is filled only when the result is Response; anything that is not a SOAP
// envelope with the expected response element (or a fault) is Malformed. None of them
// throws or crashes on any input.
SoapReplyStatus ParseSoapFaultReply(std::string_view xml);
SoapReplyStatus ParseSystemDateAndTimeReply(std::string_view xml, OnvifSystemDateAndTimeResponse& response);
SoapReplyStatus ParseNetworkInterfacesReply(std::string_view xml, OnvifNetworkInterfacesResponse& response);
SoapReplyStatus ParseDeviceInformationReply(std::string_view xml, OnvifDeviceInformationResponse& response);
SoapReplyStatus ParseHostnameReply(std::string_view xml, OnvifHostnameResponse& response);
SoapReplyStatus ParseNetworkProtocolsReply(std::string_view xml, OnvifNetworkProtocolsResponse& response);
SoapReplyStatus ParseSetNetworkInterfacesReply(std::string_view xml, OnvifSetNetworkInterfacesResponse& response);
SoapReplyStatus ParseSystemRebootReply(std::string_view xml, OnvifSystemRebootResponse& response);
// For operations whose response element carries nothing Orvane reads.
SoapReplyStatus ParseEmptyReply(std::string_view xml, std::string_view responseName);

}  // namespace orvane
