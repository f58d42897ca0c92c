#pragma once

// Settings the device checker is given, with their built-in defaults.
//
// Threads: pure functions.

#include <string>
#include <string_view>

namespace orvane {

class Settings;

namespace settings_keys {
// The code the setup pages of VekNModel devices ask for before they answer a login
// check. Devices of that family share one code; an installer whose fleet was given
// another one changes it here.
inline constexpr std::string_view SetupCode = "Checker/SetupCode";
}  // namespace settings_keys

inline constexpr std::string_view kBuiltInSetupCode = "3269793";

// Registers the checker's defaults in `settings`; calling it again changes nothing.
void RegisterCheckerDefaults(Settings& settings);

// The setup code `settings` hold (the built-in code unless a user set another).
std::string CheckerSetupCode(const Settings& settings);

}  // namespace orvane
