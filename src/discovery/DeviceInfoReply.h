#pragma once

// The information record a device of the maker's sends in answer to a search (reply
// kind 1), turned into the device's record in the database.
//
// Threads: pure functions except ParseDeviceInfoReply, which reaches the database only
// through its context; several may run at once on the finder's pool workers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class DeviceCommonInfo;
class IDiscoveryContext;
class ModelCatalog;
struct DiscoveryLogins;

// The attributes of the reply's "info" element; a missing attribute reads as empty
// text or 0.
struct DeviceInfoReading {
    std::string ip, linkLocalIp, wirelessIp, name, camName, mac, model, fw, customerModel, customer;
    std::int32_t videoPort = 0;
    std::int32_t httpPort = 0;
    std::int32_t httpsPort = 0;
    std::int32_t ssl = 0;
};

// Nothing when the text is not XML, holds no "info" element, or names no "ip".
std::optional<DeviceInfoReading> ReadDeviceInfoReply(std::string_view text);

// Writes what the reading says into `record`: the new record of a device not yet stored
// (`isNew`), which gets its login from `logins` (its customer's, else the default), or
// the copy of the stored one. A known device keeps its customer, its login and its
// active address index.
void MergeDeviceInfo(DeviceCommonInfo& record, const DeviceInfoReading& reading, bool isNew,
                     const ModelCatalog& catalog, const DiscoveryLogins& logins);

// Reads one reply and adds or updates the device; true when the database changed.
// Any failure drops the reply silently.
// `source` is the address the reply came from (host byte order; 0: not known).
bool ParseDeviceInfoReply(IDiscoveryContext& context, std::string_view text, std::int32_t generation,
                          std::uint32_t source = 0);

}  // namespace orvane
