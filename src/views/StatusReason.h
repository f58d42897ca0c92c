#pragma once

#include <cstdint>
#include <string>

#include "core/DeviceCommonInfo.h"

namespace orvane {

// The lines the status tooltip shows under the status text: what the last check
// asked, what came back, the user name it tried and when the device last answered;
// for a device the checker skips because the model list does not know its model,
// that reason. Empty when there is nothing to say (never checked, no reason kept).
std::string StatusReasonText(const DeviceCommonInfo& device);

// Seconds since 1970 as local "YYYY-MM-DD HH:MM:SS"; empty for 0 or less.
std::string FormatLocalTime(std::int64_t seconds);

}  // namespace orvane
