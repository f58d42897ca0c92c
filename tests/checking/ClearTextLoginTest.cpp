// Where a site login may travel in clear text: every device is asked by
// challenge-response first (HTTP Digest, WS-Security PasswordDigest), and a site login
// goes as HTTP Basic, in a query string or as a PasswordText only where the setting
// allows it. A device that takes only clear text stands in for a rogue one: it ends
// Connected exactly when it was sent the site password in clear.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckedDevices.h"
#include "Records.h"
#include "TestFiles.h"
#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::Address;
using test::MakerMac;

const Credential kFactory{"admin", "qilto"};
const Credential kSite{"admin", "S1te-pw"};

struct Device {
    const char* what;
    devsim::DeviceSpec spec;
    // The status for each setting: never, maker (the default), all.
    DeviceStatus never, maker, all;
};

devsim::DeviceSpec Maker(int n, const std::string& family, devsim::WebAuth auth)
{
    devsim::DeviceSpec device = test::CheckedMaker(MakerMac(50, n), family, Address(50, n));
    device.webAuth = auth;
    device.digestAlgorithms = {"SHA-256", "MD5"};
    device.factory.password = kSite.password;
    return device;
}

devsim::DeviceSpec Camera(int n, devsim::OnvifAuth auth)
{
    devsim::DeviceSpec device = test::CheckedCamera(test::OtherMac(50, n), "ACME-IPC100", Address(50, n));
    device.onvifAuth = auth;
    device.factory.password = kSite.password;
    return device;
}

constexpr DeviceStatus kConnected = DeviceStatus::Connected;
constexpr DeviceStatus kNeedLogin = DeviceStatus::NeedLogin;

std::vector<Device> Devices()
{
    using devsim::OnvifAuth;
    using devsim::WebAuth;
    std::vector<Device> devices{
        {"web pages with Basic only", Maker(1, "VekModel", WebAuth::Basic), kNeedLogin, kConnected, kConnected},
        {"web pages with Digest only", Maker(2, "VekModel", WebAuth::Digest), kConnected, kConnected, kConnected},
        {"web pages with both", Maker(3, "LunModel", WebAuth::Any), kConnected, kConnected, kConnected},
        {"login in the query", Maker(4, "TorModel", WebAuth::Basic), kNeedLogin, kConnected, kConnected},
        {"setup pages with Digest", Maker(5, "VekNModel", WebAuth::Digest), kConnected, kConnected, kConnected},
        {"ONVIF, either password form", Camera(6, OnvifAuth::WsSecurity), kConnected, kConnected, kConnected},
        {"ONVIF, PasswordText only", Camera(7, OnvifAuth::WsSecurityText), kNeedLogin, kNeedLogin, kConnected},
        {"ONVIF, HTTP Digest", Camera(8, OnvifAuth::HttpDigest), kConnected, kConnected, kConnected},
        // Its own login goes as it takes it, whatever the setting.
        {"web pages with Basic, factory login", Maker(9, "VekModel", WebAuth::Basic), kConnected, kConnected,
         kConnected},
    };
    devices.back().spec.factory.password = kFactory.password;
    return devices;
}

DeviceCheckerOptions Options()
{
    DeviceCheckerOptions options;
    options.modelListPath = test::ModelListPath();
    options.roundPause = 1h;
    return options;
}

CheckerLogins Logins(ClearTextLogins clearText, CredentialList site)
{
    CheckerLogins logins;
    logins.site = std::move(site);
    logins.startingLogin = kFactory;
    logins.clearText = clearText;
    return logins;
}

TEST(ClearTextLogins, SiteLoginsGoInClearTextOnlyWhereTheSettingAllows)
{
    std::vector<Device> devices = Devices();
    std::vector<devsim::DeviceSpec> specs;
    specs.reserve(devices.size());
    for (const Device& device : devices)
        specs.push_back(device.spec);
    auto simulator = test::StartSimulator(specs, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);

    for (ClearTextLogins setting :
         {ClearTextLogins::Never, ClearTextLogins::MakerFamilies, ClearTextLogins::Everywhere}) {
        // Each setting on a database of its own: every device starts with the factory login.
        DeviceInfoDB database;
        for (const devsim::DeviceSpec& spec : specs)
            database.AddDevice(test::RecordOf(spec));
        DeviceChecker checker(&database, nullptr, Options());
        checker.SetLogins(Logins(setting, {kFactory, kSite}));
        for (const Device& device : devices) {
            SCOPED_TRACE(std::string(device.what) + ", setting " + std::string(ToSettingText(setting)));
            DeviceCommonInfo stored;
            ASSERT_TRUE(database.FindDevice(test::RecordOf(device.spec), stored));
            checker.RunCheck(stored);
            ASSERT_TRUE(database.FindDevice(test::RecordOf(device.spec), stored));
            const DeviceStatus expected = setting == ClearTextLogins::Never           ? device.never
                                          : setting == ClearTextLogins::MakerFamilies ? device.maker
                                                                                      : device.all;
            EXPECT_EQ(stored.CheckStatus, expected) << stored.Reason.Outcome;
            if (expected == kConnected) {
                EXPECT_EQ(stored.Password, device.spec.factory.password);
            }
        }
    }
}

// A check whose first login is a site login asks without a login first: the challenge
// it gets answers that login, and a device offering none is never sent the password.
TEST(ClearTextLogins, AFirstSiteLoginWaitsForTheDevicesChallenge)
{
    std::vector<devsim::DeviceSpec> specs{Maker(11, "VekModel", devsim::WebAuth::Digest),
                                          Maker(12, "VekModel", devsim::WebAuth::Basic)};
    auto simulator = test::StartSimulator(specs, test::CheckerSetup());
    ASSERT_NE(simulator, nullptr);
    DeviceInfoDB database;
    for (const devsim::DeviceSpec& spec : specs)
        database.AddDevice(test::RecordOf(spec));
    DeviceChecker checker(&database, nullptr, Options());
    checker.SetLogins(Logins(ClearTextLogins::Never, {kSite}));

    struct Expect {
        DeviceStatus status;
        std::uint64_t webRequests;  // the request without a login, then the login if it went
        const char* reason;
    };
    const Expect expected[] = {{kConnected, 2, ""}, {kNeedLogin, 1, "1 site login not sent"}};
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SCOPED_TRACE(specs[i].mac);
        DeviceCommonInfo stored;
        ASSERT_TRUE(database.FindDevice(test::RecordOf(specs[i]), stored));
        checker.RunCheck(stored);
        ASSERT_TRUE(database.FindDevice(test::RecordOf(specs[i]), stored));
        EXPECT_EQ(stored.CheckStatus, expected[i].status) << stored.Reason.Outcome;
        EXPECT_NE(stored.Reason.Outcome.find(expected[i].reason), std::string::npos) << stored.Reason.Outcome;
        const auto status = simulator->Device(specs[i].mac);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->counters.web, expected[i].webRequests);
    }
}

}  // namespace
}  // namespace orvane
