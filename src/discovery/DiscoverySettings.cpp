/*
 * Builds the discovery logins from settings. Each key falls back to the built-in value of a
 * default-constructed DiscoveryLogins, and the customer logins' built-in values are registered as
 * setting defaults.
 */
#include "discovery/DiscoverySettings.h"

namespace orvane {
namespace {

std::string ValueOr(const Settings& settings, std::string_view key, const std::string& fallback)
{
    std::string value = settings.Get(key);
    // Falls back only when Get gives empty text and HasValue reports no value, so a key that holds
    // empty text keeps it.
    return value.empty() && !settings.HasValue(key) ? fallback : value;
}

}  // namespace

std::optional<Credential> DiscoveryLogins::CustomerLogin(std::string_view customer) const
{
    // The comparison is exact and case-sensitive; any other spelling gives nothing, and the device
    // keeps the default login.
    if (customer == "TAVEN")
        return taven;
    if (customer == "RUDAX")
        return rudax;
    return std::nullopt;
}

void RegisterDiscoveryDefaults(Settings& settings)
{
    // Registered defaults and fallbacks both come from this one default-constructed value; the
    // new-device login is not registered here.
    const DiscoveryLogins builtIn;
    settings.RegisterDefault(settings_keys::TavenUserName, builtIn.taven.userName);
    settings.RegisterDefault(settings_keys::TavenPassword, builtIn.taven.password);
    settings.RegisterDefault(settings_keys::RudaxUserName, builtIn.rudax.userName);
    settings.RegisterDefault(settings_keys::RudaxPassword, builtIn.rudax.password);
}

DiscoveryLogins DiscoveryLoginsFromSettings(const Settings& settings)
{
    const DiscoveryLogins builtIn;
    DiscoveryLogins logins;
    logins.newDevice = {ValueOr(settings, settings_keys::UserName, builtIn.newDevice.userName),
                        ValueOr(settings, settings_keys::Password, builtIn.newDevice.password)};
    logins.taven = {ValueOr(settings, settings_keys::TavenUserName, builtIn.taven.userName),
                    ValueOr(settings, settings_keys::TavenPassword, builtIn.taven.password)};
    logins.rudax = {ValueOr(settings, settings_keys::RudaxUserName, builtIn.rudax.userName),
                    ValueOr(settings, settings_keys::RudaxPassword, builtIn.rudax.password)};
    return logins;
}

}  // namespace orvane
