#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/DeviceCommonInfo.h"
#include "views/ReportColumns.h"

namespace orvane {

// The status cell of a grid row: shows only an image; the status text is its
// tooltip. IconType is the image index, which is not the order of the status
// values (NeedLogin shows image 3, ConnectionFailed image 2).
class ReportDeviceRecordItemIcon {
public:
    ReportDeviceRecordItemIcon() { SetStatus(); }

    std::int32_t IconType() const { return iconType_; }
    void SetIconType(std::int32_t iconType) {
        iconType_ = iconType;
        SetStatus();
    }
    // Derives caption, tooltip and image from IconType; an IconType outside 0 to 3
    // gives empty texts.
    void SetStatus();

    // The status text (" Connected", ...), kept as the item's caption.
    const std::string& StatusText() const { return caption_; }
    const std::string& Tooltip() const { return tooltip_; }
    int ImageIndex() const { return imageIndex_; }
    // What the cell reports to the grid as its caption: always empty, so the cell
    // shows the image alone. Comparing two status cells therefore finds them equal.
    static const std::string& ReportedCaption();

private:
    std::int32_t iconType_ = 0;
    std::string caption_;
    std::string tooltip_;
    int imageIndex_ = 0;
};

// IconType for a check status: -1 -> 0, 0 -> 1, 1 -> 3, 2 -> 2; -1 for any other value.
std::int32_t IconTypeForStatus(DeviceStatus status);

// One grid row: its own copy of the device and the nine cells built from it.
//
// Threads: user-interface thread only.
class ReportDeviceRecord {
public:
    ReportDeviceRecord(const DeviceCommonInfo& device, const std::string& detailTip);

    // Refreshes the row from the device and its detail tip. A CheckStatus outside
    // the four known values leaves the status cell as it was.
    void FillFromDevice(const DeviceCommonInfo& device, const std::string& detailTip);

    const DeviceCommonInfo& Device() const { return device_; }

    // The text the grid shows and sorts by for a column (empty for the blank and
    // the status column, and for an index out of range).
    const std::string& Text(int item) const;
    // The tooltip of a column's cell: the detail tip for the text columns, the
    // status text for the status column, none for the blank column.
    const std::string& Tooltip(int item) const;
    const ReportDeviceRecordItemIcon& StatusItem() const { return status_; }
    int StatusImage() const { return status_.ImageIndex(); }
    const std::string& DetailTip() const { return detailTip_; }

private:
    DeviceCommonInfo device_;
    std::string detailTip_;
    ReportDeviceRecordItemIcon status_;
    // The text cells read the device copy and share the one detail tip, so a row
    // holds each text once however many cells show it.
};

}  // namespace orvane
