#pragma once

#include <string_view>

#include "onvif/OnvifMediaResponses.h"
#include "onvif/OnvifParsers.h"

namespace orvane {

// Reply parsers for the media service and GetCapabilities, with the rules of
// OnvifParsers.h: elements matched by local name, Malformed for anything that is not
// an envelope with the expected response or a fault, never a throw or crash.
SoapReplyStatus ParseCapabilitiesReply(std::string_view xml, OnvifCapabilitiesResponse& response);
SoapReplyStatus ParseProfilesReply(std::string_view xml, OnvifProfilesResponse& response);
SoapReplyStatus ParseSnapshotUriReply(std::string_view xml, OnvifMediaUriResponse& response);

}  // namespace orvane
