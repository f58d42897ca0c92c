#pragma once

// Stores what the Settings dialog accepted: the values in `settings` and the settings
// file, the site logins through the book of logins (names in the settings, passwords
// in the secret store). Says what could not be stored, for the dialog to show; what
// could not be stored still applies until Orvane ends.
//
// Threads: user-interface thread only (the book's store is called there).

#include <filesystem>

#include "dialogs/CSettingsDlg.h"

namespace orvane {

class LoginBook;
class Settings;

CSettingsDlg::ApplyResult ApplySiteSettings(const SiteSettingsForm& form, Settings& settings, LoginBook& logins,
                                            const std::filesystem::path& settingsFile);

}  // namespace orvane
