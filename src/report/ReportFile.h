#pragma once

// Writes a site report to a file, as CSV or as an Excel workbook. The report goes
// to a new file beside the destination first and is renamed over it only once it
// is complete, so a failed write never leaves a half-written report, nor replaces
// an older one.
//
// Threads: any thread.

#include <optional>
#include <string>
#include <string_view>

#include "report/SiteReport.h"

namespace orvane {

enum class ReportFormat { Csv, Xlsx };

// "csv" or "xlsx" (any case).
std::optional<ReportFormat> ReportFormatFromName(std::string_view name);
// By the file name's extension: ".xlsx" a workbook, anything else CSV.
ReportFormat ReportFormatForPath(std::string_view path);

// False with `error` set when the report could not be written; the destination is
// then as it was.
bool WriteSiteReport(const SiteReportTable& table, ReportFormat format, const std::string& path, std::string& error);

}  // namespace orvane
