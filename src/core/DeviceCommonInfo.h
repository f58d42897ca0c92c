#pragma once

// The device record: one value per found device, copied between threads.
//
// Threads: a record is a plain value with no lock. Each thread works on its own
// copy; changes reach other threads only by storing a whole copy in the device
// database. Every member touches only the record itself.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// Result of the last background check of a device. No other value is ever stored.
enum class DeviceStatus : std::int32_t {
    NotChecked = -1,
    Connected = 0,
    NeedLogin = 1,
    ConnectionFailed = 2,
};

// The grid's text for a status (each begins with one space).
std::string_view StatusText(DeviceStatus status);

// Model types of the maker's own families, as the model catalog names them.
namespace family {
inline constexpr std::string_view TorModel = "TorModel";
inline constexpr std::string_view VekModel = "VekModel";
inline constexpr std::string_view VekModel2 = "VekModel2";
inline constexpr std::string_view LunModel = "LunModel";
inline constexpr std::string_view VekNModel = "VekNModel";
}  // namespace family

// Why the last background check ended as it did; the grid's status tip shows it.
// Filled by the checker; empty until a check has run.
struct CheckReason {
    std::string Probe;            // what was asked, e.g. "HTTP POST /system/network.php at 10.0.0.5:80"
    std::string Outcome;          // e.g. "timed out", "login refused (HTTP 401)", "HTTP 404", "TLS handshake failed"
    std::string UserName;         // the user name tried
    std::int64_t AnsweredAt = 0;  // seconds since 1970 of the device's last answer to a check; 0: none
};

// What the device's own answers told about it beyond the search reply; empty
// texts and -1 while unknown.
struct DeviceDetails {
    std::string SubnetMask;
    std::string Gateway;
    std::int32_t DHCP = -1;  // 1 on, 0 off, -1 unknown
    std::string SerialNumber;
    std::int64_t LastSeen = 0;  // seconds since 1970 of the last answer of any kind; 0: unknown
};

class DeviceCommonInfo {
public:
    // Positions in Addresses. Callers pick an address by index (ActiveIPIndex and
    // the checker's tries), which is why the three addresses are one array.
    static constexpr std::int32_t IP = 0;
    static constexpr std::int32_t WirelessIP = 1;
    static constexpr std::int32_t ZeroConfIP = 2;
    static constexpr std::int32_t NoActiveIP = 3;  // ActiveIPIndex while no address is known

    // UserName and Password start empty: whoever makes a record for a device gives it
    // its login (the finder gives a found device the default login of its options).
    DeviceCommonInfo() = default;

    // The address at `index` (0 to 2); empty text for any other index.
    std::string Address(std::int32_t index) const;
    // The address at ActiveIPIndex, or empty text while it is 3 (or out of range).
    std::string ActiveIP() const;

    // Stores `mac` with its ASCII letters in upper case.
    void SetMAC(std::string_view mac);
    void SetUserName(std::string_view userName) { UserName = userName; }
    void SetPassword(std::string_view password) { Password = password; }

    // identityOnly true: do both records describe the same device?
    // identityOnly false: would storing `other` change anything a user sees? Times
    // (Reason.AnsweredAt, Details.LastSeen) count only when they moved by a minute or
    // more, so a device answering every round is not re-stored every round.
    bool Matches(const DeviceCommonInfo& other, bool identityOnly) const;

    // True when ModelType is exactly one of the five family tags.
    bool IsKnownFamily() const;

    // The ONVIF service address rebuilt on ActiveIP(); see UrlParser.h.
    std::string ServiceURIForActiveIP() const;

    std::string MAC;  // upper case (see SetMAC); the primary identity
    std::string ModelName;
    std::string CustomerModelName;
    std::string ModelType;   // family tag from the model catalog, or empty
    std::string CameraType;  // "Box", "Dome", "AIO", "Server", "NVR", ...
    std::string HostName;
    std::array<std::string, 3> Addresses;  // [IP], [WirelessIP], [ZeroConfIP]
    std::int32_t ActiveIPIndex = NoActiveIP;
    std::string FirmwareVersion;
    std::int32_t VideoPort = 0;
    std::int32_t HTTPPort = 0;
    std::int32_t HTTPSPort = 0;
    std::uint32_t HTTPSupport = 0;   // bit 0: plain HTTP served, bit 1: HTTPS served
    std::uint32_t ONVIFSupport = 0;  // 1 when found through WS-Discovery
    std::string ONVIFServiceURI;
    // The WS-Discovery endpoint reference ("urn:uuid:..."): stays the same when the
    // device's address changes, so it names a device whose hardware address is not
    // known yet (another maker's camera that refused the default login).
    std::string EndpointReference;
    std::string Customer;
    std::string UserName;
    std::string Password;
    DeviceStatus CheckStatus = DeviceStatus::NotChecked;
    // Kept by the device database, not by the record's holders: a new value when the
    // device is first stored and whenever its check starts afresh (a command's
    // Not Checked mark, a new login). A check result is stored only while the device
    // is still in the epoch the checked copy came from. 0: never stored.
    std::uint64_t CheckEpoch = 0;
    CheckReason Reason;
    DeviceDetails Details;
};

// An ordered list of record copies, owned by whoever holds it.
using DeviceList = std::vector<DeviceCommonInfo>;

// The present time as seconds since 1970, as the record's times keep it.
std::int64_t SecondsSinceEpoch();

// ASCII case-insensitive equality, as hardware addresses are compared.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace orvane
