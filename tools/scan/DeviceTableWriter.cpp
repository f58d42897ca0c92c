/*
 * Writes the found devices as a JSON array, a record CSV or an aligned text table, each with the
 * fixed columns followed by any extra columns a stage added. ColumnNames and ColumnValues must
 * keep the same order, since the CSV and the table pair them by position; the JSON branch writes
 * the same fields by name, with numbers as JSON numbers. Control characters are replaced before
 * any text is printed.
 */
#include "DeviceTableWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

#include "report/CsvReport.h"

namespace orvane::scan {
namespace {

std::string_view StatusName(DeviceStatus status)
{
    switch (status) {
    case DeviceStatus::NotChecked: return "NotChecked";
    case DeviceStatus::Connected: return "Connected";
    case DeviceStatus::NeedLogin: return "NeedLogin";
    case DeviceStatus::ConnectionFailed: return "ConnectionFailed";
    }
    // Reached only for a value outside the four named ones, which then reads as NotChecked.
    return "NotChecked";
}

std::string Printable(std::string_view text)
{
    // Control bytes below 0x20 and DEL become '?' one for one, so the length is kept and no text
    // is cut.
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

std::string CsvField(std::string_view text)
{
    return CsvQuoted(Printable(text));
}

// Display width: UTF-8 continuation bytes take no column.
std::size_t Width(std::string_view text)
{
    // Counts the bytes not of the form 10xxxxxx, one per code point; e.g. "é" is two bytes but
    // width 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::optional<OutputFormat> OutputFormatFromName(std::string_view name)
{
    if (name == "table")
        return OutputFormat::Table;
    if (name == "record-csv")
        return OutputFormat::RecordCsv;
    if (name == "json")
        return OutputFormat::Json;
    // "csv" names the report CSV; the per-record CSV is "record-csv".
    if (name == "csv")
        return OutputFormat::ReportCsv;
    if (name == "xlsx")
        return OutputFormat::ReportXlsx;
    return std::nullopt;
}

const std::vector<std::string>& ColumnNames()
{
    // This order is the order of ColumnValues and of the CSV and table columns.
    static const std::vector<std::string> names{
        "MAC",         "ModelName",    "CustomerModelName", "ModelType",       "CameraType", "HostName",   "IP",
        "WirelessIP",  "ZeroConfIP",   "ActiveIPIndex",     "FirmwareVersion", "VideoPort",  "HTTPPort",   "HTTPSPort",
        "HTTPSupport", "ONVIFSupport", "ONVIFServiceURI",   "Customer",        "UserName",   "CheckStatus"};
    return names;
}

std::vector<std::string> ColumnValues(const DeviceCommonInfo& record)
{
    return {record.MAC,
            record.ModelName,
            record.CustomerModelName,
            record.ModelType,
            record.CameraType,
            record.HostName,
            record.Address(DeviceCommonInfo::IP),
            record.Address(DeviceCommonInfo::WirelessIP),
            record.Address(DeviceCommonInfo::ZeroConfIP),
            std::to_string(record.ActiveIPIndex),
            record.FirmwareVersion,
            std::to_string(record.VideoPort),
            std::to_string(record.HTTPPort),
            std::to_string(record.HTTPSPort),
            std::to_string(record.HTTPSupport),
            std::to_string(record.ONVIFSupport),
            record.ONVIFServiceURI,
            record.Customer,
            record.UserName,
            std::string(StatusName(record.CheckStatus))};
}

void WriteDevices(const DeviceList& devices, OutputFormat format, std::ostream& out,
                  const std::vector<ExtraColumn>& extra)
{
    // Extra columns follow the fixed ones in the given order, both in names and in every row, so
    // headers and rows stay the same length.
    std::vector<std::string> names = ColumnNames();
    for (const ExtraColumn& column : extra)
        names.push_back(column.name);
    const auto valuesOf = [&](const DeviceCommonInfo& record) {
        std::vector<std::string> values = ColumnValues(record);
        for (const ExtraColumn& column : extra)
            values.push_back(column.value(record));
        return values;
    };
    if (format == OutputFormat::Json) {
        // nlohmann::json keeps object keys sorted, so each item's fields come out alphabetically,
        // and an extra column named like a fixed field replaces that field's value.
        nlohmann::json list = nlohmann::json::array();
        for (const DeviceCommonInfo& record : devices) {
            nlohmann::json item;
            item["MAC"] = record.MAC;
            item["ModelName"] = record.ModelName;
            item["CustomerModelName"] = record.CustomerModelName;
            item["ModelType"] = record.ModelType;
            item["CameraType"] = record.CameraType;
            item["HostName"] = record.HostName;
            item["IP"] = record.Address(DeviceCommonInfo::IP);
            item["WirelessIP"] = record.Address(DeviceCommonInfo::WirelessIP);
            item["ZeroConfIP"] = record.Address(DeviceCommonInfo::ZeroConfIP);
            item["ActiveIPIndex"] = record.ActiveIPIndex;
            item["FirmwareVersion"] = record.FirmwareVersion;
            item["VideoPort"] = record.VideoPort;
            item["HTTPPort"] = record.HTTPPort;
            item["HTTPSPort"] = record.HTTPSPort;
            item["HTTPSupport"] = record.HTTPSupport;
            item["ONVIFSupport"] = record.ONVIFSupport;
            item["ONVIFServiceURI"] = record.ONVIFServiceURI;
            item["Customer"] = record.Customer;
            item["UserName"] = record.UserName;
            item["CheckStatus"] = StatusName(record.CheckStatus);
            for (const ExtraColumn& column : extra)
                item[column.name] = column.value(record);
            list.push_back(std::move(item));
        }
        // Invalid UTF-8 from a device becomes U+FFFD instead of failing the output.
        out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
        return;
    }
    if (format == OutputFormat::RecordCsv) {
        // Header names are written unquoted, each value is passed to CsvQuoted after its control
        // characters are replaced, and lines end with CRLF.
        for (std::size_t i = 0; i < names.size(); ++i)
            out << (i ? "," : "") << names[i];
        out << "\r\n";
        for (const DeviceCommonInfo& record : devices) {
            const std::vector<std::string> values = valuesOf(record);
            for (std::size_t i = 0; i < values.size(); ++i)
                out << (i ? "," : "") << CsvField(values[i]);
            out << "\r\n";
        }
        return;
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> widths;
    widths.reserve(names.size());
    for (const std::string& name : names)
        widths.push_back(Width(name));
    for (const DeviceCommonInfo& record : devices) {
        std::vector<std::string> values = valuesOf(record);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Values are made printable before they are measured, so the width counts what is
            // printed.
            values[i] = Printable(values[i]);
            widths[i] = std::max(widths[i], Width(values[i]));
        }
        rows.push_back(std::move(values));
    }
    auto writeRow = [&](const std::vector<std::string>& values) {
        std::string line;
        for (std::size_t i = 0; i < values.size(); ++i) {
            line += values[i];
            // The last column gets no padding, so lines carry no trailing spaces; other cells are
            // padded to the column width plus two spaces, e.g. under a 9-wide IP column the header
            // IP gets 9 - 2 + 2 = 9 spaces.
            if (i + 1 < values.size())
                line += std::string(widths[i] - Width(values[i]) + 2, ' ');
        }
        out << line << "\n";
    };
    writeRow(names);
    for (const auto& row : rows)
        writeRow(row);
    // The count line follows the table, e.g. "1 device" or "3 devices".
    out << devices.size() << (devices.size() == 1 ? " device\n" : " devices\n");
}

}  // namespace orvane::scan
