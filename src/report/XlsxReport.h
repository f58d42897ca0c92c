#pragma once

// The site report as an Excel workbook (libxlsxwriter): one sheet "Devices", a bold
// header row that stays in view (frozen) with an auto-filter, every cell as text,
// and each column as wide as its longest text (within limits).
//
// Threads: any thread; each call writes its own workbook.

#include <string>

#include "report/SiteReport.h"

namespace orvane {

// Writes the workbook to `path` (replacing any file there). False with `error` set
// when it cannot be written, or when this build has no workbook support.
bool WriteSiteReportXlsx(const SiteReportTable& table, const std::string& path, std::string& error);

// The width of a column holding these texts, in characters.
double XlsxColumnWidth(const SiteReportTable& table, std::size_t column);

}  // namespace orvane
