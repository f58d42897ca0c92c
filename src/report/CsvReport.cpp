/*
 * Turns the site report into CSV text: CsvQuoted applies RFC 4180 quoting, CsvCell first defuses
 * cells a spreadsheet would read as formulas, and SiteReportCsv joins header and rows with commas
 * and CRLF after a UTF-8 byte-order mark.
 */
#include "report/CsvReport.h"

namespace orvane {

std::string CsvQuoted(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside is doubled, so a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvCell(std::string_view text)
{
    std::string value;
    // The apostrophe goes in before quoting, so it ends up inside the quotes: "-5" becomes '-5.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        value += '\'';
    value.append(text);
    return CsvQuoted(value);
}

std::string SiteReportCsv(const SiteReportTable& table)
{
    // The UTF-8 byte-order mark, written once before the header.
    std::string out = "\xEF\xBB\xBF";
    const auto writeLine = [&out](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += ',';
            out += CsvCell(cells[i]);
        }
        out += "\r\n";
    };
    writeLine(table.header);
    for (const auto& row : table.rows)
        writeLine(row);
    return out;
}

}  // namespace orvane
