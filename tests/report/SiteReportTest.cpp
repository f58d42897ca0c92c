// The site report: its rows and columns, CSV cells, and both files read back by a real
// reader (Python's csv module and openpyxl, as spreadsheet programs read them).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "report/CsvReport.h"
#include "report/ReportFile.h"
#include "report/SiteReport.h"
#include "report/XlsxReport.h"

#include "Programs.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Each device gets the same model and firmware, the given host name, and the IP placed in the IP
// slot, which is also made the active address.
DeviceCommonInfo Device(const std::string& mac, const std::string& name, const std::string& ip)
{
    DeviceCommonInfo device;
    // Given in lower case, yet the last-check lookup and the report row both expect the upper-case
    // form, so the stored MAC is upper-cased.
    device.SetMAC(mac);
    device.ModelName = "TRN-B2120";
    device.HostName = name;
    device.Addresses[DeviceCommonInfo::IP] = ip;
    device.ActiveIPIndex = DeviceCommonInfo::IP;
    device.FirmwareVersion = "2.1.1";
    return device;
}

// The names an installer's site has: commas, quotes, letters beyond ASCII, and text
// a spreadsheet would take for a formula.
DeviceList SiteDevices()
{
    DeviceList devices{
        Device("02:a7:f1:00:00:01", "Gate, north", "192.168.1.11"),
        Device("02:a7:f1:00:00:02", "Lobby \"main\" door", "192.168.1.12"),
        Device("02:a7:f1:00:00:03", "Café Måneskin Zürich 東門", "192.168.1.13"),
        Device("02:a7:f1:00:00:04", "=HYPERLINK(\"http://x\",\"y\")", "192.168.1.14"),
        Device("02:a7:f1:00:00:05", "-1+2", "192.168.1.15"),
        Device("02:a7:f1:00:00:06", "@SUM(A1)", "192.168.1.16"),
    };
    // Three statuses are set here; the other devices keep their default, which the report shows as
    // "Not Checked".
    devices[0].CheckStatus = DeviceStatus::Connected;
    devices[1].CheckStatus = DeviceStatus::NeedLogin;
    devices[2].CheckStatus = DeviceStatus::ConnectionFailed;
    devices[2].CustomerModelName = "Site Cam 3";  // the grid shows this one instead of ModelName
    // Only the fourth device has a zero-conf address, and it appears in column 6.
    devices[3].Addresses[DeviceCommonInfo::ZeroConfIP] = "169.254.3.4";
    return devices;
}

// Nine columns; the tests index Name as 2, Zero Conf. IP as 6, Version as 7 and Last Check as 8.
const std::vector<std::string> kHeader{"Status",        "Model Name", "Name",
                                       "MAC Address",   "IP Address", "Wireless IP Address",
                                       "Zero Conf. IP", "Version",    "Last Check"};

// Turns whole seconds since the epoch into a system_clock time point.
CheckTime At(std::time_t seconds)
{
    return std::chrono::system_clock::from_time_t(seconds);
}

// The first device was checked at 2026-12-13 10:20:30 UTC, the others never.
LastCheckLookup FirstChecked()
{
    // Matches the upper-case MAC only; nullopt leaves that device's Last Check cell empty.
    return [](const DeviceCommonInfo& device) -> std::optional<CheckTime> {
        if (device.MAC == "02:A7:F1:00:00:01")
            return At(1797157230);
        return std::nullopt;
    };
}

class UtcTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets and applies the zone, so the Last Check text does not depend on the machine's time
        // zone.
        setenv("TZ", "UTC", 1);
        tzset();
        // Named by process id so separate test processes never share a folder; TearDown removes it
        // with everything inside.
        folder = fs::temp_directory_path() / ("orvane-report-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The report as read back: {"rows": [[...]], "layout": {...}}.
    nlohmann::json ReadBack(const fs::path& path)
    {
        // The reader program comes from ORVANE_REPORT_READER, and the file path is single-quoted
        // for the shell so spaces survive.
        const std::string command = std::string(ORVANE_REPORT_READER) + " '" + path.string() + "'";
        const test::ProgramRun run = test::RunProgram(command);
        EXPECT_EQ(run.exitCode, 0) << "the reader failed on " << path;
        // With exceptions off, output that is not JSON parses to a discarded value, so the
        // callers' is_object checks fail instead of throwing.
        return nlohmann::json::parse(run.output, nullptr, false);
    }

    fs::path folder;
};

TEST_F(UtcTime, ReportHasTheGridsColumnsStatusAndLastCheck)
{
    // Rows follow the device order of SiteDevices, which the indices below rely on.
    const SiteReportTable table = BuildSiteReport(SiteDevices(), FirstChecked());
    EXPECT_EQ(table.header, kHeader);
    ASSERT_EQ(table.rows.size(), 6u);
    EXPECT_EQ(table.rows[0], (std::vector<std::string>{"Connected", "TRN-B2120", "Gate, north", "02:A7:F1:00:00:01",
                                                       "192.168.1.11", "", "", "2.1.1", "2026-12-13 10:20:30"}));
    EXPECT_EQ(table.rows[1][0], "Need Login");
    EXPECT_EQ(table.rows[2][0], "Connection Failed");
    EXPECT_EQ(table.rows[2][1], "Site Cam 3");
    EXPECT_EQ(table.rows[3][6], "169.254.3.4");
    EXPECT_EQ(table.rows[4][0], "Not Checked");
    EXPECT_EQ(table.rows[4][8], "");

    // Without a checker every time stays empty.
    for (const auto& row : BuildSiteReport(SiteDevices(), {}).rows)
        EXPECT_EQ(row.back(), "");
}

TEST(SiteReport, DeviceTextBecomesCleanUtf8)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"Zürich 東門 🎥", "Zürich 東門 🎥"},
        {"bell\x07tab\tnew\nline\r\x7f", "bell?tab?new?line??"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE6\x9D", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanCellText(c.in), c.out) << c.in;
}

TEST(CsvReport, CellsAreQuotedAndFormulasNeutralised)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Gate 1", "Gate 1"},
        {"", ""},
        {"Gate, north", "\"Gate, north\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=1+2", "'=1+2"},
        {"+1", "'+1"},
        {"-1", "'-1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"=\"a\",b", "\"'=\"\"a\"\",b\""},
        {"1=1", "1=1"},
        {"Café", "Café"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvCell(c.in), c.out) << c.in;

    // The file opens with the UTF-8 byte-order mark, and every line, the last one included, ends
    // in CRLF.
    const std::string csv = SiteReportCsv({{"A", "B"}, {{"1", "x,y"}}});
    EXPECT_EQ(csv, "\xEF\xBB\xBF"
                   "A,B\r\n1,\"x,y\"\r\n");
}

TEST_F(UtcTime, CsvReadsBackWithEveryRowAndColumn)
{
    const fs::path path = folder / "site.csv";
    const SiteReportTable table = BuildSiteReport(SiteDevices(), FirstChecked());
    std::string error;
    // The format is chosen from the .csv extension.
    ASSERT_TRUE(WriteSiteReport(table, ReportFormatForPath(path.string()), path.string(), error)) << error;

    const nlohmann::json read = ReadBack(path);
    ASSERT_TRUE(read.is_object());
    EXPECT_TRUE(read["layout"]["bom"]);
    EXPECT_TRUE(read["layout"]["crlf"]);
    ASSERT_EQ(read["rows"].size(), 7u);
    EXPECT_EQ(read["rows"][0].get<std::vector<std::string>>(), kHeader);
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        std::vector<std::string> expected = table.rows[i];
        // Devices 3 to 5 have names starting with =, - and @, so their CSV cells carry the
        // apostrophe; the workbook test expects them unchanged.
        if (i >= 3)
            expected[2] = "'" + expected[2];  // the formula-like names, neutralised
        EXPECT_EQ(read["rows"][i + 1].get<std::vector<std::string>>(), expected) << "row " << i;
    }
    // Read-back row 3 is device 2, since row 0 is the header; the non-ASCII name must survive the
    // byte-order-marked file.
    EXPECT_EQ(read["rows"][3][2], "Café Måneskin Zürich 東門");
}

TEST_F(UtcTime, WorkbookReadsBackWithFrozenHeaderAndWidths)
{
    const fs::path path = folder / "site.xlsx";
    ASSERT_EQ(ReportFormatForPath(path.string()), ReportFormat::Xlsx);
    const SiteReportTable table = BuildSiteReport(SiteDevices(), FirstChecked());
    std::string error;
    ASSERT_TRUE(WriteSiteReport(table, ReportFormat::Xlsx, path.string(), error)) << error;

    const nlohmann::json read = ReadBack(path);
    ASSERT_TRUE(read.is_object());
    EXPECT_EQ(read["layout"]["sheets"], nlohmann::json::array({"Devices"}));
    EXPECT_EQ(read["layout"]["freeze"], "A2");
    EXPECT_TRUE(read["layout"]["header_bold"]);
    // Every cell is text: a name starting with "=" stays a name, never a formula.
    EXPECT_EQ(read["layout"]["types"], nlohmann::json::array({"s"}));
    ASSERT_EQ(read["rows"].size(), 7u);
    EXPECT_EQ(read["rows"][0].get<std::vector<std::string>>(), kHeader);
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        EXPECT_EQ(read["rows"][i + 1].get<std::vector<std::string>>(), table.rows[i]) << "row " << i;
    // Read-back row 4 is device 3, whose name stays formula text rather than becoming a formula.
    EXPECT_EQ(read["rows"][4][2], "=HYPERLINK(\"http://x\",\"y\")");

    const auto widths = read["layout"]["widths"];
    ASSERT_EQ(widths.size(), kHeader.size());
    // Each width read back must lie within one unit of XlsxColumnWidth for that column.
    for (std::size_t column = 0; column < kHeader.size(); ++column)
        EXPECT_NEAR(widths[column].get<double>(), XlsxColumnWidth(table, column), 1.0) << kHeader[column];
    EXPECT_GT(widths[2].get<double>(), widths[7].get<double>());  // names are wider than versions
}

TEST_F(UtcTime, AFailedWriteLeavesTheOldReportAndNoTemporaryFile)
{
    const fs::path path = folder / "site.csv";
    {
        // Content that the good write at the end must replace entirely.
        std::ofstream(path) << "old report";
    }
    const SiteReportTable table = BuildSiteReport(SiteDevices(), {});
    std::string error;

    // Into a folder that does not exist: an error, nothing written.
    EXPECT_FALSE(WriteSiteReport(table, ReportFormat::Csv, (folder / "missing" / "site.csv").string(), error));
    // The error text names the missing folder.
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // A destination that cannot be replaced (a folder holding a file): an error, and
    // the half-way file beside it is gone again.
    const fs::path book = folder / "site.xlsx";
    // A folder holding a file stands where the workbook should go, so it cannot be replaced, and
    // its content must still be there afterwards.
    fs::create_directories(book);
    {
        std::ofstream(book / "keep") << "kept";
    }
    error.clear();
    EXPECT_FALSE(WriteSiteReport(table, ReportFormat::Xlsx, book.string(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::exists(book / "keep"));

    // A good write replaces the file whole.
    ASSERT_TRUE(WriteSiteReport(table, ReportFormat::Csv, path.string(), error)) << error;
    std::stringstream now;
    now << std::ifstream(path).rdbuf();
    // The file now equals SiteReportCsv exactly, with nothing left of the old content.
    EXPECT_EQ(now.str(), SiteReportCsv(table));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two destinations remain, so neither failed write left a temporary file in the
    // folder.
    EXPECT_EQ(names, (std::vector<std::string>{"site.csv", "site.xlsx"}));
}

TEST(ReportFile, FormatsByNameAndExtension)
{
    // Names are matched without regard to case, and "xls" is not a format.
    EXPECT_EQ(ReportFormatFromName("csv"), ReportFormat::Csv);
    EXPECT_EQ(ReportFormatFromName("XLSX"), ReportFormat::Xlsx);
    EXPECT_EQ(ReportFormatFromName("xls"), std::nullopt);
    EXPECT_EQ(ReportFormatForPath("/tmp/Site.XLSX"), ReportFormat::Xlsx);
    EXPECT_EQ(ReportFormatForPath("/tmp/site.csv"), ReportFormat::Csv);
    // A bare "xlsx" has no extension, so it falls back to CSV, while extensions also match without
    // regard to case.
    EXPECT_EQ(ReportFormatForPath("xlsx"), ReportFormat::Csv);
}

}  // namespace
}  // namespace orvane
