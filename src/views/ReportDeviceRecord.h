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
    void SetIconType(std::int32_t iconType)
    {
        iconType_ = iconType;
        SetStatus();
    }
    // Derives caption, tooltip and image from IconType; an IconType outside 0 to 3
    // gives empty texts.
    void SetStatus();
    // Lines added under the status text in the tooltip (why the device has this
    // status); empty: the tooltip is the status text alone.
    void SetReason(std::string reason);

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
    std::string reason_;
    int imageIndex_ = 0;
};

// IconType for a check status: -1 -> 0, 0 -> 1, 1 -> 3, 2 -> 2; -1 for any other value.
std::int32_t IconTypeForStatus(DeviceStatus status);

// One grid row: its own copy of the device and the cells built from it.
//
// Threads: user-interface thread only.
class ReportDeviceRecord {
public:
    ReportDeviceRecord(const DeviceCommonInfo& device, const std::string& detailTip);

    // Refreshes the row from the device and its detail tip. A CheckStatus outside
    // the four known values leaves the status cell as it was.
    void FillFromDevice(const DeviceCommonInfo& device, const std::string& detailTip);

    const DeviceCommonInfo& Device() const { return device_; }

    // The text the grid shows for a column (empty for the blank and the status
    // column, for an unknown value of an optional column, and for an index out of
    // range).
    const std::string& Text(int item) const;
    // What the grid sorts a column by: addresses by number, the MAC by its digits,
    // versions and numbers by value, the status by its status text, the rest by text.
    std::string SortKey(int item) const;
    // The tooltip of a column's cell: the detail tip for the text columns, the
    // status text and its reason for the status column, the address conflict (if
    // any) for the blank column.
    const std::string& Tooltip(int item) const;
    // Lower-case text the grid's search box looks in: the addresses, the MAC (also
    // without separators), the name, both model names and the serial number, one
    // per line.
    const std::string& SearchText() const { return searchText_; }

    // The address conflict mark: the tooltip naming the other devices on the same
    // address; empty: no conflict.
    void SetConflict(std::string text) { conflict_ = std::move(text); }
    bool HasConflict() const { return !conflict_.empty(); }
    const ReportDeviceRecordItemIcon& StatusItem() const { return status_; }
    int StatusImage() const { return status_.ImageIndex(); }
    const std::string& DetailTip() const { return detailTip_; }

private:
    DeviceCommonInfo device_;
    std::string detailTip_;
    ReportDeviceRecordItemIcon status_;
    std::array<std::string, column::kCount - column::kBaseCount> optional_;
    std::string searchText_;
    std::string conflict_;
    // The text cells read the device copy and share the one detail tip, so a row
    // holds each text once however many cells show it.
};

}  // namespace orvane
