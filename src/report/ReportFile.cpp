#include "report/ReportFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "report/CsvReport.h"
#include "report/XlsxReport.h"

namespace orvane {
namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Makes a new, empty file beside `path` (created exclusively, with the permissions
// the user's umask gives new files) and returns its descriptor, or -1.
int CreateTemporaryBeside(const std::string& path, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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
    return lower.size() >= 5 && lower.compare(lower.size() - 5, 5, ".xlsx") == 0 ? ReportFormat::Xlsx
                                                                                 : ReportFormat::Csv;
}

bool WriteSiteReport(const SiteReportTable& table, ReportFormat format, const std::string& path, std::string& error)
{
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = false;
    if (format == ReportFormat::Csv) {
        written = WriteAll(fd, SiteReportCsv(table)) && ::fsync(fd) == 0;
        if (!written)
            error = std::string("cannot write the report: ") + std::strerror(errno);
        written = ::close(fd) == 0 && written;
    } else {
        // The workbook library writes the file by name; the exclusive creation above
        // reserved the name.
        ::close(fd);
        written = WriteSiteReportXlsx(table, temporary, error);
    }
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

}  // namespace orvane
