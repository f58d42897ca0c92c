/*
 * Tests the simulated ONVIF device service end to end. An external client prepared by
 * PrepareNodeClient reads devices in several login modes, and Call sends hand-built SOAP requests
 * with optional WS-Security tokens over a raw connection. The command tests check that network,
 * reboot and factory-default operations change the simulator's device state. Camera gives every
 * device the same identity and credentials at host n of block 46, with per-test keys overriding
 * them. Results are read from the HTTP status and body and from the simulator's Device view.
 */
#include "TestSupport.h"

#include "devsim/Crypto.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace orvane::devsim {
namespace {

using namespace test;
using nlohmann::json;

// Entries in extra replace the defaults key by key. Host n sits at Ip(46, n), with a MAC ending in
// 10 + n written in decimal; for example, host 31 gives 41.
DeviceSpec Camera(int host, json extra)
{
    json device = {{"mac", "0A:4B:10:05:00:" + std::to_string(10 + host)},
                   {"kind", "onvif"},
                   {"manufacturer", "Kestrel Optics"},
                   {"model", "KO-IPD450"},
                   {"firmware", "V2.1.5 build 227840"},
                   {"name", "ipc-" + std::to_string(host)},
                   {"ip", Ip(46, host)},
                   {"http_port", 8080},
                   {"https", true},
                   {"https_port", 8443},
                   {"user", "admin"},
                   {"password", "secret"}};
    for (const auto& [key, value] : extra.items())
        device[key] = value;
    return Spec(device);
}

TEST(OnvifWithNodeClient, ReadsDevicesInEveryLoginModeAndFailsOnWrongPasswords)
{
    // An empty string means the client is ready; otherwise the string gives the reason for
    // skipping.
    if (const std::string problem = PrepareNodeClient(); !problem.empty())
        GTEST_SKIP() << problem;
    auto simulator = StartSimulator(
        {
            Camera(1, {}),
            Camera(2, {{"onvif_auth", "http-digest"}, {"digest_algorithms", {"MD5", "SHA-256"}}}),
            Camera(3, {{"onvif_auth", "any"}}),
            Camera(4, {{"clock_skew_s", 3 * 3600 + 17}}),
            Camera(5, {{"onvif_auth", "http-digest"}}),
            Camera(6, {{"onvif_auth", "wsse-text"}}),
        },
        PortsAsGiven());
    ASSERT_TRUE(simulator);
    // Devices 1 to 5 cover the default mode, HTTP digest with both algorithms, any mode, a clock
    // skewed by over three hours, and HTTP digest with default algorithms. Each must be read in
    // full.
    for (int host = 1; host <= 5; ++host) {
        const json seen = ReadWithNodeClient(Ip(46, host), 8080, "admin", "secret");
        SCOPED_TRACE("device " + std::to_string(host) + ": " + seen.dump());
        ASSERT_FALSE(seen.contains("error"));
        EXPECT_EQ(seen["info"]["manufacturer"], "Kestrel Optics");
        EXPECT_EQ(seen["info"]["model"], "KO-IPD450");
        EXPECT_EQ(seen["info"]["firmwareVersion"], "V2.1.5 build 227840");
        EXPECT_EQ(seen["hwAddress"], "0a:4b:10:05:00:" + std::to_string(10 + host));
        EXPECT_EQ(seen["hostname"], "ipc-" + std::to_string(host));
        ASSERT_EQ(seen["protocols"].size(), 3u);
        EXPECT_EQ(seen["protocols"][0], (json{{"name", "HTTP"}, {"enabled", true}, {"port", 8080}}));
        EXPECT_EQ(seen["protocols"][1], (json{{"name", "HTTPS"}, {"enabled", true}, {"port", 8443}}));
    }
    for (int host : {1, 2, 3}) {
        const json refused = ReadWithNodeClient(Ip(46, host), 8080, "admin", "wrong");
        EXPECT_TRUE(refused.contains("error")) << refused.dump();
        EXPECT_FALSE(refused.contains("info")) << refused.dump();
    }
    // This client only sends PasswordDigest, which a PasswordText-only device refuses.
    EXPECT_TRUE(ReadWithNodeClient(Ip(46, 6), 8080, "admin", "secret").contains("error"));
    // Device 1, whose MAC ends in 11, must have counted at least five ONVIF requests.
    EXPECT_GE(simulator->Device("0A:4B:10:05:00:11")->counters.onvif, 5u);
}

struct SoapResult {
    int status = 0;
    std::string head, body;
};

// A SOAP call with a UsernameToken of our own making (PasswordText or PasswordDigest).
SoapResult Call(const std::string& host, const std::string& operation, const std::string& user,
                const std::string& password, bool digest = false, std::time_t created = std::time(nullptr))
{
    // With an empty user, no Security header is sent at all.
    std::string header;
    if (!user.empty()) {
        char stamp[32];
        std::tm utc{};
        gmtime_r(&created, &utc);
        // Created is written in UTC to the second.
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        const std::string nonce = RandomBytes(16);
        // The digest hashes the raw nonce bytes, and the nonce goes on the wire Base64 encoded.
        // PasswordText sends the password itself.
        const std::string secret = digest ? Base64Encode(Sha1(nonce + stamp + password)) : password;
        header = "<s:Header><Security xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-"
                 "secext-1.0.xsd\"><UsernameToken><Username>" +
                 user +
                 "</Username><Password Type=\"http://docs.oasis-"
                 "open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#" +
                 (digest ? "PasswordDigest" : "PasswordText") + "\">" + secret + "</Password><Nonce>" +
                 Base64Encode(nonce) +
                 "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-"
                 "wss-wssecurity-utility-1.0.xsd\">" +
                 stamp + "</Created></UsernameToken></Security></s:Header>";
    }
    const std::string body = "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                             "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
                             "xmlns:tt=\"http://www.onvif.org/ver10/schema\">" +
                             header + "<s:Body>" + operation + "</s:Body></s:Envelope>";
    const RawExchange exchange = ExchangeRaw(host, 8080,
                                             "POST /onvif/device_service HTTP/1.1\r\nHost: " + host +
                                                 "\r\nContent-Type: application/soap+xml\r\nConnection: close\r\n"
                                                 "Content-Length: " +
                                                 std::to_string(body.size()) + "\r\n\r\n" + body,
                                             3000);
    SoapResult result;
    const std::size_t split = exchange.data.find("\r\n\r\n");
    // The status code follows the nine characters "HTTP/1.1 ". With no reply the data is empty, so
    // the status stays 0.
    if (exchange.data.size() > 12)
        result.status = std::atoi(exchange.data.c_str() + 9);
    // Head and body split at the first blank line. Without one, both stay empty.
    if (split != std::string::npos) {
        result.head = exchange.data.substr(0, split);
        result.body = exchange.data.substr(split + 4);
    }
    return result;
}

TEST(OnvifLogins, ModesClockAndFaults)
{
    auto simulator = StartSimulator(
        {
            Camera(21, {}),
            Camera(22, {{"onvif_auth", "wsse-text"}}),
            Camera(23, {{"onvif_auth", "http-digest"}}),
            Camera(24, {{"clock_skew_s", -7200}}),
        },
        PortsAsGiven());
    ASSERT_TRUE(simulator);
    const std::string info = "<tds:GetDeviceInformation/>";
    // The default mode accepts both PasswordText and PasswordDigest.
    EXPECT_EQ(Call(Ip(46, 21), info, "admin", "secret").status, 200);
    EXPECT_EQ(Call(Ip(46, 21), info, "admin", "secret", true).status, 200);
    const SoapResult wrong = Call(Ip(46, 21), info, "admin", "nope", true);
    // A wrong password gives a SOAP fault with status 400 and NotAuthorized, and a request without
    // a token is also answered 400.
    EXPECT_EQ(wrong.status, 400);
    EXPECT_NE(wrong.body.find("ter:NotAuthorized"), std::string::npos);
    EXPECT_EQ(Call(Ip(46, 21), info, "", "").status, 400);
    // Tokens created far from the device's clock are refused as replays.
    EXPECT_EQ(Call(Ip(46, 21), info, "admin", "secret", true, std::time(nullptr) - 3600).status, 400);

    EXPECT_EQ(Call(Ip(46, 22), info, "admin", "secret").status, 200);
    EXPECT_EQ(Call(Ip(46, 22), info, "admin", "secret", true).status, 400);

    const SoapResult challenge = Call(Ip(46, 23), info, "admin", "secret");
    // In http-digest mode a WSSE token earns a 401 challenge whose realm is built from the model.
    EXPECT_EQ(challenge.status, 401);
    EXPECT_NE(challenge.head.find("WWW-Authenticate: Digest realm=\"ONVIF KO-IPD450\", qop=\"auth\""),
              std::string::npos);

    // A skewed device tells its own time and judges tokens by it.
    const SoapResult time = Call(Ip(46, 24), "<tds:GetSystemDateAndTime/>", "", "");
    EXPECT_EQ(time.status, 200);
    std::tm skewed{};
    // then is the current time shifted by the device's -7200 s skew, and its year and hour must
    // appear in the device's reply.
    const std::time_t then = std::time(nullptr) - 7200;
    gmtime_r(&then, &skewed);
    EXPECT_NE(time.body.find("<tt:Year>" + std::to_string(skewed.tm_year + 1900) + "</tt:Year>"), std::string::npos);
    EXPECT_NE(time.body.find("<tt:Hour>" + std::to_string(skewed.tm_hour) + "</tt:Hour>"), std::string::npos);
    // A token stamped with real time is refused, while one stamped with the device's time passes.
    EXPECT_EQ(Call(Ip(46, 24), info, "admin", "secret", true).status, 400);
    EXPECT_EQ(Call(Ip(46, 24), info, "admin", "secret", true, then).status, 200);

    // Operations before login need none; unknown ones and broken XML get faults.
    EXPECT_EQ(Call(Ip(46, 21), "<tds:GetCapabilities/>", "", "").status, 200);
    EXPECT_EQ(Call(Ip(46, 21), "<tds:GetHostname/>", "", "").status, 200);
    const SoapResult unknown = Call(Ip(46, 21), "<tds:GetDot11Status/>", "admin", "secret");
    EXPECT_EQ(unknown.status, 500);
    EXPECT_NE(unknown.body.find("ter:ActionNotSupported"), std::string::npos);
    EXPECT_EQ(Call(Ip(46, 21), "<tds:GetDeviceInformation>", "admin", "secret").status, 400);
}

TEST(OnvifCommands, ChangeTheDevice)
{
    auto simulator = StartSimulator({Camera(31, {{"restart_ms", 300}})}, PortsAsGiven());
    ASSERT_TRUE(simulator);
    const std::string id = "0A:4B:10:05:00:41";
    // Polls up to 100 times at 50 ms, 5 s in all, until the device is online again.
    const auto waitOnline = [&] {
        for (int i = 0; i < 100 && simulator->Device(id)->state != "online"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const SoapResult moved =
        Call(Ip(46, 31),
             "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken><tds:NetworkInterface>"
             "<tt:Enabled>true</tt:Enabled><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Manual><tt:Address>" +
                 Ip(46, 131) +
                 "</tt:Address><tt:PrefixLength>24</tt:PrefixLength></tt:Manual><tt:DHCP>false</tt:DHCP>"
                 "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>",
             "admin", "secret");
    EXPECT_EQ(moved.status, 200);
    // The move takes effect at once with no reboot needed, and prefix 24 is stored as netmask
    // 255.255.255.0.
    EXPECT_NE(moved.body.find("<tds:RebootNeeded>false</tds:RebootNeeded>"), std::string::npos);
    EXPECT_EQ(simulator->Device(id)->settings.ip, Ip(46, 131));
    EXPECT_EQ(simulator->Device(id)->settings.netmask, "255.255.255.0");
    // Nothing answers at the old address any more, so Call reports status 0.
    EXPECT_EQ(Call(Ip(46, 31), "<tds:GetHostname/>", "", "").status, 0);
    const SoapResult interfaces = Call(Ip(46, 131), "<tds:GetNetworkInterfaces/>", "admin", "secret");
    EXPECT_NE(interfaces.body.find("<tt:Manual><tt:Address>" + Ip(46, 131) + "</tt:Address>"), std::string::npos);

    const SoapResult outside = Call(Ip(46, 131),
                                    "<tds:SetNetworkInterfaces><tds:InterfaceToken>eth0</tds:InterfaceToken>"
                                    "<tds:NetworkInterface><tt:IPv4><tt:Manual><tt:Address>192.168.1.10</tt:Address>"
                                    "</tt:Manual></tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>",
                                    "admin", "secret");
    EXPECT_EQ(outside.status, 400);
    EXPECT_NE(outside.body.find("ter:InvalidIPv4Address"), std::string::npos);

    EXPECT_EQ(Call(Ip(46, 131), "<tds:SystemReboot/>", "admin", "secret").status, 200);
    // SystemReboot leaves the device restarting for its configured restart_ms.
    EXPECT_EQ(simulator->Device(id)->state, "restarting");
    waitOnline();

    std::string error;
    ASSERT_TRUE(simulator->ModifyDevice(id, {{"password", "changed"}, {"name", "renamed"}}, error)) << error;
    EXPECT_EQ(Call(Ip(46, 131),
                   "<tds:SetSystemFactoryDefault><tds:FactoryDefault>Soft</tds:FactoryDefault>"
                   "</tds:SetSystemFactoryDefault>",
                   "admin", "changed")
                  .status,
              200);
    // A soft default keeps the changed password but restores the host name.
    EXPECT_EQ(simulator->Device(id)->settings.password, "changed");
    EXPECT_EQ(simulator->Device(id)->settings.hostName, "ipc-31");
    waitOnline();
    EXPECT_EQ(Call(Ip(46, 131),
                   "<tds:SetSystemFactoryDefault><tds:FactoryDefault>Hard</tds:FactoryDefault>"
                   "</tds:SetSystemFactoryDefault>",
                   "admin", "changed")
                  .status,
              200);
    const auto status = simulator->Device(id);
    // A hard default restores the password and the address. After one reboot and two defaults, the
    // counters read 3 reboots, 1 reset and 1 factory default.
    EXPECT_EQ(status->settings.password, "secret");
    EXPECT_EQ(status->settings.ip, Ip(46, 31));
    EXPECT_EQ(status->reboots, 3);
    EXPECT_EQ(status->resets, 1);
    EXPECT_EQ(status->factoryDefaults, 1);
}

}  // namespace
}  // namespace orvane::devsim
