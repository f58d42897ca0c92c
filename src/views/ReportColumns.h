#pragma once

#include <array>
#include <string_view>

namespace orvane {

// The device grid's columns, in the order they are added; a column's position is
// also the index of its cell in every ReportDeviceRecord.
struct ReportColumn {
    int itemIndex;
    std::string_view caption;
    int width;           // pixels
    bool resizable;
    int headerIcon;      // status image shown in the header, -1 for none
};

namespace column {
inline constexpr int kBlank = 0;
inline constexpr int kStatus = 1;
inline constexpr int kModelName = 2;
inline constexpr int kName = 3;
inline constexpr int kMAC = 4;
inline constexpr int kIP = 5;
inline constexpr int kWirelessIP = 6;
inline constexpr int kZeroConfIP = 7;
inline constexpr int kVersion = 8;
inline constexpr int kCount = 9;
}  // namespace column

// Every column starts visible and sortable, with automatic width off.
inline constexpr std::array<ReportColumn, column::kCount> kReportColumns = {{
    {column::kBlank, "", 22, true, -1},
    {column::kStatus, "Status", 22, false, 1},
    {column::kModelName, "Model Name", 120, true, -1},
    {column::kName, "Name", 160, true, -1},
    {column::kMAC, "MAC Address", 120, true, -1},
    {column::kIP, "IP Address", 120, true, -1},
    {column::kWirelessIP, "Wireless IP Address", 120, true, -1},
    {column::kZeroConfIP, "Zero Conf. IP", 120, true, -1},
    {column::kVersion, "Version", 120, true, -1},
}};

// Indexes into the grid's status image list (four 16 x 16 images).
namespace status_image {
inline constexpr int kNotChecked = 0;
inline constexpr int kConnected = 1;
inline constexpr int kConnectionFailed = 2;
inline constexpr int kNeedLogin = 3;
inline constexpr int kCount = 4;
}  // namespace status_image

}  // namespace orvane
