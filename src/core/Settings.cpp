#include "core/Settings.h"

#include <mutex>

namespace orvane {

Settings::Settings()
{
    RegisterCoreDefaults();
}

Settings& Settings::Global()
{
    static Settings settings;
    return settings;
}

void Settings::RegisterCoreDefaults()
{
    // The factory login of the maker's devices; users whose fleet uses another
    // login change it here instead of typing it per device.
    m_defaults.emplace(settings_keys::UserName, kFactoryUserName);
    m_defaults.emplace(settings_keys::Password, kFactoryPassword);
}

std::string Settings::Get(std::string_view key) const
{
    std::shared_lock lock(m_lock);
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    if (auto it = m_defaults.find(key); it != m_defaults.end())
        return it->second;
    return {};
}

std::string Settings::Default(std::string_view key) const
{
    std::shared_lock lock(m_lock);
    auto it = m_defaults.find(key);
    return it != m_defaults.end() ? it->second : std::string{};
}

bool Settings::HasValue(std::string_view key) const
{
    std::shared_lock lock(m_lock);
    return m_values.find(key) != m_values.end();
}

void Settings::Set(std::string_view key, std::string_view value)
{
    std::unique_lock lock(m_lock);
    m_values.insert_or_assign(std::string(key), std::string(value));
}

void Settings::Reset(std::string_view key)
{
    std::unique_lock lock(m_lock);
    if (auto it = m_values.find(key); it != m_values.end())
        m_values.erase(it);
}

void Settings::RegisterDefault(std::string_view key, std::string_view value)
{
    std::unique_lock lock(m_lock);
    m_defaults.insert_or_assign(std::string(key), std::string(value));
}

Settings::ValueMap Settings::StoredValues() const
{
    std::shared_lock lock(m_lock);
    return m_values;
}

void Settings::LoadValues(const ValueMap& values)
{
    std::unique_lock lock(m_lock);
    m_values = values;
}

}  // namespace orvane
