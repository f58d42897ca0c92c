#include "views/ReportDeviceRecord.h"

namespace orvane {

namespace {

const std::string kEmpty;

const std::string& StatusTextOfIcon(std::int32_t iconType) {
    static const std::array<std::string, status_image::kCount> texts = {
        " Not Checked", " Connected", " Connection Failed", " Need Login"};
    if (iconType < 0 || iconType >= status_image::kCount) return kEmpty;
    return texts[static_cast<std::size_t>(iconType)];
}

}  // namespace

void ReportDeviceRecordItemIcon::SetStatus() {
    caption_ = StatusTextOfIcon(iconType_);
    tooltip_ = caption_;
    imageIndex_ = iconType_;
}

const std::string& ReportDeviceRecordItemIcon::ReportedCaption() { return kEmpty; }

std::int32_t IconTypeForStatus(DeviceStatus status) {
    switch (status) {
        case DeviceStatus::NotChecked: return status_image::kNotChecked;
        case DeviceStatus::Connected: return status_image::kConnected;
        case DeviceStatus::NeedLogin: return status_image::kNeedLogin;
        case DeviceStatus::ConnectionFailed: return status_image::kConnectionFailed;
    }
    return -1;
}

ReportDeviceRecord::ReportDeviceRecord(const DeviceCommonInfo& device, const std::string& detailTip) {
    FillFromDevice(device, detailTip);
}

void ReportDeviceRecord::FillFromDevice(const DeviceCommonInfo& device, const std::string& detailTip) {
    device_ = device;
    detailTip_ = detailTip;
    const std::int32_t iconType = IconTypeForStatus(device.CheckStatus);
    if (iconType >= 0) status_.SetIconType(iconType);
}

const std::string& ReportDeviceRecord::Text(int item) const {
    switch (item) {
        case column::kModelName:
            return device_.CustomerModelName.empty() ? device_.ModelName : device_.CustomerModelName;
        case column::kName: return device_.HostName;
        case column::kMAC: return device_.MAC;
        case column::kIP: return device_.Addresses[DeviceCommonInfo::IP];
        case column::kWirelessIP: return device_.Addresses[DeviceCommonInfo::WirelessIP];
        case column::kZeroConfIP: return device_.Addresses[DeviceCommonInfo::ZeroConfIP];
        case column::kVersion: return device_.FirmwareVersion;
        default: return kEmpty;
    }
}

const std::string& ReportDeviceRecord::Tooltip(int item) const {
    if (item == column::kStatus) return status_.Tooltip();
    if (item > column::kStatus && item < column::kCount) return detailTip_;
    return kEmpty;
}

}  // namespace orvane
