#pragma once

// The settings file: the values a user stored (Settings::StoredValues), one
// "key = value" a line, read at start-up by the desktop application and by
// orvane-scan, written by the Settings dialog. Defaults are not written, so a key
// the user never set follows the program's default. docs/settings.md lists every key.
//
// Values are UTF-8; a backslash, a line break or a carriage return in a value is
// written as "\\", "\n" or "\r". Lines starting with '#' and blank lines are skipped.
// The file holds no password: those live in the secret store (CredentialStore.h).
//
// Threads: pure functions apart from the file access; callable from any thread.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/Settings.h"

namespace orvane {

inline constexpr const char* kSettingsFileName = "settings.conf";

// UserConfigFolder()/settings.conf; empty when there is no such folder.
std::filesystem::path DefaultSettingsFile();

// The values of the text; lines that are no "key = value" are skipped.
Settings::ValueMap ParseSettingsText(std::string_view text);
std::string FormatSettingsText(const Settings::ValueMap& values);

// False when the file cannot be read (a missing file is no error: `values` stays empty).
bool ReadSettingsFile(const std::filesystem::path& path, Settings::ValueMap& values);
// Writes through a temporary file and a rename, readable by its owner only.
bool WriteSettingsFile(const std::filesystem::path& path, const Settings::ValueMap& values);

}  // namespace orvane
