#pragma once

// Prints device records as a table, CSV or JSON: every field of the record except the
// password, which stays in memory only.
//
// Threads: pure functions of their arguments.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane::scan {

enum class OutputFormat { Table, Csv, Json };

std::optional<OutputFormat> OutputFormatFromName(std::string_view name);

// The columns, in the record's field order.
const std::vector<std::string>& ColumnNames();
// One record's values, in column order, as text.
std::vector<std::string> ColumnValues(const DeviceCommonInfo& record);

// Texts from devices may hold anything: the table and CSV replace control characters
// (which could steer a terminal) by "?"; JSON escapes them.
void WriteDevices(const DeviceList& devices, OutputFormat format, std::ostream& out);

}  // namespace orvane::scan
