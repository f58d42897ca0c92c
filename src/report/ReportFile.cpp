/*
 * Writes a SiteReportTable through a temporary file. It creates a new file beside the destination
 * exclusively and fills it, as CSV directly or through the workbook writer by name. It then moves
 * the file over the destination. On any failure the temporary is removed and the destination stays
 * as it was.
 */
#include "report/ReportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/ProcessInfo.h"
#include "report/CsvReport.h"
#include "report/XlsxReport.h"

namespace orvane {
namespace {

// Lowers ASCII letters only, independent of locale; other bytes, UTF-8 included, stay as they are.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Makes a new, empty file beside `path` (created exclusively, with the permissions
// the user's umask gives new files) and returns it open for writing, or null with
// errno set.
std::FILE* CreateTemporaryBeside(const std::string& path, std::string& temporary)
{
    int error = EEXIST;
    // Tries names "<path>.tmp-<pid>-0" up to "-99". Only an existing name moves on to the next;
    // any other error, or 100 taken names, ends with that errno.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(attempt);
        if (std::FILE* file = platform::CreateExclusive(std::filesystem::u8path(temporary), error))
            return file;
    }
    errno = error;
    return nullptr;
}

}  // namespace

std::optional<ReportFormat> ReportFormatFromName(std::string_view name)
{
    const std::string lower = Lower(name);
    if (lower == "csv")
        return ReportFormat::Csv;
    if (lower == "xlsx")
        return ReportFormat::Xlsx;
    return std::nullopt;
}

ReportFormat ReportFormatForPath(std::string_view path)
{
    const std::string lower = Lower(path);
    // "Report.XLSX" is a workbook; "report.xlsx.bak", or a path too short to hold ".xlsx", is CSV.
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".xlsx") == 0 ? ReportFormat::Xlsx
                                                                                 : ReportFormat::Csv;
}

bool WriteSiteReport(const SiteReportTable& table, ReportFormat format, const std::string& path, std::string& error)
{
    std::string temporary;
    std::FILE* file = CreateTemporaryBeside(path, temporary);
    if (file == nullptr) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = false;
    if (format == ReportFormat::Csv) {
        const std::string text = SiteReportCsv(table);
        // Flushed to disk before the close, so the later move never puts a file in place whose
        // contents are not yet stored.
        written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && platform::FlushToDisk(file);
        if (!written)
            error = std::string("cannot write the report: ") + std::strerror(errno);
        // The file is closed in either case, and a failed close also counts as a failed write.
        written = std::fclose(file) == 0 && written;
    } else {
        // The workbook library writes the file by name; the exclusive creation above
        // reserved the name.
        std::fclose(file);
        // The workbook writer reports its own error text through `error`.
        written = WriteSiteReportXlsx(table, temporary, error);
    }
    std::error_code replaced;
    // The move happens only after a complete write; `replaced` carries the system's reason when it
    // fails.
    if (written &&
        !platform::MoveReplacing(std::filesystem::u8path(temporary), std::filesystem::u8path(path), replaced)) {
        error = "cannot replace " + path + ": " + replaced.message();
        written = false;
    }
    if (!written) {
        std::error_code ignored;
        // Removal errors are ignored so the message of the first failure is kept.
        std::filesystem::remove(std::filesystem::u8path(temporary), ignored);
    }
    return written;
}

}  // namespace orvane
