#pragma once

#include <string>

#include "core/DeviceCommonInfo.h"
#include "devsim/Simulator.h"

namespace orvane::test {

// What the application's background checker makes of the maker's device `mac` as it
// is now (its current address and ports) when it holds the login `user`/`password`:
// one real check of a record in a database of its own.
DeviceStatus CheckedStatus(const devsim::Simulator& simulator, const std::string& mac, const std::string& user,
                           const std::string& password);

}  // namespace orvane::test
