#pragma once

// Settings of discovery beyond the search library's: the logins that devices of two
// OEM customers ship with. They used to be built in; they are settings with the same
// values now, so a customer that changes its factory login needs no new build.
//
// Threads: callable from any thread (Settings is thread-safe).

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Settings;

namespace settings_keys {
inline constexpr std::string_view TavenUserName = "CustomerLogin/TAVEN/UserName";
inline constexpr std::string_view TavenPassword = "CustomerLogin/TAVEN/Password";
inline constexpr std::string_view RudaxUserName = "CustomerLogin/RUDAX/UserName";
inline constexpr std::string_view RudaxPassword = "CustomerLogin/RUDAX/Password";
}  // namespace settings_keys

// Registers the defaults above ("admin"/"6284" and "ADMIN"/"6284"). Idempotent.
void RegisterDiscoveryDefaults(Settings& settings);

struct DeviceLogin {
    std::string userName;
    std::string password;
};

// The factory login of devices of `customer` ("TAVEN" or "RUDAX", exactly), read from
// Settings::Global(); nothing for every other customer.
std::optional<DeviceLogin> CustomerLogin(std::string_view customer);

}  // namespace orvane
