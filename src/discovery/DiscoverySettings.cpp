#include "discovery/DiscoverySettings.h"

#include <mutex>

#include "core/Settings.h"

namespace orvane {

void RegisterDiscoveryDefaults(Settings& settings)
{
    settings.RegisterDefault(settings_keys::TavenUserName, "admin");
    settings.RegisterDefault(settings_keys::TavenPassword, "6284");
    settings.RegisterDefault(settings_keys::RudaxUserName, "ADMIN");
    settings.RegisterDefault(settings_keys::RudaxPassword, "6284");
}

std::optional<DeviceLogin> CustomerLogin(std::string_view customer)
{
    static std::once_flag registered;
    Settings& settings = Settings::Global();
    std::call_once(registered, [&] { RegisterDiscoveryDefaults(settings); });
    if (customer == "TAVEN")
        return DeviceLogin{settings.Get(settings_keys::TavenUserName), settings.Get(settings_keys::TavenPassword)};
    if (customer == "RUDAX")
        return DeviceLogin{settings.Get(settings_keys::RudaxUserName), settings.Get(settings_keys::RudaxPassword)};
    return std::nullopt;
}

}  // namespace orvane
