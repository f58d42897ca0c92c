#pragma once

// The site report as CSV for spreadsheet programs: RFC 4180 (comma separated, CRLF
// line ends, fields quoted when they hold a comma, quote or line break, quotes
// doubled), UTF-8 with a byte-order mark so that spreadsheet programs take it as
// UTF-8. A cell that starts with = + - @ (or a tab or carriage return) would be read
// as a formula: it gets a leading apostrophe, so device names never run as formulas.
//
// Threads: pure functions of their arguments.

#include <string>
#include <string_view>

#include "report/SiteReport.h"

namespace orvane {

// A field quoted as RFC 4180 needs it (a comma, quote or line break inside), as is otherwise.
std::string CsvQuoted(std::string_view text);
// One cell as it goes into a line (neutralised and quoted as needed).
std::string CsvCell(std::string_view text);

// The whole file: the byte-order mark, the header line and one line per row.
std::string SiteReportCsv(const SiteReportTable& table);

}  // namespace orvane
