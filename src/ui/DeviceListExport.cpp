/*
 * Exports the devices shown in a report grid to a CSV or Excel file. ExportDeviceList suggests a
 * dated path and lets a caller's prompt, or a save dialog, change it. It then builds the site
 * report from the grid rows in display order and writes it in the format the path selects. When
 * writing fails, it shows a warning with the error.
 */
#include "ui/DeviceListExport.h"

#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "report/ReportFile.h"
#include "views/IReportGrid.h"
#include "views/ReportDeviceRecord.h"

namespace orvane {
namespace {

const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kXlsxFilter = QStringLiteral("Excel workbook (*.xlsx)");

}  // namespace

DeviceList GridDevicesInDisplayOrder(const IReportGrid& grid)
{
    DeviceList devices;
    // Rows without a record are skipped, so the list can be shorter than RowCount.
    for (int row = 0; row < grid.RowCount(); ++row)
        if (const ReportDeviceRecord* record = grid.RecordOfRow(row))
            devices.push_back(record->Device());
    return devices;
}

QString SuggestedReportPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // This falls back to the home folder when the documents location is unknown or does not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("site-report-%1.xlsx").arg(QDate::currentDate().toString(Qt::ISODate)));
}

bool AskReportFile(QWidget* parent, std::string& path)
{
    // An empty path or one ending in ".xlsx" preselects the Excel filter, and any other path
    // preselects CSV. This test is case-sensitive.
    QString selected = path.empty() || path.ends_with(".xlsx") ? kXlsxFilter : kCsvFilter;
    QString chosen =
        QFileDialog::getSaveFileName(parent, QStringLiteral("Export Device List"), QString::fromStdString(path),
                                     kXlsxFilter + QStringLiteral(";;") + kCsvFilter, &selected);
    if (chosen.isEmpty())
        return false;
    // A name without an extension takes the chosen type's.
    if (!chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) &&
        !chosen.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        chosen += selected == kCsvFilter ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    path = chosen.toStdString();
    return true;
}

bool ExportDeviceList(QWidget* parent, const IReportGrid& grid, const LastCheckLookup& lastCheck,
                      const ReportFilePrompt& prompt)
{
    std::string path = SuggestedReportPath().toStdString();
    // A cancelled prompt or an empty path returns false before anything is built or written.
    if (!(prompt ? prompt(parent, path) : AskReportFile(parent, path)) || path.empty())
        return false;
    const SiteReportTable table = BuildSiteReport(GridDevicesInDisplayOrder(grid), lastCheck);
    std::string error;
    if (WriteSiteReport(table, ReportFormatForPath(path), path, error))
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Export Device List"),
                    QStringLiteral("The device list could not be written to %1:\n%2")
                        .arg(QString::fromStdString(path), QString::fromStdString(error)),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a file name is no markup
    box.exec();
    return false;
}

}  // namespace orvane
