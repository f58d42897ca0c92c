// The two reply parsers, run on a searching finder's database (no network: the
// finder's library is a fake and the ONVIF hardware-address look-up is scripted).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/MakerOui.h"
#include "core/Settings.h"
#include "core/SiteLogins.h"
#include "devsim/SearchProtocol.h"
#include "devsim/WsDiscovery.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/DiscoverySettings.h"
#include "discovery/IDiscoveryContext.h"
#include "discovery/WsDiscoveryReply.h"
#include "support/FinderFixture.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Attributes = std::map<std::string, std::string>;

// An information reply as a device sends it, with exactly the attributes given.
std::string InfoReply(const Attributes& attributes)
{
    // The attributes come out in std::map key order, so every reply built here lists them
    // alphabetically, whatever order Camera gives them in. The header and closing tags are fixed;
    // only the attributes of the info element vary.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reply version=\"1\" seq=\"1\" cmd=\"search\" "
                       "status=\"ok\"><info";
    // Each attribute is written as a space, then name="value", with the value exactly as given. An
    // empty value still produces the attribute (name=""), which is how these tests model a field
    // the device left blank. A field the device did not send at all is modelled by erasing the
    // key, as RepliesWithoutAddressOrXmlAddNothing does with "ip".
    for (const auto& [name, value] : attributes)
        text += " " + name + "=\"" + value + "\"";
    return text + "/></reply>";
}

// The baseline reply of one of the maker's cameras. Each test copies it and overwrites single
// entries. The empty cam_name makes the host name fall back to "name" ("cam-1"), and ssl "0" gives
// HTTPSupport 1 in the expectations below.
Attributes Camera(const std::string& ip, const std::string& mac)
{
    return {{"ip", ip},
            {"linklocal_ip", ""},
            {"wireless_ip", ""},
            {"name", "cam-1"},
            {"cam_name", ""},
            {"mac", mac},
            {"model", "TRN-B2120"},
            {"fw", "3.4.19"},
            {"customer_model", ""},
            {"customer", ""},
            {"video_port", "554"},
            {"http_port", "80"},
            {"https_port", "443"},
            {"ssl", "0"}};
}

// Builds a WS-Discovery ProbeMatches whose only scope is a device type, with no MAC scope. The
// hardware address must therefore come from the endpoint (the maker's form) or from the scripted
// look-up that `answer` supplies.
std::string ProbeMatches(const std::string& endpoint, std::vector<std::string> xaddrs)
{
    devsim::ProbeMatchInfo info;
    // The same for every reply built here; no test in this file checks it.
    info.relatesTo = "urn:uuid:00000000-0000-4000-8000-000000000001";
    info.endpointAddress = endpoint;
    info.scopes = {"onvif://www.onvif.org/type/video_encoder"};
    info.xaddrs = std::move(xaddrs);
    return devsim::BuildProbeMatches(info);
}

// ORVANE_ONVIF_FIXTURES, when set, replaces the default location beside the source tree. A
// variable set to an empty string yields an empty path, so the folder becomes the relative
// "probematch" under the current directory.
fs::path FixtureDir()
{
    if (const char* dir = std::getenv("ORVANE_ONVIF_FIXTURES"))
        return dir;
    return fs::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "fixtures" / "onvif";
}

// Opened in binary mode so the captured fixture bytes reach the parser unchanged. A file that
// cannot be opened gives an empty string, not an exception.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

using InfoReplyParser = test::FinderFixture;
using WsDiscoveryParser = test::FinderFixture;

// Every optional attribute is given a distinct non-default value, so each assertion can only pass
// if that attribute reached its own field. For example, cam_name goes to HostName, linklocal_ip to
// ZeroConfIP, and ssl "2" to HTTPSupport 3.
TEST_F(InfoReplyParser, NewDeviceGetsEveryFieldOfTheRecord)
{
    // The MAC is sent in lowercase; the record below expects it stored uppercase as
    // "02:A7:F1:00:00:05".
    Attributes camera = Camera("127.62.0.5", "02:a7:f1:00:00:05");
    camera["linklocal_ip"] = "127.62.100.5";
    camera["wireless_ip"] = "127.62.200.5";
    camera["cam_name"] = "Lobby 1";
    camera["customer_model"] = "NO-TRN";
    camera["customer"] = "NORVIK";
    camera["http_port"] = "8080";
    camera["https_port"] = "8443";
    camera["video_port"] = "9000";
    camera["ssl"] = "2";
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1));

    const DeviceList devices = Devices();
    ASSERT_EQ(devices.size(), 1u);
    const DeviceCommonInfo& record = devices[0];
    EXPECT_EQ(record.MAC, "02:A7:F1:00:00:05");
    EXPECT_EQ(record.Address(DeviceCommonInfo::IP), "127.62.0.5");
    EXPECT_EQ(record.Address(DeviceCommonInfo::ZeroConfIP), "127.62.100.5");
    EXPECT_EQ(record.Address(DeviceCommonInfo::WirelessIP), "127.62.200.5");
    // With several addresses present, the wired "ip" entry is the active one (index 0).
    EXPECT_EQ(record.ActiveIPIndex, 0);
    EXPECT_EQ(record.HostName, "Lobby 1");
    EXPECT_EQ(record.ModelName, "TRN-B2120");
    // Neither ModelType nor CameraType is in the reply; both come from the model list for
    // "TRN-B2120". A model the list does not know leaves ModelType empty, as a case in the next
    // test shows.
    EXPECT_EQ(record.ModelType, "TorModel");
    EXPECT_EQ(record.CameraType, "Box");
    EXPECT_EQ(record.CustomerModelName, "NO-TRN");
    EXPECT_EQ(record.FirmwareVersion, "3.4.19");
    EXPECT_EQ(record.VideoPort, 9000);
    EXPECT_EQ(record.HTTPPort, 8080);
    EXPECT_EQ(record.HTTPSPort, 8443);
    EXPECT_EQ(record.HTTPSupport, 3u);
    EXPECT_EQ(record.ONVIFSupport, 0u);
    EXPECT_EQ(record.Customer, "NORVIK");
    EXPECT_EQ(record.UserName, "admin");  // other customers keep the default login
    // NORVIK has no login of its own in these tests, so the factory password is used.
    EXPECT_EQ(record.Password, std::string(kFactoryPassword));
    EXPECT_EQ(record.CheckStatus, DeviceStatus::NotChecked);
}

// Each case gets a fresh host and MAC, so every reply creates a new record, which is then found by
// its MAC. The ssl cases trace the mapping to HTTPSupport: ssl 0 gives 1, 1 gives 2, 2 gives 3
// (see the previous test), and 3 or 5 give 0. Non-numeric ssl is read as 0 and so gives 1.
TEST_F(InfoReplyParser, FieldsWithoutValuesGetTheirStandIns)
{
    struct Case {
        const char* name;
        Attributes changes;
        std::string hostName, modelName, customerModel, modelType;
        std::uint32_t httpSupport;
    };
    const Case cases[] = {
        {"no camera name: host name", {}, "cam-1", "TRN-B2120", "TRN-B2120", "TorModel", 1},
        {"no model", {{"model", ""}}, "cam-1", "Unknown Device", "Unknown Device", "", 1},
        {"model the catalog does not know",
         {{"model", "XP-500 Prototype"}},
         "cam-1",
         "XP-500 Prototype",
         "XP-500 Prototype",
         "",
         1},
        {"ssl 1: HTTPS only", {{"ssl", "1"}}, "cam-1", "TRN-B2120", "TRN-B2120", "TorModel", 2},
        {"ssl 3: neither, left as it was", {{"ssl", "3"}}, "cam-1", "TRN-B2120", "TRN-B2120", "TorModel", 0},
        {"ssl 5: left as it was", {{"ssl", "5"}}, "cam-1", "TRN-B2120", "TRN-B2120", "TorModel", 0},
        {"ssl garbage reads as 0", {{"ssl", "x"}}, "cam-1", "TRN-B2120", "TRN-B2120", "TorModel", 1},
    };
    int host = 1;
    for (const Case& c : cases) {
        Attributes camera = Camera("127.62.1." + std::to_string(host), "02:A7:F1:00:01:" + std::to_string(10 + host));
        // A change with an empty value keeps the key present but blank, as in the "no model" case;
        // it does not erase the key.
        for (const auto& [name, value] : c.changes)
            camera[name] = value;
        ++host;
        ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1)) << c.name;
        const auto record = DeviceWithMac(camera["mac"]);
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->HostName, c.hostName) << c.name;
        EXPECT_EQ(record->ModelName, c.modelName) << c.name;
        EXPECT_EQ(record->CustomerModelName, c.customerModel) << c.name;
        EXPECT_EQ(record->ModelType, c.modelType) << c.name;
        EXPECT_EQ(record->HTTPSupport, c.httpSupport) << c.name;
    }
}

// Six inputs must each be rejected: an empty "ip", a missing "ip", empty text, unclosed XML, a
// reply without an info element, and non-text bytes.
TEST_F(InfoReplyParser, RepliesWithoutAddressOrXmlAddNothing)
{
    Attributes noIp = Camera("", "02:A7:F1:00:02:01");
    Attributes missingIp = Camera("127.62.2.1", "02:A7:F1:00:02:02");
    missingIp.erase("ip");
    // The explicit length of 5 keeps the embedded NUL and the byte after it, which a plain C
    // string literal would cut off at the NUL.
    for (const std::string& text :
         {InfoReply(noIp), InfoReply(missingIp), std::string(), std::string("<reply><info ip=\"127.62.2.3\">"),
          std::string("<reply cmd=\"search\"/>"), std::string("\xff\xfe<\0>", 5)})
        EXPECT_FALSE(ParseDeviceInfoReply(finder->Context(), text, 1)) << text;
    // None of the rejected replies may leave a partial record behind.
    EXPECT_TRUE(Devices().empty());

    // Only "ip" is needed; every other attribute may be missing.
    EXPECT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply({{"ip", "127.62.2.4"}}), 1));
    ASSERT_EQ(Devices().size(), 1u);
    // A missing model attribute gets the same "Unknown Device" name as an empty one.
    EXPECT_EQ(Devices()[0].ModelName, "Unknown Device");
}

// A placeholder hardware address identifies nothing: devices sending the same one stay
// apart, each known by its address.
TEST_F(InfoReplyParser, PlaceholderHardwareAddressesIdentifyNothing)
{
    const std::vector<std::string> placeholders{"00:00:00:00:00:00", "FF:FF:FF:FF:FF:FF", "01:00:5E:00:00:01",
                                                "0:0:0:0:0:0", "none"};
    int host = 0;
    for (const std::string& mac : placeholders)
        for (int copy = 0; copy < 2; ++copy)
            ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(),
                                             InfoReply(Camera("127.62.12." + std::to_string(++host), mac)), 1))
                << mac;
    const DeviceList records = Devices();
    // 5 addresses × 2 copies = 10 records. Sharing an unusable MAC merges nothing, and each record
    // is stored with an empty MAC.
    ASSERT_EQ(records.size(), 2 * placeholders.size());
    for (const DeviceCommonInfo& record : records)
        EXPECT_EQ(record.MAC, "") << record.Address(DeviceCommonInfo::IP);
    // The forms the maker's devices write stay as they are.
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(Camera("127.62.12.99", "02a7f1-00-0c-63")), 1));
    // The dashed lowercase form "02a7f1-00-0c-63" is kept in its layout but uppercased, so it is
    // found as "02A7F1-00-0C-63".
    EXPECT_TRUE(DeviceWithMac("02A7F1-00-0C-63"));
}

// Customer names select a login only on an exact match. "TAVEN" and "RUDAX" get their own user
// names with the shared password, while "taven" in lowercase falls back to the factory password
// and keeps its customer text as sent.
TEST_F(InfoReplyParser, CustomerLoginsApplyToNewDevicesOnly)
{
    Attributes taven = Camera("127.62.3.1", "02:A7:F1:00:03:01");
    taven["customer"] = "TAVEN";
    Attributes rudax = Camera("127.62.3.2", "02:A7:F1:00:03:02");
    rudax["customer"] = "RUDAX";
    Attributes lowerCase = Camera("127.62.3.3", "02:A7:F1:00:03:03");
    lowerCase["customer"] = "taven";
    for (const Attributes& camera : {taven, rudax, lowerCase})
        ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1));
    EXPECT_EQ(DeviceWithMac(taven["mac"])->UserName, "admin");
    EXPECT_EQ(DeviceWithMac(taven["mac"])->Password, "6284");
    EXPECT_EQ(DeviceWithMac(rudax["mac"])->UserName, "ADMIN");
    EXPECT_EQ(DeviceWithMac(rudax["mac"])->Password, "6284");
    EXPECT_EQ(DeviceWithMac(lowerCase["mac"])->Password, std::string(kFactoryPassword));
    EXPECT_EQ(DeviceWithMac(lowerCase["mac"])->Customer, "taven");

    // A known device keeps its customer, its login and its active address.
    DeviceCommonInfo stored = *DeviceWithMac(taven["mac"]);
    // The stored record is changed directly in the database, as a user's login would change it, so
    // the next reply has to merge into an existing record rather than create one.
    stored.SetPassword("site-1234");
    stored.ActiveIPIndex = 2;
    ASSERT_TRUE(database.UpdateDevice(stored));
    // The new reply names a different customer and firmware. Only the firmware is expected to
    // follow the reply; customer, password and ActiveIPIndex must stay as they were stored.
    taven["customer"] = "RUDAX";
    taven["fw"] = "3.5.0";
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(taven), 1));
    const DeviceCommonInfo after = *DeviceWithMac(taven["mac"]);
    EXPECT_EQ(after.FirmwareVersion, "3.5.0");
    EXPECT_EQ(after.Password, "site-1234");
    EXPECT_EQ(after.Customer, "TAVEN");
    EXPECT_EQ(after.ActiveIPIndex, 2);
    // Still three records: the reply matched the stored device by MAC.
    EXPECT_EQ(Devices().size(), 3u);
}

TEST_F(InfoReplyParser, LoginsComeFromTheSettingsTheFinderWasGiven)
{
    Settings settings;
    // Registers the discovery defaults, so Default() can report the Taven password.
    RegisterDiscoveryDefaults(settings);
    EXPECT_EQ(settings.Default(settings_keys::TavenPassword), "6284");
    // A Settings object with nothing registered must yield the same Taven login as one with the
    // defaults registered. Callers therefore get the default even without registering.
    EXPECT_EQ(DiscoveryLoginsFromSettings(Settings{}).taven, DiscoveryLoginsFromSettings(settings).taven);
    settings.Set(settings_keys::TavenPassword, "7391");
    settings.Set(settings_keys::UserName, "installer");
    settings.Set(settings_keys::Password, "s3cret");
    // The finder is reconfigured with logins built from the edited settings. Replies parsed after
    // this point must use "7391" for TAVEN devices and installer/s3cret for everyone else.
    ASSERT_TRUE(finder->Reconfigure(SearchReach{}, DiscoveryLoginsFromSettings(settings)));
    Attributes taven = Camera("127.62.4.1", "02:A7:F1:00:04:01");
    taven["customer"] = "TAVEN";
    Attributes plain = Camera("127.62.4.2", "02:A7:F1:00:04:02");
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(taven), 1));
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(plain), 1));
    // A third device, heard only through WS-Discovery from an endpoint that is not the maker's, so
    // its record is created with the general login.
    ASSERT_TRUE(ParseWsDiscoveryReply(
        finder->Context(), ProbeMatches(devsim::EndpointFromSeed("b"), {"http://127.62.4.3/onvif/device_service"}), 1));
    // Records are read only once Settled() holds, as in every WS-Discovery case here.
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Devices().size(), 3u);
    EXPECT_EQ(DeviceWithMac(taven["mac"])->UserName, "admin");
    EXPECT_EQ(DeviceWithMac(taven["mac"])->Password, "7391");
    EXPECT_EQ(DeviceWithMac(plain["mac"])->UserName, "installer");
    EXPECT_EQ(DeviceWithMac(plain["mac"])->Password, "s3cret");
    // Info-reply records carry ONVIFSupport 0 (see the first test), so this loop checks just the
    // WS-Discovery device.
    for (const DeviceCommonInfo& record : Devices())
        if (record.ONVIFSupport != 0) {
            EXPECT_EQ(record.UserName, "installer");
            EXPECT_EQ(record.Password, "s3cret");
        }
}

// Only an endpoint ending in the maker's prefix yields a MAC. The last twelve characters become
// six colon-separated bytes with their letter case as written, so the lowercase endpoint gives a
// lowercase address. A "uuid:" endpoint without "urn:" is accepted as well.
TEST(HardwareAddress, FromTheMakersEndpointAddressOnly)
{
    const std::string oui(kMakerOui);
    struct Case {
        std::string endpoint;
        std::optional<std::string> mac;
    };
    const Case cases[] = {
        {"urn:uuid:2419d68a-2dd2-21b2-a205-" + oui + "000105", "02:A7:F1:00:01:05"},
        {"urn:uuid:2419d68a-2dd2-21b2-a205-02a7f1abcdef", "02:a7:f1:ab:cd:ef"},
        {"urn:uuid:6eff0000-9fd2-11b4-8331-bcbac2a4dee3", std::nullopt},          // another maker
        {"uuid:2419d68a-2dd2-21b2-a205-" + oui + "000105", "02:A7:F1:00:01:05"},  // 41 characters
        {oui + "000105", std::nullopt},                                           // too short
        {"urn:uuid:2419d68a-2dd2-21b2-a205-" + oui + "0001zz", std::nullopt},     // not hex
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HardwareAddressFromEndpoint(c.endpoint), c.mac) << c.endpoint;

    // A reported address of twelve hex digits, bare or dash-separated, becomes uppercase with
    // colons. All zeros, eleven digits, seventeen bare digits and the empty string are refused.
    EXPECT_EQ(FormatReportedHardwareAddress("0a4b10000001"), "0A:4B:10:00:00:01");
    EXPECT_EQ(FormatReportedHardwareAddress("00-07-5f-e0-a6-04"), "00:07:5F:E0:A6:04");
    EXPECT_EQ(FormatReportedHardwareAddress("00:00:00:00:00:00"), std::nullopt);  // a placeholder
    EXPECT_EQ(FormatReportedHardwareAddress("12345678901234567"), std::nullopt);  // 17 characters, no address
    EXPECT_EQ(FormatReportedHardwareAddress("0a4b1000001"), std::nullopt);
    EXPECT_EQ(FormatReportedHardwareAddress(""), std::nullopt);
}

// Every ProbeMatches captured from a real device gives its first service address and host.
TEST_F(WsDiscoveryParser, RealProbeMatchesGiveServiceAddressAndHost)
{
    const fs::path folder = FixtureDir() / "probematch";
    if (!fs::exists(folder))
        GTEST_SKIP() << "fixtures not found at " << folder;
    // A null scopeMac means the reply has no MAC scope, so the device has to be asked for its
    // hardware address.
    struct Case {
        const char* file;
        const char* service;  // nullptr: the answer is dropped
        const char* host;
        const char* endpoint;
        const char* scopeMac = nullptr;  // the hardware address a MAC scope names
    };
    const Case cases[] = {
        {"probematch-amcrest-ip5m-b1186e.xml", "http://192.168.0.205/onvif/device_service", "192.168.0.205",
         "uuid:2a46daf1-86f6-91ad-5458-3d184eb186f6"},
        {"probematch-axis-m2025-le.xml", "http://192.168.0.209/onvif/device_service", "192.168.0.209",
         "urn:uuid:3ea96f68-b845-4c0b-87cf-eee904c4be65"},
        {"probematch-foscam-c1.xml", "http://10.0.0.227:888/onvif/device_service", "10.0.0.227",
         "urn:uuid:88d87a05-d7f7-7e45-b1e9-C4D6553FDFAB"},
        // Its header carries a ReplyTo address before the endpoint's: the first Address
        // read is that one (no hardware address in it either way).
        {"probematch-generic-ipcam-631ga-nonhex-uuid.xml", "http://192.168.1.1:80/onvif/device_service", "192.168.1.1",
         "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"},
        {"probematch-hikvision-ds-2cd2145fwd-i.xml", "http://192.168.1.17/onvif/device_service", "192.168.1.17",
         "urn:uuid:6eff0000-9fd2-11b4-8331-bcbac2a4dee3", "BC:BA:C2:A4:DE:E3"},
        // Pretty-printed: the addresses stand on lines of their own.
        {"probematch-onvif-apg-example-axis.xml", "http://169.254.76.145/onvif/services", "169.254.76.145",
         "urn:uuid:a1f48ac2-dc8b-11df-b255-00408c1836b2"},
        // A template whose XAddrs holds a placeholder, no address.
        {"probematch-agsh-mockup-predator-TEMPLATE.xml", nullptr, nullptr, nullptr},
    };
    // Counts the fixtures actually present. The final check turns a missing file into a failure
    // instead of a silently shorter test.
    std::size_t seen = 0;
    // Numbers the made-up addresses for fixtures without a MAC scope. The five such fixtures get
    // "0E:22:7C:00:00:01" through "…:05", so each lands in its own record.
    int serial = 0;
    for (const Case& c : cases) {
        const fs::path path = folder / c.file;
        if (!fs::exists(path))
            continue;
        ++seen;
        const std::string text = ReadFile(path);
        // The reply is read on its own, without the finder, so its fields can be checked before
        // the full parse.
        const auto reading = ReadWsDiscoveryReply(text);
        // The template case must be refused both by the bare reading and by the finder.
        if (!c.service) {
            EXPECT_FALSE(reading) << c.file;
            EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), text, 1)) << c.file;
            continue;
        }
        ASSERT_TRUE(reading) << c.file;
        EXPECT_EQ(reading->serviceAddress, c.service) << c.file;
        EXPECT_EQ(reading->host, c.host) << c.file;
        EXPECT_EQ(reading->endpointAddress, c.endpoint) << c.file;

        // With no MAC scope, the reading reports an empty string rather than a missing value.
        EXPECT_EQ(reading->scopeHardwareAddress, c.scopeMac ? c.scopeMac : "") << c.file;

        // None is the maker's, so each device without a MAC scope is asked for its
        // hardware address.
        const std::string mac = c.scopeMac ? c.scopeMac : "0E:22:7C:00:00:0" + std::to_string(++serial);
        // The scripted look-up reports this MAC for whatever device it is asked about, so the
        // record can be found by it afterwards.
        answer = [mac](const DeviceCommonInfo&) { return mac; };
        // Taking the count first isolates the look-ups caused by this one reply: one without a MAC
        // scope, none with one.
        const std::size_t askedBefore = asked.size();
        ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), text, 1)) << c.file;
        ASSERT_TRUE(Settled());
        EXPECT_EQ(asked.size(), askedBefore + (c.scopeMac ? 0 : 1)) << c.file;
        const auto record = DeviceWithMac(mac);
        ASSERT_TRUE(record) << c.file;
        EXPECT_EQ(record->Address(DeviceCommonInfo::IP), c.host) << c.file;
        EXPECT_EQ(record->ONVIFServiceURI, c.service) << c.file;
        // A record created from WS-Discovery alone gets the generic ONVIF model name, ONVIFSupport
        // 1, HTTPSupport 3 and the announced host as its active address.
        EXPECT_EQ(record->ModelName, "Unknown ONVIF Device") << c.file;
        EXPECT_EQ(record->ONVIFSupport, 1u) << c.file;
        EXPECT_EQ(record->HTTPSupport, 3u) << c.file;
        EXPECT_EQ(record->ActiveIPIndex, 0) << c.file;
        if (c.scopeMac)
            continue;
        // The last look-up is read under askedLock, the fixture's lock for asked.
        std::lock_guard guard(askedLock);
        ASSERT_FALSE(asked.empty());
        // The device was asked at the service address chosen from the reply, with the factory
        // login.
        EXPECT_EQ(asked.back().ServiceURIForActiveIP(), c.service) << c.file;
        EXPECT_EQ(asked.back().UserName, std::string(kFactoryUserName));
        EXPECT_EQ(asked.back().Password, std::string(kFactoryPassword));
    }
    EXPECT_EQ(seen, std::size(cases)) << "a fixture named here is missing from " << folder;
}

TEST_F(WsDiscoveryParser, PrefixesAreTakenFromTheRoot)
{
    // The addressing namespace under the prefix "a", discovery under "wsdd".
    const std::string text =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:wsdd=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Body><wsdd:ProbeMatches><wsdd:ProbeMatch>"
        "<a:EndpointReference><a:Address>urn:uuid:00000000-0000-4000-8000-02a7f1000601</a:Address>"
        "</a:EndpointReference><wsdd:XAddrs>http://127.62.6.1/onvif/device_service "
        "http://[fd8f::1]/onvif/device_service</wsdd:XAddrs></wsdd:ProbeMatch></wsdd:ProbeMatches></s:Body>"
        "</s:Envelope>";
    // The reading reports the prefixes as the root element declares them, not fixed names.
    const auto reading = ReadWsDiscoveryReply(text);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->addressingPrefix, "a");
    EXPECT_EQ(reading->discoveryPrefix, "wsdd");
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), text, 1));
    ASSERT_TRUE(Settled());
    // The maker's endpoint gave the hardware address: the device was not asked.
    EXPECT_TRUE(asked.empty());
    // The endpoint's last group ends in the maker's prefix, so the MAC comes from it without a
    // look-up.
    const auto record = DeviceWithMac("02:A7:F1:00:06:01");
    ASSERT_TRUE(record);
    // Only the first XAddrs entry (IPv4) is taken; the IPv6 entry after it is not used.
    EXPECT_EQ(record->Address(DeviceCommonInfo::IP), "127.62.6.1");
    EXPECT_EQ(record->ONVIFServiceURI, "http://127.62.6.1/onvif/device_service");

    // Declared under prefixes the root does not name, nothing is found.
    std::string undeclared = text;
    // Renames the ten-character declaration "xmlns:wsdd" to "xmlns:zzzz". The elements still use
    // "wsdd:", which the root no longer declares, so the reading must fail.
    undeclared.replace(undeclared.find("xmlns:wsdd"), 10, "xmlns:zzzz");
    EXPECT_FALSE(ReadWsDiscoveryReply(undeclared));
}

TEST(WsDiscoveryScopes, HardwareAddressAndEndpointIdentity)
{
    // Accepted forms have the onvif scheme in either case and a MAC, mac, MacAddress or
    // mac_address segment. The digits may be separated by colons, by dashes or not at all, and
    // always come out uppercase with colons. Refused are wrong lengths, non-hex digits, all zeros,
    // all F, a group address, other segment names or hosts, and a missing trailing part.
    const std::pair<const char*, const char*> scopes[] = {
        {"onvif://www.onvif.org/MAC/bc:ba:c2:a4:de:e3", "BC:BA:C2:A4:DE:E3"},
        {"onvif://www.onvif.org/mac/00408C1836B2", "00:40:8C:18:36:B2"},
        {"ONVIF://www.onvif.org/MacAddress/00-40-8c-18-36-b2", "00:40:8C:18:36:B2"},
        {"onvif://www.onvif.org/mac_address/0a4b10000001", "0A:4B:10:00:00:01"},
        {"onvif://www.onvif.org/MAC/", nullptr},
        {"onvif://www.onvif.org/MAC/00408c1836b", nullptr},     // 11 digits
        {"onvif://www.onvif.org/MAC/00408c1836b2ff", nullptr},  // 14 digits
        {"onvif://www.onvif.org/MAC/00408c18zzb2", nullptr},
        {"onvif://www.onvif.org/MAC/000000000000", nullptr},
        {"onvif://www.onvif.org/MAC/ffffffffffff", nullptr},
        {"onvif://www.onvif.org/MAC/01005e000001", nullptr},  // a group address
        {"onvif://www.onvif.org/hardware/00408c1836b2", nullptr},
        {"http://example.com/MAC/00408c1836b2", nullptr},
        {"onvif://www.onvif.org/MAC", nullptr},
    };
    for (const auto& [scope, mac] : scopes)
        EXPECT_EQ(HardwareAddressFromScope(scope), mac ? std::optional<std::string>(mac) : std::nullopt) << scope;

    // UUID endpoints, with or without "urn:", are kept unchanged. The anonymous addressing role, a
    // bare "urn:uuid:" and a 209-character value all give an empty string, which means no
    // identity.
    EXPECT_EQ(StableEndpointReference("urn:uuid:3ea96f68-b845-4c0b-87cf-eee904c4be65"),
              "urn:uuid:3ea96f68-b845-4c0b-87cf-eee904c4be65");
    EXPECT_EQ(StableEndpointReference("uuid:2a46daf1-86f6-91ad-5458-3d184eb186f6"),
              "uuid:2a46daf1-86f6-91ad-5458-3d184eb186f6");
    EXPECT_EQ(StableEndpointReference("http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous"), "");
    EXPECT_EQ(StableEndpointReference("urn:uuid:"), "");
    EXPECT_EQ(StableEndpointReference("urn:uuid:" + std::string(200, 'a')), "");
}

// Another maker's camera set up with a login of its own: listed when heard, asked with
// each login it may take (once in a search), and one record through later hearings, a
// login and a move.
TEST_F(WsDiscoveryParser, CamerasWithTheirOwnLoginAreListedAndStayOneRecord)
{
    const std::string endpoint = devsim::EndpointFromSeed("kestrel");
    const auto heardAt = [&](const std::string& ip) {
        return ProbeMatches(endpoint, {"http://" + ip + ":8000/onvif/device_service"});
    };
    // The scripted device accepts only this password, so the default login it is first offered is
    // refused and the MAC stays unknown.
    password = "own-secret";
    answer = [](const DeviceCommonInfo&) { return std::string("0a4b10000701"); };
    // The first hearing reports a new record: no MAC, but the endpoint is kept as its identity.
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.1"), 1));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Devices().size(), 1u);
    DeviceCommonInfo record = Devices()[0];
    EXPECT_EQ(record.MAC, "");
    EXPECT_EQ(record.EndpointReference, endpoint);
    EXPECT_EQ(record.ModelName, "Unknown ONVIF Device");
    EXPECT_EQ(record.Address(DeviceCommonInfo::IP), "127.62.7.1");
    EXPECT_EQ(record.ONVIFServiceURI, "http://127.62.7.1:8000/onvif/device_service");
    EXPECT_EQ(record.ONVIFSupport, 1u);
    EXPECT_EQ(asked.size(), 1u);  // with the default login, refused

    // Heard again in the same search: the same record, not offered the refused login again.
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.1"), 1));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Devices().size(), 1u);
    EXPECT_EQ(asked.size(), 1u);

    // It moves before anyone logs in: its endpoint keeps it one record (the new address
    // is asked once, to see that a device answers there).
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.2"), 1));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].Address(DeviceCommonInfo::IP), "127.62.7.2");
    EXPECT_EQ(asked.size(), 2u);

    // The user logs in; the next hearing reads the hardware address with that login, as
    // an update of the record (nothing new in the answer itself).
    record = Devices()[0];
    // Storing the device's own password is what lets the next look-up succeed.
    record.SetPassword("own-secret");
    ASSERT_TRUE(database.UpdateDevice(record));
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.2"), 1));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Devices().size(), 1u);
    // The reported "0a4b10000701" is stored formatted as "0A:4B:10:00:07:01".
    EXPECT_EQ(Devices()[0].MAC, "0A:4B:10:00:07:01");
    EXPECT_EQ(Devices()[0].Password, "own-secret");

    // Once its address is known it is asked only to confirm a move, and stays one record.
    const std::size_t askedBefore = asked.size();
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.3"), 1));
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.3"), 1));
    EXPECT_EQ(asked.size(), askedBefore + 1);
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].Address(DeviceCommonInfo::IP), "127.62.7.3");
    EXPECT_EQ(Devices()[0].MAC, "0A:4B:10:00:07:01");

    // An answer naming a service address where nothing answers, or where another
    // device does, moves nothing.
    answer = [](const DeviceCommonInfo& asking) -> std::optional<std::string> {
        if (asking.Address(DeviceCommonInfo::IP) == "127.62.7.5")
            return std::string("0a4b10000799");
        return std::nullopt;
    };
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.4"), 1));
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), heardAt("127.62.7.5"), 1));
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].Address(DeviceCommonInfo::IP), "127.62.7.3");
}

TEST_F(WsDiscoveryParser, SiteLoginsAreTriedAndTheOneThatWorksIsKept)
{
    // The device accepts "site-2", the second of three site logins. Trying stops at the first
    // login that works, so "site-3" is never offered.
    password = "site-2";
    siteLogins = {{"admin", "site-1"}, {"admin", "site-2"}, {"admin", "site-3"}};
    answer = [](const DeviceCommonInfo&) { return std::string("0a4b10000801"); };
    ASSERT_TRUE(ParseWsDiscoveryReply(
        finder->Context(), ProbeMatches(devsim::EndpointFromSeed("a"), {"http://127.62.8.1/onvif/device_service"}), 1));
    ASSERT_TRUE(Settled());
    const auto record = DeviceWithMac("0A:4B:10:00:08:01");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Password, "site-2");
    ASSERT_EQ(asked.size(), 3u);  // its own (the default), site-1, site-2
    EXPECT_EQ(asked[0].Password, std::string(kFactoryPassword));
    EXPECT_EQ(asked[1].Password, "site-1");

    // A device that refuses every login is offered no more of them than a check would
    // offer it, however long the site's list: cameras lock accounts after a few refusals.
    asked.clear();
    // This password matches none of the four site logins. The number of logins offered must stop
    // at kMaxLoginTries, not run through the whole list.
    password = "its-own";
    siteLogins = {{"admin", "site-1"}, {"admin", "site-2"}, {"admin", "site-3"}, {"root", "site-4"}};
    ASSERT_TRUE(ParseWsDiscoveryReply(
        finder->Context(), ProbeMatches(devsim::EndpointFromSeed("d"), {"http://127.62.8.4/onvif/device_service"}), 1));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(kMaxLoginTries));
    // The checker is told, so its checks offer the device one login each.
    EXPECT_EQ(lookupsRefused.load(), 1);

    // A device that does not answer at all is asked once, not once per login.
    asked.clear();
    // With no password and an empty answer, the device is silent. Silence stops trying after one
    // look-up and is not counted as a refusal.
    password.reset();
    answer = [](const DeviceCommonInfo&) { return std::nullopt; };
    ASSERT_TRUE(ParseWsDiscoveryReply(
        finder->Context(), ProbeMatches(devsim::EndpointFromSeed("b"), {"http://127.62.8.2/onvif/device_service"}), 1));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(asked.size(), 1u);
    // Three records: the refusing and the silent devices are listed too, just without a MAC.
    EXPECT_EQ(Devices().size(), 3u);
    EXPECT_EQ(lookupsRefused.load(), 1);  // silence is no refusal

    // A MAC scope names the device at once: nothing is asked.
    asked.clear();
    // The MAC scope "0a4b10000803" names the device directly, so no look-up is needed.
    devsim::ProbeMatchInfo info;
    info.endpointAddress = devsim::EndpointFromSeed("c");
    info.scopes = {"onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/MAC/0a4b10000803"};
    info.xaddrs = {"http://127.62.8.3/onvif/device_service"};
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), devsim::BuildProbeMatches(info), 1));
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(DeviceWithMac("0A:4B:10:00:08:03"));
}

TEST_F(WsDiscoveryParser, UnusableAnswersAreDropped)
{
    // A reported hardware address of an unusable length leaves the record without one.
    answer = [](const DeviceCommonInfo&) { return std::string("0a:4b:10:00:07"); };
    // "0a:4b:10:00:07" has only five bytes. It is refused as a MAC, but the record is still
    // created without one.
    ASSERT_TRUE(ParseWsDiscoveryReply(
        finder->Context(), ProbeMatches(devsim::EndpointFromSeed("k"), {"http://127.62.7.9/onvif/device_service"}), 1));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(Devices().size(), 1u);
    EXPECT_EQ(Devices()[0].MAC, "");

    // Each of these is refused even with the maker's endpoint: no XAddrs, blank XAddrs, an entry
    // without scheme or path, an empty envelope, and text that is not XML. None of them adds a
    // record.
    for (const std::string& junk : {ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000701"), {}),
                                    ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000702"), {"   "}),
                                    ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000703"), {"127.62.7.3"}),
                                    std::string("<Envelope/>"), std::string("not xml at all")})
        EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), junk, 1)) << junk;
    EXPECT_EQ(Devices().size(), 1u);
}

// A device names its own addresses; a host name there would be resolved and sent the
// device's login, so only numeric addresses are taken.
TEST_F(InfoReplyParser, OnlyNumericAddressesAreTaken)
{
    // Host names, a three-part address, a trailing dot and a leading space are each refused as the
    // primary "ip".
    for (const char* ip : {"camera.example.com", "localhost", "127.62.9", "127.62.9.1.", " 127.62.9.1"}) {
        Attributes camera = Camera(ip, "02:A7:F1:00:09:01");
        EXPECT_FALSE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1)) << ip;
    }
    EXPECT_TRUE(Devices().empty());

    Attributes camera = Camera("127.62.9.2", "02:A7:F1:00:09:02");
    camera["wireless_ip"] = "wifi.example.com";
    // A non-numeric secondary address is dropped to empty while the record is still made. The IPv6
    // link-local value is accepted as written.
    camera["linklocal_ip"] = "fe80::2";
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1));
    const auto record = DeviceWithMac("02:A7:F1:00:09:02");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Address(DeviceCommonInfo::WirelessIP), "");
    EXPECT_EQ(record->Address(DeviceCommonInfo::ZeroConfIP), "fe80::2");
}

TEST_F(WsDiscoveryParser, OnlyNumericServiceHostsAreTaken)
{
    // A host-named service address is refused before any look-up, so asked stays empty.
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(),
                                       ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000903"),
                                                    {"http://camera.example.com/onvif/device_service"}),
                                       1));
    EXPECT_TRUE(Devices().empty());
    EXPECT_TRUE(asked.empty());

    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(),
                                      ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000904"),
                                                   {"http://[fd8f::4]:8080/onvif/device_service"}),
                                      1));
    const auto record = DeviceWithMac("02:A7:F1:00:09:04");
    ASSERT_TRUE(record);
    // The bracketed IPv6 host is stored without brackets or port.
    EXPECT_EQ(record->Address(DeviceCommonInfo::IP), "fd8f::4");
}

// A camera lists its service on several addresses, not all of which this machine can
// reach: the one it can is taken, whatever its place in the list.
TEST(WsDiscoveryServiceAddress, TheEntryThisMachineCanReachIsChosen)
{
    constexpr std::uint32_t kSource = 0xC0000205;  // 192.0.2.5, where the answer came from
    const std::string path = "/onvif/device_service";
    struct Case {
        std::string list;
        std::uint32_t source;
        const char* chosen;  // nullptr: no entry is usable
    };
    const std::vector<Case> cases{
        {"http://[fe80::1]" + path + " http://192.0.2.5" + path, kSource, "http://192.0.2.5"},
        {"http://[fe80::1%25eth0]" + path + " http://192.0.2.5" + path, kSource, "http://192.0.2.5"},
        {"http://camera-5.local" + path + " http://192.0.2.5" + path, kSource, "http://192.0.2.5"},
        {"http://198.51.100.9" + path + " http://192.0.2.5:8080" + path, kSource, "http://192.0.2.5:8080"},
        {"http://198.51.100.9" + path + " http://192.0.2.5" + path, 0, "http://198.51.100.9"},
        {"http://[2001:db8::5]" + path + " http://198.51.100.9" + path, kSource, "http://198.51.100.9"},
        {"http://[fe80::1%25eth0]" + path + "\n\thttps://[2001:db8::5]:443" + path, kSource,
         "https://[2001:db8::5]:443"},
        {"\n  http://169.254.76.145" + path + "\n", kSource, "http://169.254.76.145"},
        {"http://camera-5.local" + path + " http://[fe80::1]" + path + " http://[::1]" + path, kSource, nullptr},
        {"http://0.0.0.0" + path + " http://239.255.255.250" + path + " rtsp://192.0.2.5/live", kSource, nullptr},
        {"http://192.0.2.5", kSource, nullptr},  // no path
        {"", kSource, nullptr},
    };
    for (const Case& c : cases) {
        // The chosen service address is the whole entry, path included; the expectation appends
        // the path to the case's prefix.
        const auto chosen = ChooseServiceAddress(c.list, c.source);
        if (!c.chosen) {
            EXPECT_FALSE(chosen) << c.list;
            continue;
        }
        ASSERT_TRUE(chosen) << c.list;
        EXPECT_EQ(chosen->serviceAddress, c.chosen + path) << c.list;
    }
    const auto v6 = ChooseServiceAddress("http://[2001:db8::5]" + path, kSource);
    ASSERT_TRUE(v6);
    // The host of an IPv6 entry is reported without its brackets.
    EXPECT_EQ(v6->host, "2001:db8::5");

    // The answer's own reading takes the same entry.
    devsim::ProbeMatchInfo info;
    info.endpointAddress = devsim::EndpointFromSeed("x");
    info.xaddrs = {"http://[fe80::9%25eth0]" + path, "http://198.51.100.9" + path, "http://192.0.2.5" + path};
    // Given the source, the reading skips the first two entries and takes the third, which matches
    // it.
    const auto reading = ReadWsDiscoveryReply(devsim::BuildProbeMatches(info), kSource);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->serviceAddress, "http://192.0.2.5" + path);
    EXPECT_EQ(reading->host, "192.0.2.5");
}

TEST_F(WsDiscoveryParser, DeviceHeardThroughBothProtocolsIsOneRecord)
{
    Attributes camera = Camera("127.62.8.1", "02:A7:F1:00:08:01");
    camera["linklocal_ip"] = "127.62.108.1";
    camera["ssl"] = "0";
    ASSERT_TRUE(ParseDeviceInfoReply(finder->Context(), InfoReply(camera), 1));

    // The device announces itself on its link-local address.
    const std::string endpoint = devsim::EndpointWithHardwareAddress("02A7F1000801");
    // The maker's endpoint yields the same MAC, so this reply merges into the info-reply record.
    // The model, HTTPSupport and wired IP are kept; ONVIFSupport and the service URI are added.
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(),
                                      ProbeMatches(endpoint, {"http://127.62.108.1/onvif/device_service"}), 1));
    ASSERT_EQ(Devices().size(), 1u);
    DeviceCommonInfo record = Devices()[0];
    EXPECT_EQ(record.ModelName, "TRN-B2120");
    EXPECT_EQ(record.ModelType, "TorModel");
    EXPECT_EQ(record.ONVIFSupport, 1u);
    EXPECT_EQ(record.HTTPSupport, 1u);                              // what its information record said (HTTP only)
    EXPECT_EQ(record.Address(DeviceCommonInfo::IP), "127.62.8.1");  // keeps its wired address
    EXPECT_EQ(record.ONVIFServiceURI, "http://127.62.108.1/onvif/device_service");

    // Announced on an address the record does not hold, the announced one becomes IP.
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(),
                                      ProbeMatches(endpoint, {"http://127.62.9.1/onvif/device_service"}), 1));
    // An address the record did not hold replaces its IP, and the record count stays at one.
    EXPECT_EQ(Devices()[0].Address(DeviceCommonInfo::IP), "127.62.9.1");
    EXPECT_EQ(Devices().size(), 1u);

    // A device of another maker heard first through WS-Discovery and then again.
    answer = [](const DeviceCommonInfo&) { return std::string("0a4b10000802"); };
    const std::string other =
        ProbeMatches(devsim::EndpointFromSeed("other"), {"http://127.62.8.2/onvif/device_service"});
    // A device that is not the maker's is identified by the scripted look-up. Hearing the same
    // reply again adds nothing and reports false.
    ASSERT_TRUE(ParseWsDiscoveryReply(finder->Context(), other, 1));
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(ParseWsDiscoveryReply(finder->Context(), other, 1));  // nothing new
    ASSERT_TRUE(DeviceWithMac("0A:4B:10:00:08:02"));
    EXPECT_EQ(Devices().size(), 2u);
}

TEST_F(WsDiscoveryParser, StoppedSearchStoresNothing)
{
    // Once the search is stopped, both parsers refuse replies they would otherwise store.
    finder->StopSearch();
    EXPECT_FALSE(ParseDeviceInfoReply(finder->Context(), InfoReply(Camera("127.62.10.1", "02:A7:F1:00:0A:01")), 1));
    EXPECT_FALSE(ParseWsDiscoveryReply(
        finder->Context(),
        ProbeMatches(devsim::EndpointWithHardwareAddress("02A7F1000A02"), {"http://127.62.10.2/onvif/device_service"}),
        1));
    EXPECT_TRUE(Devices().empty());
}

}  // namespace
}  // namespace orvane
