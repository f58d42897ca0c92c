/*
 * Writes the site report as an xlsx workbook with libxlsxwriter. There is one sheet with a bold
 * header row, columns sized to their longest text, a frozen header and an autofilter over every
 * row. Errors from cell writes are collected, keeping the first, and combined with the result of
 * workbook_close, which writes the file.
 */
#include "report/XlsxReport.h"

#include <algorithm>

#include <xlsxwriter.h>

namespace orvane {
namespace {

// A sheet cell holds at most this many characters.
constexpr std::size_t kMaxCellBytes = 32767;

// Characters on screen: UTF-8 continuation bytes take no room.
std::size_t DisplayLength(const std::string& text)
{
    // Counts the bytes that are not 10xxxxxx continuation bytes, so "é" (two bytes) counts as one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

double XlsxColumnWidth(const SiteReportTable& table, std::size_t column)
{
    // Looks at the header and every row; a row too short for the column adds nothing. The width is
    // the longest text plus 3, kept to 8..60: 10 characters give 13, an empty column 8, and 100
    // characters 60.
    std::size_t longest = column < table.header.size() ? DisplayLength(table.header[column]) : 0;
    for (const auto& row : table.rows)
        if (column < row.size())
            longest = std::max(longest, DisplayLength(row[column]));
    // A little room for the filter button; very long texts wrap the view no further.
    return static_cast<double>(std::clamp<std::size_t>(longest + 3, 8, 60));
}

bool WriteSiteReportXlsx(const SiteReportTable& table, const std::string& path, std::string& error)
{
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (workbook == nullptr) {
        error = "cannot create the workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Devices");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);

    lxw_error status = LXW_NO_ERROR;
    // Keeps the first failing write's error; later successes do not hide it.
    const auto write = [&](lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format) {
        // Cells are strings, never formulas, whatever their first character.
        const std::string cell = text.size() > kMaxCellBytes ? text.substr(0, kMaxCellBytes) : text;
        const lxw_error written = worksheet_write_string(sheet, row, col, cell.c_str(), format);
        if (status == LXW_NO_ERROR)
            status = written;
    };
    for (std::size_t col = 0; col < table.header.size(); ++col) {
        write(0, static_cast<lxw_col_t>(col), table.header[col], bold);
        // Each column's width is set once, together with its header cell.
        worksheet_set_column(sheet, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                             XlsxColumnWidth(table, col), nullptr);
    }
    for (std::size_t row = 0; row < table.rows.size(); ++row)
        for (std::size_t col = 0; col < table.rows[row].size(); ++col)
            write(static_cast<lxw_row_t>(row + 1), static_cast<lxw_col_t>(col), table.rows[row][col], nullptr);
    // Freezes the first row so the header stays in view while scrolling.
    worksheet_freeze_panes(sheet, 1, 0);
    // The filter runs from the header row to the last data row, which is row rows.size() since
    // data starts at row 1. It is skipped with no columns, where header.size() - 1 would wrap
    // around.
    if (!table.header.empty())
        worksheet_autofilter(sheet, 0, 0, static_cast<lxw_row_t>(table.rows.size()),
                             static_cast<lxw_col_t>(table.header.size() - 1));

    const lxw_error closed = workbook_close(workbook);  // writes the file and frees the workbook
    // A close error is reported only when no cell write failed before it.
    if (status == LXW_NO_ERROR)
        status = closed;
    if (status != LXW_NO_ERROR) {
        error = lxw_strerror(status);
        return false;
    }
    return true;
}

}  // namespace orvane
