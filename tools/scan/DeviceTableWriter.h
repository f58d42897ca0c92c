#pragma once

// Prints device records as a table, CSV or JSON: every field of the record except the
// password, which stays in memory only. (The site report, "csv" and "xlsx", is the
// report library's; ScanCommand writes it.)
//
// Threads: pure functions of their arguments.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceCommonInfo.h"

namespace orvane::scan {

// RecordCsv: every field of the record ("record-csv"); ReportCsv and ReportXlsx: the
// site report ("csv", "xlsx").
enum class OutputFormat { Table, RecordCsv, Json, ReportCsv, ReportXlsx };

std::optional<OutputFormat> OutputFormatFromName(std::string_view name);

// The columns, in the record's field order.
const std::vector<std::string>& ColumnNames();
// One record's values, in column order, as text.
std::vector<std::string> ColumnValues(const DeviceCommonInfo& record);

// A further column that a later stage adds after the record's fields (the check's
// status text, for one): its name and how a record's value is made.
struct ExtraColumn {
    std::string name;
    std::function<std::string(const DeviceCommonInfo&)> value;
};

// Table, RecordCsv or Json. Texts from devices may hold anything: the table and CSV
// replace control characters (which could steer a terminal) by "?"; JSON escapes them.
void WriteDevices(const DeviceList& devices, OutputFormat format, std::ostream& out,
                  const std::vector<ExtraColumn>& extra = {});

}  // namespace orvane::scan
