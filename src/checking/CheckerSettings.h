#pragma once

// Settings the device checker is given, with their built-in defaults.
//
// Threads: pure functions.

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class Settings;

namespace settings_keys {
// The code the setup pages of VekNModel devices ask for before they answer a login
// check. Devices of that family share one code; an installer whose fleet was given
// another one changes it here.
inline constexpr std::string_view SetupCode = "Checker/SetupCode";
// Where a site login may be sent in clear text (see ClearTextLogins).
inline constexpr std::string_view ClearTextLogins = "Checker/ClearTextLogins";
}  // namespace settings_keys

inline constexpr std::string_view kBuiltInSetupCode = "3269793";

// Where a site login that a device has not taken before may be sent in clear text
// (HTTP Basic, a query string, WS-Security PasswordText). Devices are asked by
// challenge-response first wherever they offer it (HTTP Digest, WS-Security
// PasswordDigest); clear text is only the fall-back for devices that offer none. A
// device's own login and the one remembered for it are sent as the device takes them.
enum class ClearTextLogins {
    Never,          // "never": only by challenge-response
    MakerFamilies,  // "maker": also to the maker's families that take nothing else (the default)
    Everywhere,     // "all": also to other makers' devices
};

// The setting's text and back; an unknown text gives nothing.
std::string_view ToSettingText(ClearTextLogins value);
std::optional<ClearTextLogins> ClearTextLoginsFromText(std::string_view text);

// Registers the checker's defaults in `settings`; calling it again changes nothing.
void RegisterCheckerDefaults(Settings& settings);

// The setup code `settings` hold (the built-in code unless a user set another).
std::string CheckerSetupCode(const Settings& settings);

// Where `settings` allow site logins in clear text (the default when unset or unknown).
ClearTextLogins CheckerClearTextLogins(const Settings& settings);

}  // namespace orvane
