#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one simulated device is: its identity, its factory settings and the faults it
// shows. Scenario files hold a list of these (see docs/devsim.md); the control channel
// accepts the same JSON to add or modify devices at run time.
namespace orvane::devsim {

enum class DeviceKind { Maker, Onvif };

// How the ONVIF service checks logins.
enum class OnvifAuth {
    WsSecurity,      // UsernameToken, PasswordDigest or PasswordText
    WsSecurityText,  // UsernameToken with PasswordText only
    HttpDigest,      // HTTP Digest only; WS-Security headers are ignored
    Any,             // WS-Security or HTTP Digest
    None,            // no login at all
};

// How the maker's web pages check logins (the TorModel network page reads its login
// from the query whatever this says).
enum class WebAuth {
    Basic,   // HTTP Basic only
    Digest,  // HTTP Digest only
    Any,     // either; a 401 offers both
};

// The services a fault can be limited to.
enum ServiceBits : unsigned {
    kServiceSearch = 1,  // the maker's UDP search protocol
    kServiceWsd = 2,     // WS-Discovery
    kServiceWeb = 4,     // family web pages and /config.txt
    kServiceOnvif = 8,   // ONVIF device management
    kServiceAll = 15,
};

enum class FaultKind {
    Silent,         // never answers anything
    Hang,           // accepts, reads the request, never answers
    Slow,           // answers after delay_ms
    Reset,          // reads the request, then resets the connection
    MalformedXml,   // XML replies are cut short
    MalformedHttp,  // the HTTP reply is not HTTP
    Http500,        // every HTTP request gets 500
    WrongPorts,     // announces its ports shifted by port_offset
    Offline,        // offline from start_ms for duration_ms after the simulator starts
    Trickle,        // HTTP: the right answer, one byte every interval_ms
    EndlessBody,    // HTTP: 200 without a length, then a body that never ends
    EndlessHeader,  // HTTP: a status line, then one header line that never ends
    OddHeaders,     // HTTP: 200 with odd header lines (absurd lengths, no colon, NUL, 8 KiB), then the body
    BadLength,      // HTTP: announces a longer body than it sends, then keeps the connection open
    ChunkOverflow,  // HTTP: a chunked body whose chunk size overflows any counter
    TlsStall,       // HTTPS: accepts the connection and never answers the TLS handshake
    Flood,          // search and WS-Discovery: every answer goes out `count` times (duplicates and variants)
};

// The device addresses a fault can be limited to.
enum AddressBits : unsigned {
    kAddressIp = 1,
    kAddressWireless = 2,
    kAddressZeroConf = 4,
    kAddressAll = 7,
};

struct Fault {
    FaultKind kind = FaultKind::Silent;
    unsigned services = kServiceAll;
    int delayMs = 3000;      // Slow
    int portOffset = 1000;   // WrongPorts
    int startMs = 0;         // Offline
    int durationMs = 10000;  // Offline; 0 = for the whole run
    int intervalMs = 1000;   // Trickle
    int count = 1000;        // Flood
    bool newMacs = false;    // Flood: each copy of a search answer names a hardware address of its own
    // Only traffic that reaches the device on these of its addresses (a wired link that
    // is down while the wireless one works, say). Offline ignores it.
    unsigned addresses = kAddressAll;
};

// The settings that commands change and that reset or factory default restore.
struct DeviceSettings {
    std::string ip, wirelessIp, zeroConfIp;
    std::string netmask = "255.0.0.0";
    std::string gateway;
    bool dhcp = false;
    std::string user = "admin";
    std::string password = "qilto";
    std::string hostName, camName;
    bool http = true, https = false;
    int httpPort = 80, httpsPort = 443, videoPort = 554, rtspPort = 554;
    std::string timeServer, timeZone = "UTC";  // set through the settings page
};

// What GetNetworkInterfaces lists: the full interface, no interface at all, or a first
// interface without its Info element (all three seen on real devices).
enum class OnvifInterfaces { Full, None, NoInfo };

struct DeviceSpec {
    std::string mac;  // "02:A7:F1:00:00:01": upper case, colon-separated
    DeviceKind kind = DeviceKind::Maker;
    std::string family;  // family tag of the maker's devices: chooses the web pages
    std::string model, customerModel, customer, cameraType;
    std::string manufacturer, firmware, serial, hardwareId, location;
    DeviceSettings factory;
    bool search = true;  // answers the maker's search protocol
    bool wsd = false;    // answers WS-Discovery
    bool onvif = false;  // serves ONVIF device management
    OnvifAuth onvifAuth = OnvifAuth::WsSecurity;
    WebAuth webAuth = WebAuth::Basic;  // the maker's web pages; digest_algorithms apply
    std::vector<std::string> digestAlgorithms{"MD5"};
    int clockSkewS = 0;                    // the device clock runs this far from the host's
    int wsseMaxSkewS = 300;                // UsernameToken Created may differ this much from the device clock
    std::string setupPage = "/setup.php";  // VekNModel: which setup page answers
    std::optional<std::vector<std::string>> configLines;  // verbatim /config.txt lines
    std::optional<int> replyDelayMs;                      // WS-Discovery random delay bound; default: simulator's
    std::optional<int> restartMs;                         // how long a restart keeps it offline
    // ONVIF quirks: the HwAddress text as the device writes it (default: the MAC in lower
    // case with colons), the shape of the interface list, and operations (local names,
    // such as "GetHostname") that fail with a SOAP fault whatever the login.
    std::optional<std::string> onvifHwAddress;
    OnvifInterfaces onvifInterfaces = OnvifInterfaces::Full;
    bool wsdMacScope = true;  // the WS-Discovery scopes name the hardware address (MAC scope)
    // A repeated copy of a WS-Discovery probe (same MessageID) is answered once, and the
    // answer sent twice, as SOAP-over-UDP does; some firmware answers every copy, once.
    bool wsdAnswersRepeats = false;
    // Service addresses the WS-Discovery answer lists before the device's own (an IPv6
    // link-local address, one with a zone, a host name, another adapter's address).
    std::vector<std::string> wsdXaddrsBefore;
    std::vector<std::string> onvifFailingOperations;
    std::vector<Fault> faults;

    std::string Id() const;  // the MAC's 12 hex digits: the device's key in the control channel
};

// Parses a device from JSON, filling absent fields from `defaults` (same shape, may be
// null). Returns nullopt and sets `error` on bad input.
std::optional<DeviceSpec> DeviceSpecFromJson(const nlohmann::json& device, const nlohmann::json& defaults,
                                             std::string& error);
nlohmann::json DeviceSpecToJson(const DeviceSpec& spec);
nlohmann::json SettingsToJson(const DeviceSettings& settings);
// Applies the settings fields present in `patch` to `settings`; false and `error` on bad values.
bool ApplySettingsPatch(DeviceSettings& settings, const nlohmann::json& patch, std::string& error);
std::optional<Fault> FaultFromJson(const nlohmann::json& fault, std::string& error);
nlohmann::json FaultToJson(const Fault& fault);

std::string_view ToString(DeviceKind kind);
std::string_view ToString(WebAuth auth);
std::string_view ToString(OnvifAuth auth);
std::string_view ToString(FaultKind kind);
std::optional<OnvifAuth> OnvifAuthFromString(std::string_view text);
std::optional<WebAuth> WebAuthFromString(std::string_view text);
std::string_view ToString(OnvifInterfaces interfaces);

// "02a7f1000001", "02-A7-F1-00-00-01" and "02:a7:f1:00:00:01" all give "02:A7:F1:00:00:01".
std::optional<std::string> NormalizeMac(std::string_view text);

std::optional<std::uint32_t> ParseIpv4(std::string_view text);  // host byte order
std::string FormatIpv4(std::uint32_t address);
inline bool IsLoopback(std::uint32_t address)
{
    return (address >> 24) == 127;
}

}  // namespace orvane::devsim
