/*
 * Builds the site report table from a device list. Each row holds a status column, the grid's base
 * columns in their order, and a last-check column. Device texts are cleaned to valid UTF-8 without
 * control characters, and check times are formatted in local time.
 */
#include "report/SiteReport.h"

#include <ctime>

#include "core/XmlText.h"
#include "platform/CalendarTime.h"
#include "views/ReportColumns.h"
#include "views/ReportDeviceRecord.h"

namespace orvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string CleanCellText(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text, 0);
        // An invalid sequence costs one byte: it becomes U+FFFD and scanning resumes at the next
        // byte, so "A\xFFB" becomes "A", U+FFFD, "B".
        if (length == 0) {
            clean += kReplacement;
            text.remove_prefix(1);
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(text[0]);
        // Only single-byte controls (0x00–0x1F and 0x7F) become "?", tabs and line breaks
        // included; multi-byte characters are copied whole.
        if (length == 1 && (first < 0x20 || first == 0x7F))
            clean += '?';
        else
            clean.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return clean;
}

std::string FormatCheckTime(CheckTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // If the local time cannot be worked out, the cell stays empty rather than showing a wrong
    // time.
    if (!platform::LocalFields(seconds, local))
        return {};
    char text[32];
    // strftime returns 0 when the text does not fit; the 19 characters of this format fit in 32
    // bytes.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

SiteReportTable BuildSiteReport(const DeviceList& devices, const LastCheckLookup& lastCheck)
{
    // The grid's base columns in its order (the optional ones stay out, so the
    // report keeps its columns); its status column shows only an image, so the
    // report gives the status as text.
    const auto inReport = [](const ReportColumn& column) {
        // Leaves out the blank column, the image-only status column and every column at or past
        // kBaseCount.
        return column.itemIndex != column::kBlank && column.itemIndex != column::kStatus &&
               column.itemIndex < column::kBaseCount;
    };
    SiteReportTable table;
    table.header.emplace_back("Status");
    for (const ReportColumn& column : kReportColumns)
        if (inReport(column))
            table.header.emplace_back(column.caption);
    table.header.emplace_back("Last Check");

    for (const DeviceCommonInfo& device : devices) {
        std::vector<std::string> row;
        row.reserve(table.header.size());
        std::string_view status = StatusText(device.CheckStatus);
        // Leading spaces of the status text are dropped, so the cell starts with the word.
        while (!status.empty() && status.front() == ' ')
            status.remove_prefix(1);
        row.emplace_back(status);
        const ReportDeviceRecord record(device, {});
        for (const ReportColumn& column : kReportColumns)
            if (inReport(column))
                row.push_back(CleanCellText(record.Text(column.itemIndex)));
        // No lookup function, or no check yet, gives an empty cell, so each row stays as long as
        // the header.
        const std::optional<CheckTime> checked = lastCheck ? lastCheck(device) : std::nullopt;
        row.push_back(checked ? FormatCheckTime(*checked) : std::string());
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace orvane
