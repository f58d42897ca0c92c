#pragma once

// File > "Export Device List...": the grid's devices, as its rows show them (after
// the filters, in the sort and grouping order on screen), written as a site report
// (CSV or Excel workbook, see report/ReportFile.h) to a file the user picks.
//
// Threads: user-interface thread only.

#include <functional>
#include <string>

#include <QString>

#include "core/DeviceCommonInfo.h"
#include "report/SiteReport.h"

class QWidget;

namespace orvane {

class IReportGrid;

// Asks where to write the report, `path` holding a suggestion; false when cancelled.
using ReportFilePrompt = std::function<bool(QWidget* parent, std::string& path)>;

// Copies of the devices the grid's rows show, top to bottom; group rows are skipped.
DeviceList GridDevicesInDisplayOrder(const IReportGrid& grid);

// "site-report-<YYYY-MM-DD>.xlsx" in the user's documents folder (else home).
QString SuggestedReportPath();

// The save dialog of the export: CSV or Excel workbook, by the chosen type or name.
bool AskReportFile(QWidget* parent, std::string& path);

// Asks for the file (`prompt`, or AskReportFile when empty) and writes the report;
// a failure is shown in a message box over `parent`. True when a report was written.
bool ExportDeviceList(QWidget* parent, const IReportGrid& grid, const LastCheckLookup& lastCheck,
                      const ReportFilePrompt& prompt);

}  // namespace orvane
