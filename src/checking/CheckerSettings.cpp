#include "checking/CheckerSettings.h"

#include "core/Settings.h"

namespace orvane {

void RegisterCheckerDefaults(Settings& settings)
{
    settings.RegisterDefault(settings_keys::SetupCode, kBuiltInSetupCode);
}

std::string CheckerSetupCode(const Settings& settings)
{
    std::string code = settings.Get(settings_keys::SetupCode);
    return code.empty() && !settings.HasValue(settings_keys::SetupCode) ? std::string(kBuiltInSetupCode) : code;
}

}  // namespace orvane
