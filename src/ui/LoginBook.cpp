/*
 * Holds the site logins and each device's remembered login, loading both from the settings and the
 * secret store at construction. Site logins are read and swapped under lock_. Remembered logins
 * may be recorded from any thread through Remember, which gathers writes: saveQueued_ queues at
 * most one SaveRemembered on the object's thread. SaveRemembered writes only when that flag was
 * set, so the destructor's call writes only pending changes.
 */
#include "ui/LoginBook.h"

#include <QMetaObject>

#include "checking/CheckerSettings.h"
#include "commands/DeviceCtrler.h"
#include "core/CredentialStore.h"
#include "core/DeviceCommonInfo.h"
#include "core/Settings.h"

namespace orvane {

LoginBook::LoginBook(Settings& settings, ICredentialStore& store, QObject* parent)
    : QObject(parent), settings_(settings), store_(store)
{
    siteLogins_ = LoadSiteLogins(settings_, store_);
    // A missing secret leaves remembered_ as constructed.
    if (const std::optional<std::string> secret = store_.Read(kDeviceLoginsSecret))
        remembered_.Load(*secret);
}

LoginBook::~LoginBook()
{
    SaveRemembered();
}

std::vector<SiteLogin> LoginBook::SiteLogins() const
{
    std::lock_guard guard(lock_);
    return siteLogins_;
}

bool LoginBook::SetSiteLogins(const std::vector<SiteLogin>& logins)
{
    // The store is written and read back outside lock_; the lock is held only to swap the vector,
    // so readers never wait on the store.
    const bool stored = SaveSiteLogins(logins, settings_, store_);
    // Read back, so the factory entry takes the settings' login and the cut applies.
    std::vector<SiteLogin> kept = LoadSiteLogins(settings_, store_);
    std::lock_guard guard(lock_);
    siteLogins_ = std::move(kept);
    return stored;
}

Credential LoginBook::StartingLogin() const
{
    return {settings_.DefaultUserName(), settings_.DefaultPassword()};
}

CheckerLogins LoginBook::CheckerLoginsForSearch()
{
    CheckerLogins logins;
    // Values are copied now, so later site-login changes reach only the next search. The two
    // callbacks capture this, so the book must outlive the checker's use of them.
    logins.site = SiteCredentials(SiteLogins());
    logins.startingLogin = StartingLogin();
    logins.clearText = CheckerClearTextLogins(settings_);
    logins.remembered = [this](const std::string& mac) { return Remembered(mac); };
    logins.accepted = [this](const std::string& mac, const Credential& login) { Remember(mac, login); };
    return logins;
}

std::optional<Credential> LoginBook::Remembered(const std::string& mac) const
{
    return remembered_.Find(mac);
}

void LoginBook::Remember(const std::string& mac, const Credential& login)
{
    // A new device taking the starting login is skipped; once it has a remembered login, a return
    // to the starting login is recorded.
    if (!remembered_.Find(mac) && login == StartingLogin())
        return;
    // When RememberedLogins::Remember returns false, no save is queued.
    if (!remembered_.Remember(mac, login))
        return;
    // Many devices accept a login in one round: one write for all of them.
    if (saveQueued_.exchange(true))
        return;
    // Queued to the object's thread, so the store is written there even when Remember runs
    // elsewhere.
    QMetaObject::invokeMethod(
        this, [this] { SaveRemembered(); }, Qt::QueuedConnection);
}

void LoginBook::KeepLogin(DeviceCtrler& ctrler, const std::string& mac, const Credential& login)
{
    if (mac.empty())
        return;
    Remember(mac, login);
    // The controller finds the record by a lookup that holds only the MAC.
    DeviceCommonInfo lookup;
    lookup.SetMAC(mac);
    ctrler.LoginDevice(login.userName, login.password, lookup);
}

void LoginBook::SaveRemembered()
{
    // Clearing the flag first lets a Remember during the write queue a new save. With nothing
    // queued, as after an earlier save, no write happens.
    if (!saveQueued_.exchange(false))
        return;
    store_.Write(kDeviceLoginsSecret, remembered_.Encode());
}

bool LoginBook::Persistent() const
{
    return store_.Persistent();
}

}  // namespace orvane
