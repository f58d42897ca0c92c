/*
 * Writes the accepted settings into memory first, then stores the logins and writes the file; each
 * storage failure adds a sentence to result.problem, and nothing already applied is undone.
 */
#include "ui/SiteSettingsApply.h"

#include "core/AppFolders.h"
#include "core/CredentialStore.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "ui/LoginBook.h"

namespace orvane {

CSettingsDlg::ApplyResult ApplySiteSettings(const SiteSettingsForm& form, Settings& settings, LoginBook& logins,
                                            const std::filesystem::path& settingsFile)
{
    CSettingsDlg::ApplyResult result;
    WriteSiteSettings(form, settings);
    const bool secretsStored = logins.SetSiteLogins(form.logins);
    // Taken from the book whether or not storing succeeded.
    result.secretsPersistent = logins.Persistent();
    if (!secretsStored) {
        const std::string why = logins.Store().Problem();
        result.problem = "The secret store refused the passwords" + (why.empty() ? std::string() : " (" + why + ")") +
                         ". They apply until Orvane ends and must be entered again after a restart.";
    }
    if (!WriteSettingsFile(settingsFile, settings.StoredValues())) {
        // A space is added only when the login message already stands before the file message.
        result.problem += result.problem.empty() ? "" : " ";
        result.problem +=
            "The settings could not be saved to " + PathToUtf8(settingsFile) + "; they apply until Orvane ends.";
    }
    return result;
}

}  // namespace orvane
