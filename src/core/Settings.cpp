/*
 * Two maps share one shared mutex: values_ holds what was stored and defaults_ what was
 * registered, and Get looks in values_ before defaults_. Readers take the mutex shared and writers
 * take it exclusively. Every getter returns a copy, so nothing handed out refers into the maps.
 */
#include "core/Settings.h"

#include <mutex>

namespace orvane {

Settings::Settings()
{
    RegisterCoreDefaults();
}

Settings& Settings::Global()
{
    // A function-local static is built once, on the first call, and its initialization is
    // thread-safe.
    static Settings settings;
    return settings;
}

void Settings::RegisterCoreDefaults()
{
    // The factory login of the maker's devices; users whose fleet uses another
    // login change it here instead of typing it per device.
    defaults_.emplace(settings_keys::UserName, kFactoryUserName);
    // emplace never overwrites, but on a fresh object both keys are absent, so both defaults land.
    defaults_.emplace(settings_keys::Password, kFactoryPassword);
}

std::string Settings::Get(std::string_view key) const
{
    std::shared_lock lock(lock_);
    // A stored value wins even when it is empty text: Set(key, "") hides the default until Reset.
    if (auto it = values_.find(key); it != values_.end())
        return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end())
        return it->second;
    return {};
}

std::string Settings::Default(std::string_view key) const
{
    std::shared_lock lock(lock_);
    auto it = defaults_.find(key);
    return it != defaults_.end() ? it->second : std::string{};
}

bool Settings::HasValue(std::string_view key) const
{
    std::shared_lock lock(lock_);
    return values_.find(key) != values_.end();
}

void Settings::Set(std::string_view key, std::string_view value)
{
    std::unique_lock lock(lock_);
    values_.insert_or_assign(std::string(key), std::string(value));
}

void Settings::Reset(std::string_view key)
{
    std::unique_lock lock(lock_);
    if (auto it = values_.find(key); it != values_.end())
        values_.erase(it);
}

void Settings::RegisterDefault(std::string_view key, std::string_view value)
{
    std::unique_lock lock(lock_);
    defaults_.insert_or_assign(std::string(key), std::string(value));
}

Settings::ValueMap Settings::StoredValues() const
{
    std::shared_lock lock(lock_);
    // Returns a copy, so a caller may Reset keys while iterating over the result.
    return values_;
}

void Settings::LoadValues(const ValueMap& values)
{
    std::unique_lock lock(lock_);
    // Replaces values_ wholesale: a key absent from `values` loses its stored value and falls back
    // to its default.
    values_ = values;
}

}  // namespace orvane
