#pragma once

// The logins a device found by a search starts with: the default login of the settings,
// or, for devices of two OEM customers, the factory login they ship with. The customer
// logins used to be built in; they are settings with the same values now, so a customer
// that changes its factory login needs no new build.
//
// Threads: plain values and pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "core/SiteLogins.h"

namespace orvane {

namespace settings_keys {
inline constexpr std::string_view TavenUserName = "CustomerLogin/TAVEN/UserName";
inline constexpr std::string_view TavenPassword = "CustomerLogin/TAVEN/Password";
inline constexpr std::string_view RudaxUserName = "CustomerLogin/RUDAX/UserName";
inline constexpr std::string_view RudaxPassword = "CustomerLogin/RUDAX/Password";
}  // namespace settings_keys

// Without settings, each holds the built-in default of its setting.
struct DiscoveryLogins {
    Credential newDevice{std::string(kFactoryUserName), std::string(kFactoryPassword)};
    Credential taven{"admin", "6284"};
    Credential rudax{"ADMIN", "6284"};

    // The factory login of devices of `customer` ("TAVEN" or "RUDAX", exactly); nothing
    // for every other customer.
    std::optional<Credential> CustomerLogin(std::string_view customer) const;
};

// Registers the customer logins' defaults above in `settings`. Idempotent.
void RegisterDiscoveryDefaults(Settings& settings);

// The logins `settings` give; a key with neither value nor registered default gives the
// built-in default.
DiscoveryLogins DiscoveryLoginsFromSettings(const Settings& settings);

}  // namespace orvane
