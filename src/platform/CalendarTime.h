#pragma once

// A moment as calendar fields, in UTC or the machine's local time, safe to call from
// several threads at once (gmtime_r/localtime_r on POSIX, gmtime_s/localtime_s on
// Windows).

#include <ctime>

namespace orvane::platform {

// False when the moment cannot be expressed (`fields` is then unspecified).
bool UtcFields(std::time_t moment, std::tm& fields);
bool LocalFields(std::time_t moment, std::tm& fields);

}  // namespace orvane::platform
