#pragma once

// The site report: the devices as the grid lists them (its rows in display order,
// after the filters), one row each with every grid column, the check status and the
// time of the last check. The window and orvane-scan build it the same way and write
// it as CSV or as an Excel workbook (ReportFile.h).
//
// Threads: pure functions of their arguments.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane {

struct SiteReportTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;  // each as long as header
};

using CheckTime = std::chrono::system_clock::time_point;
// When a device was last checked; none while it never was.
using LastCheckLookup = std::function<std::optional<CheckTime>(const DeviceCommonInfo&)>;

// One row per device, in the order given. Texts from devices may hold anything:
// invalid UTF-8 becomes U+FFFD and control characters "?", so every writer gets
// clean UTF-8 text.
SiteReportTable BuildSiteReport(const DeviceList& devices, const LastCheckLookup& lastCheck);

// "YYYY-MM-DD HH:MM:SS" in the local time zone.
std::string FormatCheckTime(CheckTime time);

// `text` as valid UTF-8 without control characters (see BuildSiteReport).
std::string CleanCellText(std::string_view text);

}  // namespace orvane
