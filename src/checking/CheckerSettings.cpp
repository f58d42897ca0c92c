#include "checking/CheckerSettings.h"

#include <mutex>

#include "core/Settings.h"

namespace orvane {

namespace {

constexpr std::string_view kBuiltInSetupCode = "3269793";

}  // namespace

void RegisterCheckerDefaults(Settings& settings)
{
    settings.RegisterDefault(settings_keys::SetupCode, kBuiltInSetupCode);
}

std::string CheckerSetupCode()
{
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterCheckerDefaults(Settings::Global()); });
    return Settings::Global().Get(settings_keys::SetupCode);
}

}  // namespace orvane
