// The secret store behind the site logins and the remembered device logins: a real
// Secret Service (gnome-keyring in a private D-Bus session, started by
// with_secret_service.sh for the SecretService and LockedKeyring tests), and no store
// at all.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QLabel>

#include "GuiTest.h"
#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "dialogs/CSettingsDlg.h"
#include "Programs.h"
#include "secrets/KeychainCredentialStore.h"
#include "ui/LoginBook.h"
#include "ui/SiteSettingsApply.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// A device's hardware address, used as the key of a remembered device login.
const std::string kMac = "02:A7:F1:00:22:01";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The whole file is read as bytes, so a password is found wherever it might appear.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds one site login through the dialog, as a user would, and presses OK, which
// stores what it holds the way File > Settings does.
void AddThroughTheDialog(CSettingsDlg& dialog)
{
    // ASSERT here returns only from this helper and the caller's checks still run, so callers
    // check the dialog result themselves.
    ASSERT_TRUE(dialog.AddLogin());
    dialog.accept();
}

// Wires the dialog to the book and settings as the application does; apply captures both by
// reference, so they must outlive the dialog.
CSettingsDlg::Context DialogContext(LoginBook& book, Settings& settings, const fs::path& file, const Credential& login)
{
    CSettingsDlg::Context context;
    context.secretsPersistent = book.Persistent();
    context.factory = FactorySiteLogin(settings);
    // Answers the dialog's login prompt with the given login and reports it accepted, as if a user
    // had typed it.
    context.promptLogin = [login](QWidget*, const QString&, std::string& user, std::string& password) {
        user = login.userName;
        password = login.password;
        return true;
    };
    context.apply = [&book, &settings, file](const SiteSettingsForm& form) {
        return ApplySiteSettings(form, settings, book, file);
    };
    return context;
}

void SaveThroughTheDialog(LoginBook& book, Settings& settings, const fs::path& file, const Credential& login,
                          QString* note)
{
    // The form starts from the stored settings plus the book's site logins, so the dialog opens
    // with what a restart would show.
    SiteSettingsForm form = ReadSiteSettings(settings);
    form.logins = book.SiteLogins();
    CSettingsDlg dialog(form, DialogContext(book, settings, file, login));
    *note = dialog.SecretStoreNote()->text();
    AddThroughTheDialog(dialog);
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.ApplyProblem()->text().toStdString();
}

void ReadSettings(const fs::path& file, Settings& settings)
{
    Settings::ValueMap values;
    ASSERT_TRUE(ReadSettingsFile(file, values));
    settings.LoadValues(values);
}

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the Xs in place and creates the folder, giving each test its own
        // settings file path.
        char pattern[] = "/tmp/orvane-secrets-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        file_ = folder_ / "settings.conf";
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SecretStoreTest, SecretServiceKeepsPasswordsAcrossARestartAndOutOfTheSettingsFile)
{
    // Skipped unless the script sets this variable, since the test needs a running Secret Service.
    if (qEnvironmentVariable("ORVANE_TEST_SECRET_SERVICE") != QStringLiteral("1"))
        GTEST_SKIP() << "runs inside the D-Bus session of the SecretService ctest entry (with_secret_service.sh)";
    // A service name of the test's own, built from the process id, so its keyring entries do not
    // mix with a real installation's.
    const QString service = QStringLiteral("OrvaneTest-%1").arg(::getpid());
    const Credential site{"installer", "S1te-secret-pw"};
    const Credential device{"admin", "D3vice-secret-pw"};
    {
        KeychainCredentialStore store(service);
        ASSERT_TRUE(store.Persistent()) << store.Problem();
        Settings settings;
        LoginBook book(settings, store);
        QString note;
        SaveThroughTheDialog(book, settings, file_, site, &note);
        EXPECT_TRUE(note.contains(QStringLiteral("secret store"))) << note;
        // Remember followed by SaveRemembered puts the device login into the store.
        book.Remember(kMac, device);
        book.SaveRemembered();
    }

    // A restart: new objects, the settings from the file, the passwords from the service.
    Settings settings;
    ReadSettings(file_, settings);
    KeychainCredentialStore store(service);
    ASSERT_TRUE(store.Persistent());
    LoginBook book(settings, store);
    const std::vector<SiteLogin> logins = book.SiteLogins();
    ASSERT_EQ(logins.size(), 2u);
    // The factory login comes first and the added site login second; SiteCredentials lists them in
    // that order, with the factory login's own password.
    EXPECT_TRUE(logins[0].factory);
    EXPECT_EQ(logins[1].login, site);
    EXPECT_EQ(book.Remembered(kMac), device);
    EXPECT_EQ(SiteCredentials(logins), (CredentialList{{"admin", "qilto"}, site}));

    const std::string text = ReadText(file_);
    // The file keeps the user names but neither password.
    EXPECT_NE(text.find("installer"), std::string::npos) << "the user name is a setting";
    EXPECT_EQ(text.find(site.password), std::string::npos);
    EXPECT_EQ(text.find(device.password), std::string::npos);

    // Removing both secrets leaves no test entry behind in the keyring.
    EXPECT_TRUE(store.Remove(kSiteLoginsSecret));
    EXPECT_TRUE(store.Remove(kDeviceLoginsSecret));
}

TEST_F(SecretStoreTest, WithoutASecretStorePasswordsLastOnlyWhileOrvaneRuns)
{
    // No session bus: the Secret Service cannot be reached.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Without this variable the store cannot reach the Secret Service and holds secrets in memory
    // only.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const Credential site{"installer", "S1te-secret-pw"};
    {
        // Built without a service name; Persistent is false from the start.
        KeychainCredentialStore store;
        EXPECT_FALSE(store.Persistent());
        Settings settings;
        LoginBook book(settings, store);
        QString note;
        SaveThroughTheDialog(book, settings, file_, site, &note);
        EXPECT_TRUE(note.contains(QStringLiteral("only while Orvane runs"))) << note;
        // Meanwhile the logins work as usual.
        EXPECT_EQ(book.SiteLogins().back().login, site);
        book.Remember(kMac, {"admin", "D3vice-secret-pw"});
        EXPECT_EQ(book.Remembered(kMac), (Credential{"admin", "D3vice-secret-pw"}));
    }
    Settings settings;
    ReadSettings(file_, settings);
    KeychainCredentialStore store;
    LoginBook book(settings, store);
    ASSERT_EQ(book.SiteLogins().size(), 2u);
    // After a restart the user name comes back from the settings file and the password is empty,
    // since only memory held it.
    EXPECT_EQ(book.SiteLogins()[1].login, (Credential{"installer", ""})) << "the name stays, the password is gone";
    EXPECT_FALSE(book.Remembered(kMac));
    EXPECT_EQ(ReadText(file_).find(site.password), std::string::npos);
    // Restores the variable for later tests in the same process.
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST_F(SecretStoreTest, LockedKeyringRefusesThePasswordsAndTheDialogSaysSo)
{
    if (qEnvironmentVariable("ORVANE_TEST_SECRET_SERVICE") != QStringLiteral("1"))
        GTEST_SKIP() << "runs inside the D-Bus session of the LockedKeyring ctest entry (with_secret_service.sh)";
    // The keyring is locked, as after a screen lock or a login without the keyring's
    // password: reads answer "not found", writes are refused without a prompt (none can
    // be shown here).
    const test::ProgramRun lock =
        test::RunProgram("dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets "
                         "org.freedesktop.Secret.Service.Lock array:objpath:/org/freedesktop/secrets/collection/login");
    // Locks the login collection over D-Bus; an exit code other than 0 stops the test and shows
    // the command's output.
    ASSERT_EQ(lock.exitCode, 0) << lock.output;
    const QString service = QStringLiteral("OrvaneTest-%1").arg(::getpid());
    const Credential site{"installer", "S1te-secret-pw"};
    {
        KeychainCredentialStore store(service);
        // Persistent is still true before any write; the lock only shows when a write is refused.
        ASSERT_TRUE(store.Persistent()) << "a locked keyring still answers: " << store.Problem();
        Settings settings;
        LoginBook book(settings, store);
        CSettingsDlg dialog(ReadSiteSettings(settings), DialogContext(book, settings, file_, site));
        AddThroughTheDialog(dialog);
        // A refused write keeps the dialog open with the problem visible, and the store turns
        // non-persistent, so the note switches to the in-memory text.
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open to say what happened";
        EXPECT_TRUE(dialog.ApplyProblem()->isVisibleTo(&dialog));
        EXPECT_TRUE(dialog.ApplyProblem()->text().contains(QStringLiteral("secret store refused the passwords")))
            << dialog.ApplyProblem()->text().toStdString();
        EXPECT_TRUE(dialog.SecretStoreNote()->text().contains(QStringLiteral("only while Orvane runs")))
            << dialog.SecretStoreNote()->text().toStdString();
        EXPECT_FALSE(store.Persistent());
        // The passwords serve this run all the same.
        EXPECT_EQ(book.SiteLogins().back().login, site);
        // The passwords stay usable from memory for the rest of this run.
        EXPECT_EQ(SiteCredentials(book.SiteLogins()).back(), site);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << "a second OK closes it";
    }
    // The next start finds the keyring as locked: its writes are refused, not reported stored.
    KeychainCredentialStore store(service);
    // A fresh store on the still-locked keyring refuses the write and records a problem, yet Read
    // returns the value it was just given.
    EXPECT_FALSE(store.Write(kSiteLoginsSecret, EncodeSecretFields({site.userName, site.password})));
    EXPECT_FALSE(store.Problem().empty());
    EXPECT_EQ(store.Read(kSiteLoginsSecret), EncodeSecretFields({site.userName, site.password}))
        << "kept in memory for this run";
}

}  // namespace
}  // namespace orvane
