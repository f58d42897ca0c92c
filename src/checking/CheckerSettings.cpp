/*
 * Holds the checker's two settings: the setup code and where clear-text logins may go. The stored
 * text maps to the enum through ToSettingText. Any unknown or missing text falls back to
 * MakerFamilies.
 */
#include "checking/CheckerSettings.h"

#include "core/Settings.h"

namespace orvane {

void RegisterCheckerDefaults(Settings& settings)
{
    settings.RegisterDefault(settings_keys::SetupCode, kBuiltInSetupCode);
    settings.RegisterDefault(settings_keys::ClearTextLogins, ToSettingText(ClearTextLogins::MakerFamilies));
}

std::string_view ToSettingText(ClearTextLogins value)
{
    switch (value) {
    case ClearTextLogins::Never: return "never";
    case ClearTextLogins::MakerFamilies: return "maker";
    case ClearTextLogins::Everywhere: return "all";
    }
    // Reached only for a value outside the three enumerators.
    return "maker";
}

std::optional<ClearTextLogins> ClearTextLoginsFromText(std::string_view text)
{
    // The comparison is exact and case-sensitive, so "Never" gives nothing.
    for (ClearTextLogins value : {ClearTextLogins::Never, ClearTextLogins::MakerFamilies, ClearTextLogins::Everywhere})
        if (ToSettingText(value) == text)
            return value;
    return std::nullopt;
}

ClearTextLogins CheckerClearTextLogins(const Settings& settings)
{
    return ClearTextLoginsFromText(settings.Get(settings_keys::ClearTextLogins))
        .value_or(ClearTextLogins::MakerFamilies);
}

std::string CheckerSetupCode(const Settings& settings)
{
    std::string code = settings.Get(settings_keys::SetupCode);
    // Falls back to the built-in code only when HasValue reports no stored value; a stored empty
    // code is returned as it is.
    return code.empty() && !settings.HasValue(settings_keys::SetupCode) ? std::string(kBuiltInSetupCode) : code;
}

}  // namespace orvane
