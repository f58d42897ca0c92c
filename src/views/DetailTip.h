#pragma once

#include <string>
#include <string_view>

#include "core/KeyValueList.h"

namespace orvane {

// The text shown while a device has told nothing about itself yet.
inline constexpr std::string_view kNoDetailTip = "Detail informations are not retreived yet";

// The HTML table shown as the tip of a grid row, from the device's configuration
// list: one block per channel and stream that has a codec or a resolution, the
// ports, and the supported functions. A list with neither streams nor ports gives
// kNoDetailTip. Values from the device are written with &, < and > as entities so
// that they cannot add markup to the tip.
std::string BuildDetailTip(const KeyValueList& list);

}  // namespace orvane
