// The Settings dialog (site logins, discovery targets, model list server) and the
// Log In dialog's account of which devices it is for.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "GuiTest.h"
#include "commands/HandOffCommands.h"
#include "commands/ICommandPrompts.h"
#include "core/Settings.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/CUpdateModelList.h"
#include "dialogs/LoginDialog.h"
#include "search/DiscoveryTargets.h"

namespace orvane {
namespace {

// The factory login, with its flag set: the dialog lists it as the maker's default and can restore
// or remove it, but not edit it.
const SiteLogin kFactory{{"admin", "qilto"}, true};

// Builds a dialog context whose login prompt replays the given answers in order, so tests can
// drive Add and Edit without a real dialog.
CSettingsDlg::Context Context(std::vector<Credential> answers, bool persistent = true)
{
    CSettingsDlg::Context context;
    context.secretsPersistent = persistent;
    context.factory = kFactory;
    context.modelList = ModelListStamp{"2.3.1.7", "2026-12-13"};
    // Shared through a pointer because the lambda is copied into the context, while every call
    // must consume the same queue.
    auto queue = std::make_shared<std::vector<Credential>>(std::move(answers));
    context.promptLogin = [queue](QWidget*, const QString&, std::string& user, std::string& password) {
        // Once the queue is empty, the prompt acts as cancelled, returning false and leaving user
        // and password untouched.
        if (queue->empty())
            return false;
        user = queue->front().userName;
        password = queue->front().password;
        queue->erase(queue->begin());
        return true;
    };
    return context;
}

TEST(SettingsDlg, SiteLoginsAreAddedOrderedRemovedAndTheFactoryLoginRestored)
{
    SiteSettingsForm form;
    form.logins = {kFactory};
    // Three queued answers: two for the adds and a third for the later edit.
    CSettingsDlg dialog(form, Context({{"site", "one"}, {"night", "two"}, {"site", "edited"}}));
    EXPECT_TRUE(dialog.AddLogin());
    EXPECT_TRUE(dialog.AddLogin());
    ASSERT_EQ(dialog.LoginList()->count(), 3);
    EXPECT_EQ(dialog.LoginList()->item(0)->text(), QStringLiteral("admin  (maker's default)"));
    EXPECT_EQ(dialog.LoginList()->item(2)->text(), QStringLiteral("night")) << "no password is ever shown";

    dialog.LoginList()->setCurrentRow(1);
    // Moving row 1 up by one puts the first added login on top and keeps it current, so the next
    // EditLogin changes its password to "edited".
    dialog.MoveLogin(-1);
    EXPECT_EQ(dialog.LoginList()->currentRow(), 0);
    EXPECT_TRUE(dialog.EditLogin());
    dialog.LoginList()->setCurrentRow(1);
    EXPECT_FALSE(dialog.EditLogin()) << "the factory login is not edited, only removed";
    dialog.RemoveLogin();
    // After the factory login is removed, accept builds the form from the list in its order, with
    // no factory flags.
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Form().logins, (std::vector<SiteLogin>{{{"site", "edited"}, false}, {{"night", "two"}, false}}));

    CSettingsDlg again(dialog.Form(), Context({}));
    // Restoring twice still grows the list to three entries only, with the factory login at the
    // front: restoring does not duplicate it.
    again.RestoreFactoryLogin();
    again.RestoreFactoryLogin();
    again.accept();
    ASSERT_EQ(again.Form().logins.size(), 3u);
    EXPECT_EQ(again.Form().logins.front(), kFactory);
}

TEST(SettingsDlg, SaysWherePasswordsAreKept)
{
    CSettingsDlg stored({}, Context({}, true));
    // The note depends only on the persistent flag from the context.
    EXPECT_TRUE(stored.SecretStoreNote()->text().contains(QStringLiteral("system's secret store")));
    CSettingsDlg memory({}, Context({}, false));
    EXPECT_TRUE(memory.SecretStoreNote()->text().contains(QStringLiteral("kept only while Orvane runs")));
}

// Shown on a small screen (a laptop's 768 lines, the offscreen screen's 600), the dialog
// keeps every control at least at its smallest usable size instead of squeezing the
// login buttons to slivers.
TEST(SettingsDlg, NoControlIsSqueezedBelowItsSmallestSize)
{
    CSettingsDlg dialog({}, Context({}));
    dialog.show();
    // Processing events lets the layouts set widget sizes before they are measured.
    QApplication::processEvents();
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            EXPECT_GE(button->height(), button->minimumSizeHint().height()) << button->text().toStdString();
        }
    }
    // The dialog itself must also be at least as tall as its layout's minimum.
    EXPECT_GE(dialog.height(), dialog.layout()->minimumSize().height());
}

TEST(SettingsDlg, TargetsAndServerAreCheckedAsTyped)
{
    CSettingsDlg dialog({}, Context({}));
    struct Case {
        const char* targets;
        const char* server;
        bool ok;
        const char* status;
    };
    for (const Case& c : {
             // Empty targets and an empty server are allowed. A range wider than /16, a number
             // above 255, an ftp scheme or no scheme all disable OK. The status counts the
             // addresses a valid target list covers, 255 for the /24 and the single address
             // together.
             Case{"", "", true, "None: searches go by broadcast and multicast only."},
             Case{"10.1.0.0/24, 10.2.0.9", "https://updates.example.com", true, "255 address(es)."},
             Case{"10.0.0.0/15", "", false, nullptr},
             Case{"10.0.0.300", "", false, nullptr},
             Case{"10.0.0.1", "ftp://updates.example.com", false, "1 address(es)."},
             Case{"10.0.0.1", "updates.example.com", false, "1 address(es)."},
         }) {
        dialog.TargetsEdit()->setText(QString::fromLatin1(c.targets));
        dialog.UpdateServerEdit()->setText(QString::fromLatin1(c.server));
        // The targets and server are the only inputs changed, so this checks that typing alone
        // updates OK's enabled state.
        EXPECT_EQ(dialog.OkButton()->isEnabled(), c.ok) << c.targets << " " << c.server;
        if (c.status)
            EXPECT_EQ(dialog.TargetsStatus()->text(), QString::fromLatin1(c.status)) << c.targets;
        else
            EXPECT_FALSE(dialog.TargetsStatus()->text().isEmpty());
    }
    // The /16 bound is explained where the targets are typed.
    dialog.TargetsEdit()->setText(QStringLiteral("10.0.0.0/15"));
    EXPECT_TRUE(dialog.TargetsStatus()->text().contains(QStringLiteral("/16"))) << dialog.TargetsStatus()->text();
    EXPECT_EQ(dialog.ModelListLabel()->text(), QStringLiteral("Installed list: version 2.3.1.7 of 2026-12-13"));
}

TEST(SettingsDlg, TheFormRoundTripsThroughTheSettingsWithDefaultsLeftUnstored)
{
    Settings settings;
    // A fresh Settings reads back the defaults: no targets, the default rate and start kind, no
    // update server, and plain-text logins only for maker families.
    SiteSettingsForm form = ReadSiteSettings(settings);
    EXPECT_EQ(form.targets, "");
    EXPECT_EQ(form.unicastRate, kDefaultUnicastRate);
    EXPECT_EQ(form.startKind, kStartKindMaker);
    EXPECT_EQ(form.updateServer, "") << "no update server until the user sets one";
    EXPECT_EQ(form.clearText, ClearTextLogins::MakerFamilies);

    CSettingsDlg dialog(form, Context({}));
    // The surrounding spaces are trimmed before the targets are stored.
    dialog.TargetsEdit()->setText(QStringLiteral(" 10.1.0.0/24 "));
    dialog.UnicastRate()->setValue(800);
    dialog.StartKinds()->setCurrentIndex(kStartKindAll);
    dialog.UpdateServerEdit()->setText(QStringLiteral("http://127.0.0.1:8080"));
    dialog.ClearTextChoice()->setCurrentIndex(static_cast<int>(ClearTextLogins::Never));
    dialog.accept();
    // Form() is read after accept and then written, and each field lands under its own key as
    // text.
    WriteSiteSettings(dialog.Form(), settings);
    EXPECT_EQ(settings.Get(settings_keys::DiscoveryTargets), "10.1.0.0/24");
    EXPECT_EQ(settings.Get(settings_keys::DiscoveryUnicastRate), "800");
    EXPECT_EQ(settings.Get(settings_keys::DiscoveryStartKinds), "all");
    EXPECT_EQ(ReadSiteSettings(settings).updateServer, "http://127.0.0.1:8080");
    EXPECT_EQ(settings.Get(settings_keys::ClearTextLogins), "never");
    EXPECT_EQ(ReadSiteSettings(settings).clearText, ClearTextLogins::Never);

    SiteSettingsForm defaults;
    defaults.unicastRate = kDefaultUnicastRate;
    WriteSiteSettings(defaults, settings);
    // Writing a form equal to the defaults leaves no stored values, so nothing is kept that only
    // repeats a default.
    EXPECT_TRUE(settings.StoredValues().empty());
}

TEST(LoginDialog, NamesTheDevicesAndSaysWhenTheLoginWasRefused)
{
    DeviceCommonInfo camera;
    camera.SetMAC("02:a7:f1:00:00:07");
    camera.ModelName = "TRN-B2120";
    camera.Addresses[DeviceCommonInfo::IP] = "10.0.0.7";
    camera.ActiveIPIndex = DeviceCommonInfo::IP;
    camera.SetUserName("admin");
    camera.CheckStatus = DeviceStatus::NeedLogin;
    LoginRequest one = DescribeLogin({camera});
    // The subject names model, address and MAC, with the MAC in upper case. The refusal appears
    // only while the status is NeedLogin.
    EXPECT_EQ(one.subject, "TRN-B2120 at 10.0.0.7 (02:A7:F1:00:00:07)");
    EXPECT_EQ(one.refusal, "The device refused the login of user \"admin\".");
    DeviceCommonInfo fine = camera;
    fine.CheckStatus = DeviceStatus::Connected;
    EXPECT_EQ(DescribeLogin({fine}).refusal, "");
    // For several devices the subject is a count, and the refusal counts those still needing a
    // login, here 2 of 3.
    const LoginRequest three = DescribeLogin({camera, fine, camera});
    EXPECT_EQ(three.subject, "3 devices");
    EXPECT_EQ(three.refusal, "2 of them refused their login.");

    LoginDialog dialog("admin", "", nullptr);
    dialog.SetRequest(one.subject, one.refusal);
    dialog.show();
    // The dialog prefixes the subject with "Log in to" and shows the refusal label only while the
    // refusal text is not empty.
    EXPECT_EQ(dialog.SubjectLabel()->text(), QStringLiteral("Log in to TRN-B2120 at 10.0.0.7 (02:A7:F1:00:00:07)"));
    EXPECT_TRUE(dialog.RefusalLabel()->isVisible());
    dialog.SetRequest("3 devices", "");
    EXPECT_FALSE(dialog.RefusalLabel()->isVisible());
}

}  // namespace
}  // namespace orvane
