#pragma once

// Process-wide key/value settings with registered defaults.
//
// Threads: every member may be called from any thread; each call takes the
// settings' own lock briefly and returns copies. The core never writes to disk:
// an outer layer (the desktop application) loads the stored values with
// LoadValues() at start-up and persists StoredValues() when the user changes them.
//
// Values are UTF-8 text. A key without a stored value answers its registered
// default, and a key with neither answers empty text.

#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace orvane {

namespace settings_keys {
// The login every device a search finds starts with, until the user or a check sets another.
inline constexpr std::string_view UserName = "Login/UserName";
inline constexpr std::string_view Password = "Login/Password";
}  // namespace settings_keys

// Their defaults: the factory login of the maker's devices.
inline constexpr std::string_view kFactoryUserName = "admin";
inline constexpr std::string_view kFactoryPassword = "qilto";

class Settings {
public:
    using ValueMap = std::map<std::string, std::string, std::less<>>;

    // A fresh object knows the core's defaults (see RegisterCoreDefaults).
    Settings();

    // The one object the desktop application loads at start-up. Only the application's
    // start-up reads it; it passes the values down as options.
    static Settings& Global();

    // The stored value, else the registered default, else empty text.
    std::string Get(std::string_view key) const;
    // The registered default of `key`, or empty text.
    std::string Default(std::string_view key) const;
    // True when a value (not only a default) is stored under `key`.
    bool HasValue(std::string_view key) const;

    void Set(std::string_view key, std::string_view value);
    // Forgets the stored value so the key answers its default again.
    void Reset(std::string_view key);
    // Registers (or replaces) the default a key answers when no value is stored.
    void RegisterDefault(std::string_view key, std::string_view value);

    // Stored values only, for the outer layer to persist.
    ValueMap StoredValues() const;
    // Replaces every stored value by `values` (defaults stay).
    void LoadValues(const ValueMap& values);

    // Shorthands for the default device login.
    std::string DefaultUserName() const { return Get(settings_keys::UserName); }
    std::string DefaultPassword() const { return Get(settings_keys::Password); }

private:
    void RegisterCoreDefaults();

    mutable std::shared_mutex lock_;
    ValueMap values_;
    ValueMap defaults_;
};

}  // namespace orvane
