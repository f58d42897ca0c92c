/*
 * Stores the site login list in two halves: user names and factory markers as numbered settings
 * keys, and the non-factory passwords as one secret of alternating name and password fields, which
 * LoadSiteLogins pairs back by name. The same field encoding carries RememberedLogins, three
 * fields per device, under its own mutex. LoginCandidates merges a device's own, remembered and
 * site logins into the bounded order a check tries, with repeats left out.
 */
#include "core/SiteLogins.h"

#include <algorithm>

#include "core/CredentialStore.h"
#include "core/Settings.h"

namespace orvane {

namespace {

constexpr std::string_view kSiteLoginPrefix = "SiteLogins/";

// Digits only: non-digit or empty text gives -1. The value is capped at kMaxSiteLogins as soon as
// it passes it, which also keeps a long digit string from overflowing. Examples: "007" gives 7,
// "999" gives 16, "3a" gives -1.
int ParseCount(const std::string& text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > kMaxSiteLogins)
            return kMaxSiteLogins;
    }
    return text.empty() ? -1 : value;
}

void AddUnlessPresent(CredentialList& list, const Credential& login)
{
    // A linear search keeps the first occurrence and the original order.
    if (std::find(list.begin(), list.end(), login) == list.end())
        list.push_back(login);
}

// The secret's fields: user name, password, user name, password... of the entries that
// are no factory login, in list order.
std::string EncodePasswordsByName(const std::vector<SiteLogin>& logins)
{
    std::vector<std::string> fields;
    for (const SiteLogin& login : logins) {
        // Factory entries take their password from the Login/Password setting, so none goes into
        // the secret.
        if (login.factory)
            continue;
        fields.push_back(login.login.userName);
        fields.push_back(login.login.password);
    }
    return EncodeSecretFields(fields);
}

// The n-th entry of a user name takes the n-th password stored for that name.
void GivePasswordsByName(std::vector<SiteLogin>& logins, const std::vector<std::string>& fields)
{
    std::map<std::string, std::vector<std::string>, std::less<>> byName;
    // A trailing unpaired field is ignored. Example: fields bob, p1, ann, p2, bob, p3 give bob the
    // passwords p1 and p3; entries bob, ann, bob then take p1, p2, p3.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
        byName[fields[i]].push_back(fields[i + 1]);
    std::map<std::string, std::size_t, std::less<>> taken;
    for (SiteLogin& login : logins) {
        if (login.factory)
            continue;
        auto found = byName.find(login.login.userName);
        // The counter advances even when no password is found, so the n-th entry of a name stays
        // matched to the n-th stored password for that name.
        std::size_t& next = taken[login.login.userName];
        if (found != byName.end() && next < found->second.size())
            login.login.password = found->second[next];
        ++next;
    }
}

void GivePasswordsByPosition(std::vector<SiteLogin>& logins, const std::vector<std::string>& passwords)
{
    std::size_t next = 0;
    for (SiteLogin& login : logins) {
        if (login.factory)
            continue;
        // Only non-factory entries count as positions; surplus passwords are ignored, and entries
        // past the last password keep an empty one.
        if (next < passwords.size())
            login.login.password = passwords[next];
        ++next;
    }
}

}  // namespace

std::string SiteLoginKey(int position, std::string_view field)
{
    return std::string(kSiteLoginPrefix) + std::to_string(position) + "/" + std::string(field);
}

SiteLogin FactorySiteLogin(const Settings& settings)
{
    return SiteLogin{{settings.DefaultUserName(), settings.DefaultPassword()}, true};
}

std::vector<SiteLogin> LoadSiteLogins(const Settings& settings, ICredentialStore& store)
{
    const int count =
        settings.HasValue(settings_keys::SiteLoginCount) ? ParseCount(settings.Get(settings_keys::SiteLoginCount)) : -1;
    if (count < 0)
        return {FactorySiteLogin(settings)};
    std::vector<SiteLogin> logins;
    for (int position = 1; position <= count; ++position) {
        // A Factory marker wins over any UserName stored at the same position.
        if (settings.Get(SiteLoginKey(position, "Factory")) == "1") {
            logins.push_back(FactorySiteLogin(settings));
            continue;
        }
        SiteLogin login;
        login.login.userName = settings.Get(SiteLoginKey(position, "UserName"));
        logins.push_back(std::move(login));
    }
    // The by-name secret is preferred; the positional one is read only when no by-name secret
    // exists.
    if (const std::optional<std::string> secret = store.Read(kSiteLoginsSecret)) {
        GivePasswordsByName(logins, DecodeSecretFields(*secret));
    } else if (const std::optional<std::string> positional = store.Read(kSiteLoginsPositionalSecret)) {
        // The list order is all an earlier version kept; stored by name from now on, and
        // the old secret goes only once the new one is written, so nothing is lost.
        GivePasswordsByPosition(logins, DecodeSecretFields(*positional));
        if (store.Write(kSiteLoginsSecret, EncodePasswordsByName(logins)))
            store.Remove(kSiteLoginsPositionalSecret);
    }
    return logins;
}

bool SaveSiteLogins(const std::vector<SiteLogin>& logins, Settings& settings, ICredentialStore& store)
{
    // Entries of a longer list saved before go first, so no stale user name is left.
    for (const auto& [key, value] : settings.StoredValues())
        if (key.compare(0, kSiteLoginPrefix.size(), kSiteLoginPrefix) == 0)
            settings.Reset(key);
    // A list longer than kMaxSiteLogins is cut to its first entries, and only those get keys and
    // passwords.
    const int count = std::min<int>(static_cast<int>(logins.size()), kMaxSiteLogins);
    settings.Set(settings_keys::SiteLoginCount, std::to_string(count));
    const std::vector<SiteLogin> kept(logins.begin(), logins.begin() + count);
    for (int position = 1; position <= count; ++position) {
        const SiteLogin& login = kept[static_cast<std::size_t>(position - 1)];
        if (login.factory)
            settings.Set(SiteLoginKey(position, "Factory"), "1");
        else
            settings.Set(SiteLoginKey(position, "UserName"), login.login.userName);
    }
    const std::string secret = EncodePasswordsByName(kept);
    // With no non-factory entries the encoded text is empty, so the secret is removed instead of
    // written; the result is whatever the store reports for that call.
    const bool stored = secret.empty() ? store.Remove(kSiteLoginsSecret) : store.Write(kSiteLoginsSecret, secret);
    // Once the list is stored by name, the positional secret of an earlier version is
    // not needed (it is read only while no secret by name exists).
    if (stored)
        store.Remove(kSiteLoginsPositionalSecret);
    return stored;
}

CredentialList SiteCredentials(const std::vector<SiteLogin>& logins)
{
    CredentialList list;
    // Equal name and password pairs collapse to the first; the factory flag plays no part.
    for (const SiteLogin& login : logins)
        AddUnlessPresent(list, login.login);
    return list;
}

std::string EncodeSecretFields(const std::vector<std::string>& fields)
{
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Fields are joined with newlines, not terminated, so an empty list and a list of one
        // empty field both encode to empty text.
        if (i > 0)
            text += '\n';
        for (char c : fields[i]) {
            switch (c) {
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            default: text += c;
            }
        }
    }
    return text;
}

std::vector<std::string> DecodeSecretFields(std::string_view text)
{
    std::vector<std::string> fields;
    // Empty text decodes to no fields, never to one empty field.
    if (text.empty())
        return fields;
    std::string field;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only an unescaped newline ends a field; an escaped "n" inside a field becomes a newline
        // character.
        if (c == '\n') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\\' && i + 1 < text.size()) {
            const char escaped = text[++i];
            field += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped;
        } else {
            field += c;
        }
    }
    // The last field is pushed after the loop, so text ending in a newline yields a final empty
    // field.
    fields.push_back(std::move(field));
    return fields;
}

CredentialList LoginCandidates(const Credential& own, const std::optional<Credential>& remembered,
                               const CredentialList& site, const Credential& startingLogin, int maxTries)
{
    CredentialList candidates;
    // The device's own login is offered only when it differs from the starting login; a device
    // still on that login relies on the site list, which may hold it again.
    if (!(own == startingLogin))
        AddUnlessPresent(candidates, own);
    if (remembered)
        AddUnlessPresent(candidates, *remembered);
    for (const Credential& login : site)
        AddUnlessPresent(candidates, login);
    // One empty credential is offered when nothing else is left.
    if (candidates.empty())
        candidates.push_back(Credential{});
    // A maxTries of 0 or less means no cut. Example: own, remembered and four distinct site logins
    // with maxTries 3 leave own, remembered and the first site login.
    if (maxTries > 0 && candidates.size() > static_cast<std::size_t>(maxTries))
        candidates.resize(static_cast<std::size_t>(maxTries));
    return candidates;
}

void RememberedLogins::Load(std::string_view secret)
{
    const std::vector<std::string> fields = DecodeSecretFields(secret);
    std::map<std::string, Credential, std::less<>> logins;
    // Fields come in triples of address, user name and password; an incomplete last triple is
    // dropped and an empty address is skipped. The map is built before the lock is taken, so the
    // lock covers only the move.
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        if (!fields[i].empty())
            logins.insert_or_assign(fields[i], Credential{fields[i + 1], fields[i + 2]});
    }
    std::lock_guard lock(lock_);
    logins_ = std::move(logins);
}

std::string RememberedLogins::Encode() const
{
    std::vector<std::string> fields;
    {
        // Fields are copied under the lock; encoding happens after it is released.
        std::lock_guard lock(lock_);
        fields.reserve(logins_.size() * 3);
        for (const auto& [mac, login] : logins_) {
            fields.push_back(mac);
            fields.push_back(login.userName);
            fields.push_back(login.password);
        }
    }
    return EncodeSecretFields(fields);
}

std::optional<Credential> RememberedLogins::Find(std::string_view mac) const
{
    std::lock_guard lock(lock_);
    auto it = logins_.find(mac);
    if (it == logins_.end())
        return std::nullopt;
    return it->second;
}

bool RememberedLogins::Remember(std::string_view mac, const Credential& login)
{
    if (mac.empty())
        return false;
    std::lock_guard lock(lock_);
    auto it = logins_.find(mac);
    // Remembering the same login again returns false without writing.
    if (it != logins_.end() && it->second == login)
        return false;
    logins_.insert_or_assign(std::string(mac), login);
    return true;
}

std::size_t RememberedLogins::Size() const
{
    std::lock_guard lock(lock_);
    return logins_.size();
}

}  // namespace orvane
