#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Replies of the ONVIF media service (ver10), reduced to what the quick view shows.
// Same conventions as OnvifResponses.h: trimmed UTF-8 texts, missing elements empty.

struct OnvifVideoEncoderConfiguration {
    std::string token;
    std::string Name;
    std::string Encoding;  // "H264", "JPEG", "MPEG4", "H265"
    int Width = 0;
    int Height = 0;
    int FrameRateLimit = 0;
    int BitrateLimit = 0;  // kbit/s
};

struct OnvifProfile {
    std::string token;
    std::string Name;
    std::optional<OnvifVideoEncoderConfiguration> VideoEncoderConfiguration;
};

struct OnvifProfilesResponse {
    std::vector<OnvifProfile> Profiles;
};

struct OnvifMediaUriResponse {
    std::string Uri;
};

// The service addresses GetCapabilities names; empty when the device left one out.
struct OnvifCapabilitiesResponse {
    std::string DeviceXAddr;
    std::string MediaXAddr;
};

}  // namespace orvane
