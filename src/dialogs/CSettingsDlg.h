#pragma once

// "Settings": what an installer sets once per site.
// - Site logins: the ordered list the checker (and discovery's ONVIF look-up) offer a
//   device whose own login is refused; the maker's factory login first unless removed.
//   The dialog says where the passwords are kept: the system's secret store, or, when
//   there is none, only while Orvane runs.
// - Discovery: extra unicast targets (addresses and CIDR ranges, checked as typed, at
//   most a /16 in all), the unicast pace, and which search kinds run at start.
// - Model list: the update server (empty: none; update from a file), and the
//   installed list's version and date.
//
// The dialog edits a SiteSettingsForm; OK hands it to Context::apply, which stores it
// (see ReadSiteSettings and WriteSiteSettings). When that reports a problem (the
// secret store refused the passwords, the settings file could not be written) the
// dialog stays open and says so, with where the passwords are kept now; a second OK
// closes it. Searches started afterwards use the new values.
//
// Threads: user-interface thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>

#include "checking/CheckerSettings.h"
#include "core/ModelListVersion.h"
#include "core/SiteLogins.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orvane {

class Settings;

namespace settings_keys {
// Which searches run when Orvane starts: "all", "maker" (the default) or "onvif".
inline constexpr std::string_view DiscoveryStartKinds = "Discovery/StartKinds";
}  // namespace settings_keys

// The entries of the search-kind tool window, in its order.
inline constexpr int kStartKindAll = 0;
inline constexpr int kStartKindMaker = 1;
inline constexpr int kStartKindOnvif = 2;
// "all", "maker", "onvif" to an entry, and back; anything else is the maker's search.
int StartKindFromText(std::string_view text);
std::string StartKindText(int kind);

struct SiteSettingsForm {
    std::vector<SiteLogin> logins;
    std::string targets;
    int unicastRate = 0;
    int startKind = kStartKindMaker;
    std::string updateServer;
    ClearTextLogins clearText = ClearTextLogins::MakerFamilies;
};

// Everything but the logins, from and to `settings`.
SiteSettingsForm ReadSiteSettings(const Settings& settings);
void WriteSiteSettings(const SiteSettingsForm& form, Settings& settings);

// Why `address` cannot be an update server; empty when it can (empty text too: none).
std::string CheckUpdateServer(std::string_view address);

class CSettingsDlg final : public QDialog {
    Q_OBJECT
public:
    // Asks for a user name and a password (title, and the texts to start with); false: cancelled.
    using LoginPrompt =
        std::function<bool(QWidget* parent, const QString& title, std::string& user, std::string& password)>;

    // What storing the accepted form came to.
    struct ApplyResult {
        bool secretsPersistent = true;  // the passwords went to the system's secret store
        std::string problem;            // what went wrong, for the user; empty: nothing
    };

    struct Context {
        bool secretsPersistent = false;           // the system's secret store answers
        std::optional<ModelListStamp> modelList;  // the installed list; nothing: none readable
        SiteLogin factory;                        // the maker's default login
        LoginPrompt promptLogin;                  // empty: the "Account" dialog
        // Stores the form when OK is pressed; empty: the caller stores Form() itself.
        std::function<ApplyResult(const SiteSettingsForm&)> apply;
    };

    CSettingsDlg(SiteSettingsForm form, Context context, QWidget* parent = nullptr);

    // The form as of the last OK (the initial one before that).
    const SiteSettingsForm& Form() const { return form_; }

    void accept() override;

    // Site logins: the list as shown, and its buttons.
    QListWidget* LoginList() const { return logins_; }
    QLabel* SecretStoreNote() const { return secretNote_; }
    // Why the last OK could not store everything; hidden while nothing went wrong.
    QLabel* ApplyProblem() const { return applyProblem_; }
    bool AddLogin();
    bool EditLogin();
    void RemoveLogin();
    void MoveLogin(int step);
    void RestoreFactoryLogin();

    QLineEdit* TargetsEdit() const { return targets_; }
    QLabel* TargetsStatus() const { return targetsStatus_; }
    QSpinBox* UnicastRate() const { return rate_; }
    QComboBox* StartKinds() const { return startKinds_; }
    QComboBox* ClearTextChoice() const { return clearText_; }
    QLineEdit* UpdateServerEdit() const { return server_; }
    QLabel* UpdateServerStatus() const { return serverStatus_; }
    QLabel* ModelListLabel() const { return listVersion_; }
    QPushButton* OkButton() const;

private:
    void ShowLogins(int current);
    void Validate();
    bool Prompt(const QString& title, std::string& user, std::string& password);

    SiteSettingsForm form_;
    Context context_;
    std::vector<SiteLogin> editing_;
    QListWidget* logins_;
    QLabel* secretNote_;
    QLabel* applyProblem_;
    bool problemShown_ = false;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* remove_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* factory_;
    QLineEdit* targets_;
    QLabel* targetsStatus_;
    QSpinBox* rate_;
    QComboBox* startKinds_;
    QComboBox* clearText_;
    QLineEdit* server_;
    QLabel* serverStatus_;
    QLabel* listVersion_;
};

}  // namespace orvane
