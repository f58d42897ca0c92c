#pragma once

#include <array>
#include <string_view>

namespace orvane {

// The device grid's columns, in the order they are added; a column's position is
// also the index of its cell in every ReportDeviceRecord.
struct ReportColumn {
    int itemIndex;
    std::string_view caption;
    int width;  // pixels
    bool resizable;
    int headerIcon;     // status image shown in the header, -1 for none
    bool shownAtStart;  // the optional columns start hidden; the column menu shows them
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
// Optional columns, blank while the value is unknown.
inline constexpr int kSubnetMask = 9;
inline constexpr int kGateway = 10;
inline constexpr int kDHCP = 11;
inline constexpr int kHTTPPort = 12;
inline constexpr int kHTTPSPort = 13;
inline constexpr int kONVIF = 14;
inline constexpr int kSerial = 15;
inline constexpr int kLastSeen = 16;
inline constexpr int kCount = 17;
// The columns every grid has; the optional ones follow them.
inline constexpr int kBaseCount = 9;
}  // namespace column

// Every column is sortable, with automatic width off; the nine base columns start
// visible. The blank column shows the address-conflict mark.
inline constexpr std::array<ReportColumn, column::kCount> kReportColumns = {{
    {column::kBlank, "", 22, true, -1, true},
    {column::kStatus, "Status", 22, false, 1, true},
    {column::kModelName, "Model Name", 120, true, -1, true},
    {column::kName, "Name", 160, true, -1, true},
    {column::kMAC, "MAC Address", 120, true, -1, true},
    {column::kIP, "IP Address", 120, true, -1, true},
    {column::kWirelessIP, "Wireless IP Address", 120, true, -1, true},
    {column::kZeroConfIP, "Zero Conf. IP", 120, true, -1, true},
    {column::kVersion, "Version", 120, true, -1, true},
    {column::kSubnetMask, "Subnet Mask", 110, true, -1, false},
    {column::kGateway, "Gateway", 110, true, -1, false},
    {column::kDHCP, "DHCP", 50, true, -1, false},
    {column::kHTTPPort, "HTTP Port", 70, true, -1, false},
    {column::kHTTPSPort, "HTTPS Port", 75, true, -1, false},
    {column::kONVIF, "ONVIF", 50, true, -1, false},
    {column::kSerial, "Serial No.", 120, true, -1, false},
    {column::kLastSeen, "Last Seen", 130, true, -1, false},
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
