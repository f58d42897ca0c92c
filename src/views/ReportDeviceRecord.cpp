/*
 * Builds the cells of one device-grid row from its own copy of the device. The status cell keeps
 * an image index, a status text and a tooltip with the check's reason. The fixed text columns read
 * straight from the copy, and the optional columns are formatted once into an array.
 * FillFromDevice is the only writer of the copy, the optional texts and the search text, so Text,
 * SortKey and Tooltip return whatever the last fill left. SortKey turns each column's text into a
 * key that sorts byte by byte.
 */
#include "views/ReportDeviceRecord.h"

#include "views/SortKeys.h"
#include "views/StatusReason.h"

namespace orvane {

namespace {

// Returned by reference for every missing text, so no caller is ever handed a reference to a
// temporary.
const std::string kEmpty;

const std::string& StatusTextOfIcon(std::int32_t iconType)
{
    // Indexed by IconType, which is the image order and not the DeviceStatus order; each text
    // keeps its leading space.
    static const std::array<std::string, status_image::kCount> texts = {" Not Checked", " Connected",
                                                                        " Connection Failed", " Need Login"};
    // An out-of-range type yields the empty text, and SetStatus then leaves the tooltip empty as
    // well.
    if (iconType < 0 || iconType >= status_image::kCount)
        return kEmpty;
    return texts[static_cast<std::size_t>(iconType)];
}

}  // namespace

void ReportDeviceRecordItemIcon::SetStatus()
{
    caption_ = StatusTextOfIcon(iconType_);
    tooltip_ = caption_;
    // The reason goes on its own line only when there is a status text; with an unknown IconType
    // the tooltip stays empty even when a reason is set.
    if (!reason_.empty() && !caption_.empty())
        tooltip_ += "\n" + reason_;
    // The image index follows IconType as is, even when the type lies outside the text table.
    imageIndex_ = iconType_;
}

void ReportDeviceRecordItemIcon::SetReason(std::string reason)
{
    reason_ = std::move(reason);
    // Rebuilds the tooltip at once so it never shows the previous reason.
    SetStatus();
}

const std::string& ReportDeviceRecordItemIcon::ReportedCaption()
{
    return kEmpty;
}

std::int32_t IconTypeForStatus(DeviceStatus status)
{
    switch (status) {
    case DeviceStatus::NotChecked: return status_image::kNotChecked;
    case DeviceStatus::Connected: return status_image::kConnected;
    case DeviceStatus::NeedLogin: return status_image::kNeedLogin;
    case DeviceStatus::ConnectionFailed: return status_image::kConnectionFailed;
    }
    // Reached only for a value outside the four cases; FillFromDevice treats a negative result as
    // unknown.
    return -1;
}

ReportDeviceRecord::ReportDeviceRecord(const DeviceCommonInfo& device, const std::string& detailTip)
{
    FillFromDevice(device, detailTip);
}

namespace {

std::string Lower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string PortText(std::int32_t port)
{
    return port > 0 ? std::to_string(port) : std::string();
}

}  // namespace

void ReportDeviceRecord::FillFromDevice(const DeviceCommonInfo& device, const std::string& detailTip)
{
    device_ = device;
    detailTip_ = detailTip;
    const std::int32_t iconType = IconTypeForStatus(device.CheckStatus);
    // For an unknown status neither the reason nor the icon changes, so the cell keeps the
    // previous fill's state. Both setters rebuild the texts, and the second call sees the new
    // reason and the new type together.
    if (iconType >= 0) {
        status_.SetReason(StatusReasonText(device));
        status_.SetIconType(iconType);
    }

    const DeviceDetails& details = device.Details;
    // Maps a column id to its slot in optional_; valid only for ids from kBaseCount up to kCount.
    auto optional = [this](int item) -> std::string& {
        return optional_[static_cast<std::size_t>(item - column::kBaseCount)];
    };
    optional(column::kSubnetMask) = details.SubnetMask;
    optional(column::kGateway) = details.Gateway;
    // A DHCP value below 0 means unknown and shows nothing; 0 shows Off and any other value On.
    optional(column::kDHCP) = details.DHCP < 0 ? "" : details.DHCP == 0 ? "Off" : "On";
    // Bit 0 of HTTPSupport marks HTTP and bit 1 marks HTTPS. A port of 0 or less shows empty even
    // when its bit is set: support 3 with ports 80 and 0 gives "80" and "".
    optional(column::kHTTPPort) = (device.HTTPSupport & 1u) != 0 ? PortText(device.HTTPPort) : std::string();
    optional(column::kHTTPSPort) = (device.HTTPSupport & 2u) != 0 ? PortText(device.HTTPSPort) : std::string();
    optional(column::kONVIF) = device.ONVIFSupport != 0 ? "Yes" : "";
    optional(column::kSerial) = details.SerialNumber;
    optional(column::kLastSeen) = FormatLocalTime(details.LastSeen);

    // A MAC like "00:1A-2B" is also stored as "001A2B", so a search for the bare digits finds it
    // after lower-casing.
    std::string mac;
    for (char c : device.MAC) {
        if (c != ':' && c != '-')
            mac += c;
    }
    // Besides what the columns show: the status as the tooltip names it, and what tells
    // the maker: the family of the maker's own models (and the OEM customer it was
    // built for), "ONVIF" for devices found that way, the camera type.
    searchText_ =
        Lower(device.Addresses[DeviceCommonInfo::IP] + '\n' + device.Addresses[DeviceCommonInfo::WirelessIP] + '\n' +
              device.Addresses[DeviceCommonInfo::ZeroConfIP] + '\n' + device.MAC + '\n' + mac + '\n' + device.HostName +
              '\n' + device.ModelName + '\n' + device.CustomerModelName + '\n' + details.SerialNumber + '\n' +
              std::string(StatusText(device.CheckStatus)) + '\n' + device.ModelType + '\n' + device.Customer + '\n' +
              (device.ONVIFSupport != 0 ? "onvif" : "") + '\n' + device.CameraType);
}

// Every result refers to a member of this row or to kEmpty, so the reference stays valid as long
// as the row does, but its content changes after FillFromDevice.
const std::string& ReportDeviceRecord::Text(int item) const
{
    switch (item) {
    // The customer's model name is used when present, otherwise the maker's.
    case column::kModelName: return device_.CustomerModelName.empty() ? device_.ModelName : device_.CustomerModelName;
    case column::kName: return device_.HostName;
    case column::kMAC: return device_.MAC;
    case column::kIP: return device_.Addresses[DeviceCommonInfo::IP];
    case column::kWirelessIP: return device_.Addresses[DeviceCommonInfo::WirelessIP];
    case column::kZeroConfIP: return device_.Addresses[DeviceCommonInfo::ZeroConfIP];
    case column::kVersion: return device_.FirmwareVersion;
    default:
        // Any other id in the optional range reads the text FillFromDevice formatted; ids not
        // listed above and outside that range get empty.
        if (item >= column::kBaseCount && item < column::kCount) {
            return optional_[static_cast<std::size_t>(item - column::kBaseCount)];
        }
        return kEmpty;
    }
}

std::string ReportDeviceRecord::SortKey(int item) const
{
    switch (item) {
    // Sorts by the status text, because the cell's reported caption is always empty.
    case column::kStatus: return status_.StatusText();
    case column::kMAC: return HardwareAddressSortKey(device_.MAC);
    case column::kIP:
    case column::kWirelessIP:
    case column::kZeroConfIP:
    case column::kSubnetMask:
    case column::kGateway: return AddressSortKey(Text(item));
    case column::kVersion:
    case column::kModelName:
    case column::kName:
    case column::kSerial: return NaturalSortKey(Text(item));
    case column::kHTTPPort:
    // Port texts are either empty or the digits PortText wrote, so stoll only ever sees digits.
    // Empty becomes -1, whose empty key sorts before every port.
    case column::kHTTPSPort: return NumberSortKey(Text(item).empty() ? -1 : std::stoll(Text(item)));
    // A LastSeen of 0 or less gets the empty key and sorts first.
    case column::kLastSeen: return NumberSortKey(device_.Details.LastSeen > 0 ? device_.Details.LastSeen : -1);
    default: return Text(item);
    }
}

const std::string& ReportDeviceRecord::Tooltip(int item) const
{
    // The blank column's tooltip is the conflict text, which is empty until SetConflict sets one.
    if (item == column::kBlank)
        return conflict_;
    if (item == column::kStatus)
        return status_.Tooltip();
    // Every column after the status column shares the single detail tip.
    if (item > column::kStatus && item < column::kCount)
        return detailTip_;
    return kEmpty;
}

}  // namespace orvane
