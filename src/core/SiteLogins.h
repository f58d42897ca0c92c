#pragma once

// The logins Orvane tries on devices.
//
// - Site logins: an ordered list an installer sets once per site (the maker's factory
//   login first, unless removed). The checker, and discovery's ONVIF look-up, try them
//   in order on a device whose own login is refused, before it shows " Need Login".
//   The user names live in the settings (SiteLogins/Count, SiteLogins/<n>/UserName,
//   SiteLogins/<n>/Factory); the passwords only in the secret store, as one secret
//   ("site-login-passwords") that pairs each password with its user name, so names and
//   passwords cannot drift apart when the settings file and the store are of different
//   ages. The factory entry's password is the Login/Password setting.
// - Remembered logins: the login a device last accepted, by its hardware address, kept
//   in the secret store as one secret ("device-logins") and used again after a Refresh
//   or a restart.
//
// Bound: a check offers a device at most kMaxLoginTries logins (its remembered one,
// the one it was given by hand, then the site logins), because many cameras lock an
// account after a few refusals. See LoginCandidates.
//
// Threads: the free functions are pure or take what they read as arguments;
// RememberedLogins may be called from any thread.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class ICredentialStore;
class Settings;

namespace settings_keys {
inline constexpr std::string_view SiteLoginCount = "SiteLogins/Count";
}  // namespace settings_keys

// "SiteLogins/<n>/UserName" and "SiteLogins/<n>/Factory", n counting from 1.
std::string SiteLoginKey(int position, std::string_view field);

// User name and password pairs of the site logins.
inline constexpr const char* kSiteLoginsSecret = "site-login-passwords";
// Earlier versions kept the passwords alone, in list order; read once and replaced.
inline constexpr const char* kSiteLoginsPositionalSecret = "site-logins";
inline constexpr const char* kDeviceLoginsSecret = "device-logins";
// Logins one check offers a device, at most.
inline constexpr int kMaxLoginTries = 3;
// A longer list is cut when saved: nobody types more, and every entry costs tries.
inline constexpr int kMaxSiteLogins = 16;

struct Credential {
    std::string userName;
    std::string password;
    bool operator==(const Credential&) const = default;
};
using CredentialList = std::vector<Credential>;

struct SiteLogin {
    Credential login;
    // The maker's factory login: its password is the Login/Password setting, never a secret.
    bool factory = false;
    bool operator==(const SiteLogin&) const = default;
};

// The list as stored; without a stored list, the factory login alone. Each entry takes
// the password stored under its user name (the n-th entry of a name the n-th password
// stored for that name); one the store does not give back (no secret store since, or a
// name the store never saw) keeps an empty password. Passwords an earlier version kept
// by position are paired by position once and stored by name.
std::vector<SiteLogin> LoadSiteLogins(const Settings& settings, ICredentialStore& store);
// Stores the list (user names in `settings`, passwords in `store`). False when the
// store refused the passwords; the settings are written anyway.
bool SaveSiteLogins(const std::vector<SiteLogin>& logins, Settings& settings, ICredentialStore& store);
// The factory entry as `settings` gives it.
SiteLogin FactorySiteLogin(const Settings& settings);
// The logins to try, in order, with duplicates left out.
CredentialList SiteCredentials(const std::vector<SiteLogin>& logins);

// Fields joined into one secret and back: one field a line, backslash, newline and
// carriage return escaped. Decoding text that was not encoded so still gives fields.
std::string EncodeSecretFields(const std::vector<std::string>& fields);
std::vector<std::string> DecodeSecretFields(std::string_view text);

// The logins a check offers a device, in order, at most `maxTries`:
// - its own login first when it is not `startingLogin` (a user or a check gave it);
// - the login remembered for it;
// - the site logins.
// Repeats are left out. With nothing left (an empty site list and a device that still
// has the starting login), one empty login, so the device is asked without one.
CredentialList LoginCandidates(const Credential& own, const std::optional<Credential>& remembered,
                               const CredentialList& site, const Credential& startingLogin, int maxTries);

// The login each device last accepted, by upper-case hardware address.
class RememberedLogins {
public:
    // Replaces the contents with the secret text Encode() made.
    void Load(std::string_view secret);
    std::string Encode() const;

    std::optional<Credential> Find(std::string_view mac) const;
    // True when this changed what is remembered for `mac` (an empty address is ignored).
    bool Remember(std::string_view mac, const Credential& login);
    std::size_t Size() const;

private:
    mutable std::mutex lock_;
    std::map<std::string, Credential, std::less<>> logins_;
};

}  // namespace orvane
