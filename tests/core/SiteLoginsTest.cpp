/*
 * Tests site logins. The ordered list of user names, with a flag for the factory login, is kept in
 * Settings under numbered keys. The passwords go to a credential store as one secret keyed by user
 * name. Loading pairs each name with its password by name and occurrence, and moves a secret kept
 * by position to the by-name form. LoginCandidates merges the own, remembered, site and factory
 * logins under a try bound. RememberedLogins and the settings file format are also round-tripped.
 */
#include "core/SiteLogins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/CredentialStore.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"

namespace orvane {
namespace {

// The factory credential matches the user name and password that Settings gives by default.
const Credential kFactory{"admin", "qilto"};

TEST(SiteLogins, WithoutAStoredListOnlyTheFactoryLoginIsTried)
{
    Settings settings;
    MemoryCredentialStore store;
    // With no stored count, the list holds exactly one entry, the factory login.
    const std::vector<SiteLogin> logins = LoadSiteLogins(settings, store);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].factory);
    EXPECT_EQ(logins[0].login, kFactory);
}

TEST(SiteLogins, PasswordsGoToTheStoreAndNeverToTheSettings)
{
    Settings settings;
    MemoryCredentialStore store;
    const std::vector<SiteLogin> list = {
        {{"site", "pa\nss\\word"}, false}, {kFactory, true}, {{"viewer", ""}, false}, {{"night", "x=y"}, false}};
    // The passwords include a newline, a backslash, an '=' and an empty value to stress the secret
    // encoding.
    ASSERT_TRUE(SaveSiteLogins(list, settings, store));
    // No stored setting may contain any password; "pa" catches the first password and "x=y" the
    // last.
    for (const auto& [key, value] : settings.StoredValues()) {
        EXPECT_EQ(value.find("pa"), std::string::npos) << key;
        EXPECT_NE(value, "x=y") << key;
    }
    EXPECT_EQ(LoadSiteLogins(settings, store), list);

    // A shorter list leaves no stale names behind; an empty one removes the secret.
    ASSERT_TRUE(SaveSiteLogins({list[1]}, settings, store));
    // Saving a one-entry list removes the higher-numbered name keys. That entry is the factory
    // login, which has no password to store, so the secret is removed too.
    EXPECT_FALSE(settings.HasValue(SiteLoginKey(3, "UserName")));
    EXPECT_FALSE(store.Read(kSiteLoginsSecret));
    ASSERT_TRUE(SaveSiteLogins({}, settings, store));
    EXPECT_TRUE(LoadSiteLogins(settings, store).empty()) << "a removed factory login stays removed";

    // Without the secret (no store since), names come back with empty passwords.
    ASSERT_TRUE(SaveSiteLogins(list, settings, store));
    MemoryCredentialStore empty;
    // Without the secret, names load with empty passwords, but the factory entry keeps its known
    // password.
    const std::vector<SiteLogin> names = LoadSiteLogins(settings, empty);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].login, (Credential{"site", ""}));
    EXPECT_EQ(names[1].login, kFactory);
}

TEST(SiteLogins, EachPasswordBelongsToItsUserNameWhateverTheAgeOfTheSettings)
{
    // The settings file and the secret store are kept apart, so one may be older than
    // the other (a settings file copied from another laptop, restored from a backup).
    MemoryCredentialStore store;
    Settings older;
    // Both lists are saved into the same store, so the store ends up holding the newer list's
    // passwords by name.
    ASSERT_TRUE(SaveSiteLogins({{kFactory, true}, {{"viewer", "v1ew"}, false}}, older, store));
    Settings newer;
    ASSERT_TRUE(SaveSiteLogins({{{"admin", "s1te"}, false}, {{"viewer", "v1ew"}, false}, {{"admin", "0ther"}, false}},
                               newer, store));

    struct Case {
        std::vector<SiteLogin> names;  // the list the settings hold (passwords ignored)
        std::vector<std::string> expected;
        const char* why;
    };
    for (const Case& c : {
             // In the newer list "admin" appears twice, with "s1te" and then "0ther". Repeated
             // names take those passwords in order, and a third "admin" gets none.
             Case{{{kFactory, true}, {{"viewer", ""}, false}}, {"qilto", "v1ew"}, "an older list of fewer names"},
             Case{{{{"viewer", ""}, false}, {{"admin", ""}, false}}, {"v1ew", "s1te"}, "the same names reordered"},
             Case{{{{"admin", ""}, false}, {{"admin", ""}, false}, {{"admin", ""}, false}},
                  {"s1te", "0ther", ""},
                  "one name twice keeps its order; a third has none"},
             Case{{{{"operator", ""}, false}}, {""}, "a name the store never saw gets no other's password"},
         }) {
        // Each case writes its settings by hand: the count, then per 1-based position either the
        // Factory flag or a UserName.
        Settings settings;
        settings.Set(settings_keys::SiteLoginCount, std::to_string(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const int position = static_cast<int>(i) + 1;
            if (c.names[i].factory)
                settings.Set(SiteLoginKey(position, "Factory"), "1");
            else
                settings.Set(SiteLoginKey(position, "UserName"), c.names[i].login.userName);
        }
        const std::vector<SiteLogin> logins = LoadSiteLogins(settings, store);
        ASSERT_EQ(logins.size(), c.expected.size()) << c.why;
        for (std::size_t i = 0; i < logins.size(); ++i) {
            EXPECT_EQ(logins[i].login.userName, c.names[i].login.userName) << c.why;
            EXPECT_EQ(logins[i].login.password, c.expected[i]) << c.why << ", entry " << i;
        }
    }
}

TEST(SiteLogins, PasswordsKeptByPositionByAnEarlierVersionAreStoredByName)
{
    MemoryCredentialStore store;
    Settings settings;
    settings.Set(settings_keys::SiteLoginCount, "3");
    settings.Set(SiteLoginKey(1, "UserName"), "site");
    settings.Set(SiteLoginKey(2, "Factory"), "1");
    settings.Set(SiteLoginKey(3, "UserName"), "viewer");
    // The positional secret lists the passwords of the non-factory entries in order. Position 2 is
    // the factory login, so "s1te" goes to site and "v1ew" to viewer.
    ASSERT_TRUE(store.Write(kSiteLoginsPositionalSecret, EncodeSecretFields({"s1te", "v1ew"})));

    const std::vector<SiteLogin> expected = {{{"site", "s1te"}, false}, {kFactory, true}, {{"viewer", "v1ew"}, false}};
    EXPECT_EQ(LoadSiteLogins(settings, store), expected);
    EXPECT_FALSE(store.Read(kSiteLoginsPositionalSecret)) << "replaced by the secret by name";
    ASSERT_TRUE(store.Read(kSiteLoginsSecret));
    EXPECT_EQ(LoadSiteLogins(settings, store), expected);

    // A store that refuses the new secret keeps the old one, so nothing is lost.
    class RefusingWrites final : public ICredentialStore {
    public:
        bool Persistent() const override { return true; }
        std::optional<std::string> Read(const std::string& key) override { return memory.Read(key); }
        // Every write fails, so the migration cannot store the by-name secret.
        bool Write(const std::string&, const std::string&) override { return false; }
        bool Remove(const std::string& key) override { return memory.Remove(key); }
        MemoryCredentialStore memory;
    } refusing;
    ASSERT_TRUE(refusing.memory.Write(kSiteLoginsPositionalSecret, EncodeSecretFields({"s1te", "v1ew"})));
    // Passwords still load from the positional secret, and that secret must survive because its
    // replacement could not be written.
    EXPECT_EQ(LoadSiteLogins(settings, refusing), expected);
    EXPECT_TRUE(refusing.Read(kSiteLoginsPositionalSecret));
}

TEST(SiteLogins, SecretFieldsRoundTripWhateverTheyHold)
{
    // (One empty field reads back as none: a list of one empty password is an empty list.)
    for (const std::vector<std::string>& fields : std::vector<std::vector<std::string>>{
             {}, {"", ""}, {"a", ""}, {"\\", "\n", "\r\n", "\\n"}, {"user:pass", "ä€ß"}}) {
        // Encoding and then decoding must return the same fields, including backslashes, line
        // breaks and non-ASCII text.
        EXPECT_EQ(DecodeSecretFields(EncodeSecretFields(fields)), fields);
    }
}

TEST(SiteLogins, CandidatesFollowTheOrderAndTheBound)
{
    // The site list starts with the factory login, so deduplication against it can be seen in the
    // cases.
    const CredentialList site = {kFactory, {"site", "one"}, {"site", "two"}, {"site", "three"}};
    const Credential mine{"operator", "typed"};
    const Credential kept{"admin", "kept"};
    struct Case {
        Credential own;
        std::optional<Credential> remembered;
        CredentialList site;
        int maxTries;
        CredentialList expected;
        const char* why;
    };
    for (const Case& c : {
             Case{kFactory,
                  std::nullopt,
                  site,
                  3,
                  {kFactory, site[1], site[2]},
                  "a new device: the site list, cut at 3"},
             Case{kFactory,
                  kept,
                  site,
                  3,
                  {kept, kFactory, site[1]},
                  "after a restart the remembered login comes first"},
             Case{mine, kept, site, 3, {mine, kept, kFactory}, "a login given by hand comes before the rest"},
             Case{mine, mine, site, 2, {mine, kFactory}, "repeats are offered once"},
             Case{kFactory, std::nullopt, {site[1]}, 3, {site[1]}, "a removed factory login is not sent"},
             Case{kFactory, std::nullopt, {}, 3, {Credential{}}, "nothing to offer: asked without a login"},
             Case{mine, std::nullopt, site, 1, {mine}, "a bound of one"},
         }) {
        // An own login given by hand leads the list. An own factory login counts as none, so it
        // appears only where the site list holds it. Then come the remembered login and the site
        // list in order, without repeats, cut at maxTries. An empty result becomes one empty
        // credential.
        EXPECT_EQ(LoginCandidates(c.own, c.remembered, c.site, kFactory, c.maxTries), c.expected) << c.why;
    }
}

TEST(SiteLogins, RememberedLoginsRoundTripThroughOneSecret)
{
    RememberedLogins logins;
    // Remember returns true only when the stored entry for that address changes.
    EXPECT_TRUE(logins.Remember("02:A7:F1:00:00:01", {"admin", "one"}));
    EXPECT_FALSE(logins.Remember("02:A7:F1:00:00:01", {"admin", "one"})) << "nothing changed";
    EXPECT_TRUE(logins.Remember("02:A7:F1:00:00:02", {"op\nerator", "tw\\o"}));
    // An empty hardware address is refused.
    EXPECT_FALSE(logins.Remember("", {"admin", "x"}));

    RememberedLogins restarted;
    // Encode and Load round-trip the entries, including a newline and a backslash.
    restarted.Load(logins.Encode());
    EXPECT_EQ(restarted.Size(), 2u);
    EXPECT_EQ(restarted.Find("02:A7:F1:00:00:02"), (Credential{"op\nerator", "tw\\o"}));
    EXPECT_FALSE(restarted.Find("02:A7:F1:00:00:03"));
    // Unparseable text leaves no entries rather than keeping the earlier ones.
    restarted.Load("garbage");
    EXPECT_EQ(restarted.Size(), 0u);
}

TEST(SettingsFile, RoundTripsValuesAndIsPrivate)
{
    char pattern[] = "/tmp/orvane-settings-XXXXXX";
    // mkdtemp replaces the X characters to create a fresh directory for this run.
    const std::filesystem::path folder = ::mkdtemp(pattern);
    // The "sub" directory does not exist yet, so writing must create it.
    const std::filesystem::path file = folder / "sub" / "settings.conf";
    Settings::ValueMap values = {{"Discovery/Targets", "10.1.0.0/24, 10.2.0.9"},
                                 {"Odd/Value", " leading blank, = sign, line\nbreak \\ and trailing "},
                                 {"Empty", ""}};
    ASSERT_TRUE(WriteSettingsFile(file, values));
    Settings::ValueMap read;
    ASSERT_TRUE(ReadSettingsFile(file, read));
    EXPECT_EQ(read, values);
    const auto perms = std::filesystem::status(file).permissions();
    // The written file must grant no group or other permissions.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // A successful write leaves no ".partial" file behind.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".partial"));

    EXPECT_TRUE(ReadSettingsFile(folder / "absent.conf", read)) << "no file is no error";
    EXPECT_TRUE(read.empty());
    // Comment, blank, '='-less and empty-key lines are skipped. "  Key/A =  two  \r" gives the
    // trimmed key "Key/A" and the value " two  ": the '\r' and one leading space are removed, and
    // the trailing spaces stay.
    EXPECT_EQ(ParseSettingsText("# comment\n\nno equals sign\n = no key\n  Key/A =  two  \r\n"),
              (Settings::ValueMap{{"Key/A", " two  "}}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orvane
