#pragma once

// The logins Orvane keeps between runs: the site logins (the Settings dialog edits
// them) and the login each device last accepted, by hardware address (a Log In, a
// site login, or the password Quick Setup set). Both go to the secret store; the
// settings hold only the site logins' user names.
//
// The checker reads them through CheckerLoginsForSearch(), taken at each search
// start, so a changed list applies from the next search.
//
// Threads: construct, SetSiteLogins, SiteLogins and destroy on the user-interface
// thread (the store is called there). Remember, Remembered and the functions inside
// CheckerLogins may be called from any thread; a change is written to the store
// later, on the user-interface thread.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "checking/DeviceChecker.h"
#include "core/SiteLogins.h"

namespace orvane {

class DeviceCtrler;
class ICredentialStore;
class Settings;

class LoginBook final : public QObject {
    Q_OBJECT
public:
    // Neither is owned; both must outlive the book. Loads what the store holds.
    LoginBook(Settings& settings, ICredentialStore& store, QObject* parent = nullptr);
    ~LoginBook() override;

    std::vector<SiteLogin> SiteLogins() const;
    // Stores the list (user names in the settings, passwords in the store).
    bool SetSiteLogins(const std::vector<SiteLogin>& logins);

    // What checks offer devices from now on.
    CheckerLogins CheckerLoginsForSearch();
    // The login a new record starts with (the factory login of the settings).
    Credential StartingLogin() const;

    std::optional<Credential> Remembered(const std::string& mac) const;
    // Remembers that the device took `login`. A device that takes the starting login
    // and had nothing remembered is not written down: every record starts with it.
    void Remember(const std::string& mac, const Credential& login);
    // A device took `login` outside a check (Quick Setup gave it a new password): the
    // record in the database gets it (through `ctrler`) and it is remembered.
    void KeepLogin(DeviceCtrler& ctrler, const std::string& mac, const Credential& login);
    // Writes the remembered logins to the store now if they changed.
    void SaveRemembered();

    bool Persistent() const;
    ICredentialStore& Store() { return store_; }

private:
    Settings& settings_;
    ICredentialStore& store_;
    mutable std::mutex lock_;  // guards siteLogins_
    std::vector<SiteLogin> siteLogins_;
    RememberedLogins remembered_;
    std::atomic<bool> saveQueued_{false};
};

}  // namespace orvane
