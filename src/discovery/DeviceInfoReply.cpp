/*
 * Turns a device's information reply into a stored device record. ReadDeviceInfoReply reads the
 * attributes of the XML "info" element. It rejects a reply whose main address is not numeric, and
 * blanks any secondary address or hardware address that fails its check. ParseDeviceInfoReply
 * admits the device by its hardware address, or by its address when it has none, and builds a
 * lookup record holding only addresses. The context's MergeAndStore then runs MergeDeviceInfo on a
 * copy of the stored record, or on that lookup for a new device. Descriptive fields are
 * overwritten on every merge; the login, active address index and customer are set only for a new
 * device.
 */
#include "discovery/DeviceInfoReply.h"

#include "core/CXML.h"
#include "core/DeviceCommonInfo.h"
#include "core/HardwareAddress.h"
#include "core/ModelCatalog.h"
#include "core/UrlParser.h"
#include "discovery/DiscoverySettings.h"
#include "discovery/IDiscoveryContext.h"

namespace orvane {
namespace {

constexpr std::string_view kUnknownDevice = "Unknown Device";

// Used both for the lookup record and inside the merge, so the stored record is found and written
// with the same three addresses and hardware address.
void SetAddresses(DeviceCommonInfo& record, const DeviceInfoReading& reading)
{
    record.Addresses[DeviceCommonInfo::IP] = reading.ip;
    record.Addresses[DeviceCommonInfo::WirelessIP] = reading.wirelessIp;
    record.Addresses[DeviceCommonInfo::ZeroConfIP] = reading.linkLocalIp;
    record.SetMAC(reading.mac);
}

}  // namespace

std::optional<DeviceInfoReading> ReadDeviceInfoReply(std::string_view text)
{
    CXML xml;
    if (!xml.LoadXML(text))
        return std::nullopt;
    const XmlNode info = xml.SelectSingleNode("//info");
    if (!info)
        return std::nullopt;
    auto textOf = [&](std::string_view name) { return xml.GetAttribute(info, name); };
    auto numberOf = [&](std::string_view name) { return ParseDecimalInt(xml.GetAttribute(info, name)); };
    DeviceInfoReading reading;
    reading.ip = textOf("ip");
    reading.linkLocalIp = textOf("linklocal_ip");
    reading.wirelessIp = textOf("wireless_ip");
    reading.name = textOf("name");
    reading.camName = textOf("cam_name");
    reading.mac = textOf("mac");
    reading.model = textOf("model");
    reading.fw = textOf("fw");
    reading.customerModel = textOf("customer_model");
    reading.customer = textOf("customer");
    reading.videoPort = numberOf("video_port");
    reading.httpPort = numberOf("http_port");
    reading.httpsPort = numberOf("https_port");
    reading.ssl = numberOf("ssl");
    // Only numeric addresses: a name would be resolved and sent the device's login.
    if (!IsNumericHostAddress(reading.ip))
        return std::nullopt;
    // A secondary address that is not numeric is dropped without rejecting the reply; only the
    // main ip is required.
    if (!reading.linkLocalIp.empty() && !IsNumericHostAddress(reading.linkLocalIp))
        reading.linkLocalIp.clear();
    if (!reading.wirelessIp.empty() && !IsNumericHostAddress(reading.wirelessIp))
        reading.wirelessIp.clear();
    // A placeholder or unreadable hardware address identifies nothing: the device is
    // then known by its addresses. Separators as the device writes them are kept.
    std::string digits;
    // For example "AA-BB-CC-DD-EE-FF" is checked as "AABBCCDDEEFF", while reading.mac keeps the
    // dashes.
    for (char c : reading.mac)
        if (c != ':' && c != '-')
            digits += c;
    // An empty mac makes ParseDeviceInfoReply identify the device as "ip " plus its address.
    if (!IdentityHardwareAddress(digits))
        reading.mac.clear();
    return reading;
}

void MergeDeviceInfo(DeviceCommonInfo& record, const DeviceInfoReading& reading, bool isNew,
                     const ModelCatalog& catalog, const DiscoveryLogins& logins)
{
    SetAddresses(record, reading);
    // A stored device skips this and keeps the active index and login it already had.
    if (isNew) {
        record.ActiveIPIndex = DeviceCommonInfo::IP;
        record.SetUserName(logins.newDevice.userName);
        record.SetPassword(logins.newDevice.password);
    }
    // The camera name wins over the plain name; with both empty, HostName becomes empty text.
    record.HostName = reading.camName.empty() ? reading.name : reading.camName;
    // The same fallback text feeds the catalog look-ups and the customer model fallback below.
    const std::string model = reading.model.empty() ? std::string(kUnknownDevice) : reading.model;
    record.ModelName = model;
    record.ModelType = catalog.ModelTypeOf(model);
    record.CameraType = catalog.CameraTypeOf(model);
    record.FirmwareVersion = reading.fw;
    record.VideoPort = reading.videoPort;
    record.HTTPPort = reading.httpPort;
    record.HTTPSPort = reading.httpsPort;
    record.CustomerModelName = reading.customerModel.empty() ? model : reading.customerModel;
    record.Details.LastSeen = SecondsSinceEpoch();
    switch (reading.ssl) {
    case 0: record.HTTPSupport = 1; break;  // HTTP only
    case 1: record.HTTPSupport = 2; break;  // HTTPS only
    case 2: record.HTTPSupport = 3; break;  // both
    default: break;                         // unknown: as it was
    }
    // The customer and its factory login apply to a device seen for the first time;
    // a known device keeps whatever login the user or a check gave it.
    if (isNew && !reading.customer.empty()) {
        record.Customer = reading.customer;
        // Replaces the default login set above; an unrecognised customer keeps the default.
        if (const auto login = logins.CustomerLogin(reading.customer)) {
            record.SetUserName(login->userName);
            record.SetPassword(login->password);
        }
    }
}

bool ParseDeviceInfoReply(IDiscoveryContext& context, std::string_view text, std::int32_t generation,
                          std::uint32_t source)
{
    const auto reading = ReadDeviceInfoReply(text);
    // Searching is checked after parsing, so a reply that arrives after the search stopped stores
    // nothing.
    if (!reading || !context.Searching())
        return false;
    if (!context.AdmitDevice(source, reading->mac.empty() ? "ip " + reading->ip : "mac " + reading->mac))
        return false;
    DeviceCommonInfo lookup;
    SetAddresses(lookup, *reading);
    lookup.ActiveIPIndex = DeviceCommonInfo::IP;
    const ModelCatalog& catalog = context.Catalog();
    // Read once, outside the merge: the merge runs under the database lock and must not block on
    // settings.
    const DiscoveryLogins logins = context.NewDeviceLogins();
    return context.MergeAndStore(
        lookup,
        [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
            // A null stored record means the device is new, so isNew is true and the merge starts
            // from the address-only lookup.
            DeviceCommonInfo record = stored ? *stored : lookup;
            MergeDeviceInfo(record, *reading, stored == nullptr, catalog, logins);
            return record;
        },
        generation);
}

}  // namespace orvane
