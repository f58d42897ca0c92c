// Site logins and remembered logins end to end: the window, its finder and checker
// against simulated devices on loopback. A site login added in the Settings dialog
// connects the devices that use it from the next search on; a login given by hand
// and one Quick Setup set stay in force across a Refresh and a restart.

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <fstream>

#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "commands/DeviceCtrler.h"
#include "core/CredentialStore.h"
#include "core/DeviceInfoDB.h"
#include "core/Settings.h"
#include "dialogs/CSettingsDlg.h"
#include "dialogs/GuiWait.h"
#include "ui/CMainFrame.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DiscoveryService.h"
#include "ui/LoginBook.h"
#include "views/CommandIds.h"

#include "AddressBlock.h"

namespace orvane::test {
namespace {

// Devices on addresses no other test of the suite uses: 1 and 2 with the site's
// password, 3 with one the user types, and another maker's camera on the site's
// password whose announcement does not carry its hardware address.
std::string Mac(int n)
{
    return "02:A7:F1:22:00:0" + std::to_string(n);
}
const std::string kOtherMaker = "0A:4B:22:00:00:04";

class SiteLoginsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!SimulatorProcess::Built())
            GTEST_SKIP() << "orvane-devsim is not built";
        const std::filesystem::path scenario = folder.Path() / "site.json";
        const nlohmann::json site = {{"version", 1},
                                     {"defaults", {{"model", "TRN-P2220"}, {"http_port", 18081}, {"https", false}}},
                                     {"devices",
                                      {{{"mac", "02:A7:F1:22:00:01"}, {"ip", Loopback(0, 1)}, {"password", "site-pw"}},
                                       {{"mac", "02:A7:F1:22:00:02"}, {"ip", Loopback(0, 2)}, {"password", "site-pw"}},
                                       {{"mac", "02:A7:F1:22:00:03"}, {"ip", Loopback(0, 3)}, {"password", "hand-pw"}},
                                       {{"mac", "0A:4B:22:00:00:04"},
                                        {"ip", Loopback(0, 4)},
                                        {"password", "site-pw"},
                                        {"kind", "onvif"},
                                        {"manufacturer", "Other"},
                                        {"model", "OC-100"},
                                        {"wsd_mac_scope", false}}}}};
        std::ofstream(scenario) << site.dump();
        std::string error;
        ASSERT_TRUE(simulator.Start({"--scenario", QString::fromStdString(scenario.string()), "--control-port", "0",
                                     "--low-port-shift", "8000", "--reply-delay-ms", "0", "--search-delay-ms", "0"},
                                    folder, error))
            << error;
        controlPort = simulator.Ready().value("control_port").toInt();
    }

    std::unique_ptr<CMainFrame> MakeFrame(LoginBook& book)
    {
        const std::string modelList = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
        MainFrameOptions options;
        options.workingFolder = folder.Path();
        options.settingsFile = QString::fromStdString((folder.Path() / "bars.ini").string());
        options.makeDiscovery = [&book, modelList](DeviceInfoDB& database,
                                                   MorvexDeviceSpec& store) -> std::unique_ptr<IDiscoveryService> {
            DeviceFinderOptions finder;
            finder.modelListPath = modelList;
            finder.reach.targets = Loopback(0, 1) + " " + Loopback(0, 2) + " " + Loopback(0, 3) + " " + Loopback(0, 4);
            DeviceCheckerOptions checker;
            checker.modelListPath = modelList;
            checker.roundPause = std::chrono::milliseconds(300);
            return std::make_unique<DiscoveryService>(database, store, finder, checker,
                                                      [&book] { return book.CheckerLoginsForSearch(); });
        };
        // File > Settings: the user adds the site's login and presses OK.
        options.settings = [this, &book](QWidget* parent) {
            CSettingsDlg::Context context;
            context.secretsPersistent = book.Persistent();
            context.factory = FactorySiteLogin(settings);
            context.promptLogin = [](QWidget*, const QString&, std::string& user, std::string& password) {
                user = "admin";
                password = "site-pw";
                return true;
            };
            SiteSettingsForm form = ReadSiteSettings(settings);
            form.logins = book.SiteLogins();
            CSettingsDlg dialog(form, context, parent);
            ASSERT_TRUE(dialog.AddLogin());
            dialog.accept();
            WriteSiteSettings(dialog.Form(), settings);
            book.SetSiteLogins(dialog.Form().logins);
        };
        auto frame = std::make_unique<CMainFrame>(std::move(options));
        EXPECT_TRUE(frame->Create());
        // Both protocols, so the other maker's camera is found as well.
        frame->SearchFilterWnd()->SetCurrentSelection(CToolSearchFilterWnd::kAllDevice);
        frame->show();
        return frame;
    }

    DeviceCommonInfo Stored(CMainFrame& frame, const std::string& mac)
    {
        DeviceCommonInfo lookup;
        lookup.SetMAC(mac);
        DeviceCommonInfo stored;
        frame.Database().FindDevice(lookup, stored);
        return stored;
    }
    bool AllAre(CMainFrame& frame, const std::vector<std::pair<std::string, DeviceStatus>>& wanted)
    {
        return WaitUntil(
            [&] {
                for (const auto& [mac, status] : wanted)
                    if (Stored(frame, mac).CheckStatus != status)
                        return false;
                return true;
            },
            60s);
    }
    std::string Describe(CMainFrame& frame)
    {
        std::string text;
        for (int n = 1; n <= 3; ++n) {
            const DeviceCommonInfo device = Stored(frame, Mac(n));
            text += Mac(n) + " " + std::string(StatusText(device.CheckStatus)) + " " + device.UserName + "/" +
                    device.Password + "; ";
        }
        return text;
    }
    // Changes a simulated device's password, as Quick Setup does.
    bool SetDevicePassword(const std::string& mac, const std::string& password)
    {
        QNetworkAccessManager network;
        QString id = QString::fromStdString(mac).remove(':');
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/devices/%2").arg(controlPort).arg(id)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = network.sendCustomRequest(
            request, "PATCH", QByteArray("{\"password\": \"") + QByteArray::fromStdString(password) + "\"}");
        WaitUntil([&] { return reply->isFinished(); }, 10s);
        const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        delete reply;
        return ok;
    }

    TempFolder folder;
    SimulatorProcess simulator;
    int controlPort = 0;
    Settings settings;
    MemoryCredentialStore secrets;
};

TEST_F(SiteLoginsTest, SiteAndRememberedLoginsKeepDevicesConnectedAcrossRefreshAndRestart)
{
    LoginBook book(settings, secrets);
    {
        std::unique_ptr<CMainFrame> frame = MakeFrame(book);
        // Only the factory login is listed: nobody gets in.
        ASSERT_TRUE(AllAre(
            *frame,
            {{Mac(1), DeviceStatus::NeedLogin}, {Mac(2), DeviceStatus::NeedLogin}, {Mac(3), DeviceStatus::NeedLogin}}))
            << Describe(*frame);

        // The site's login, added in Settings, applies from the next search.
        ASSERT_NE(frame->SettingsAction(), nullptr);
        frame->SettingsAction()->trigger();
        ASSERT_EQ(book.SiteLogins().size(), 2u);
        GuiWait::Sleep(std::chrono::milliseconds(1100));  // Refresh's guard against double clicks
        frame->OnCommand(cmd::kRefresh);
        ASSERT_TRUE(AllAre(
            *frame,
            {{Mac(1), DeviceStatus::Connected}, {Mac(2), DeviceStatus::Connected}, {Mac(3), DeviceStatus::NeedLogin}}))
            << Describe(*frame);
        EXPECT_EQ(Stored(*frame, Mac(1)).Password, "site-pw");
        // The other maker's camera: its hardware address read with the site's login.
        ASSERT_TRUE(WaitUntil([&] { return !Stored(*frame, kOtherMaker).MAC.empty(); }, 30s)) << Describe(*frame);
        EXPECT_EQ(Stored(*frame, kOtherMaker).Password, "site-pw");

        // A login given by hand is remembered once the device takes it.
        ASSERT_TRUE(frame->Ctrler().LoginDevice("admin", "hand-pw", Stored(*frame, Mac(3))));
        ASSERT_TRUE(AllAre(*frame, {{Mac(3), DeviceStatus::Connected}})) << Describe(*frame);
        EXPECT_EQ(book.Remembered(Mac(3)), (Credential{"admin", "hand-pw"}));

        // Refresh forgets the records; the devices come back connected.
        GuiWait::Sleep(std::chrono::milliseconds(1100));  // Refresh's guard against double clicks
        frame->OnCommand(cmd::kRefresh);
        ASSERT_TRUE(AllAre(
            *frame,
            {{Mac(1), DeviceStatus::Connected}, {Mac(2), DeviceStatus::Connected}, {Mac(3), DeviceStatus::Connected}}))
            << Describe(*frame);

        // Quick Setup gave device 1 a new password: the record and the memory follow.
        ASSERT_TRUE(SetDevicePassword(Mac(1), "quick-pw"));
        book.KeepLogin(frame->Ctrler(), Mac(1), {"admin", "quick-pw"});
        EXPECT_EQ(Stored(*frame, Mac(1)).Password, "quick-pw");
        ASSERT_TRUE(AllAre(*frame, {{Mac(1), DeviceStatus::Connected}})) << Describe(*frame);
        frame->ExitAction()->trigger();
    }
    book.SaveRemembered();

    // A restart: a new window with what the secret store and the settings kept.
    LoginBook restarted(settings, secrets);
    std::unique_ptr<CMainFrame> frame = MakeFrame(restarted);
    ASSERT_TRUE(AllAre(
        *frame,
        {{Mac(1), DeviceStatus::Connected}, {Mac(2), DeviceStatus::Connected}, {Mac(3), DeviceStatus::Connected}}))
        << Describe(*frame);
    EXPECT_EQ(Stored(*frame, Mac(1)).Password, "quick-pw");
    EXPECT_EQ(Stored(*frame, Mac(3)).Password, "hand-pw");
    frame->ExitAction()->trigger();
}

}  // namespace
}  // namespace orvane::test
