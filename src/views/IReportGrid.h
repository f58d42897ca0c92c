#pragma once

#include <vector>

namespace orvane {

class ReportDeviceRecord;

// The grid operations the device list model needs from the widget that shows it.
// The widget layer implements this over its table; MemoryReportGrid implements it
// in memory for tests and headless use.
//
// Records: the model owns every ReportDeviceRecord; the grid holds pointers from
// AddRecord until RemoveRecord or RemoveAllRecords and never deletes them.
// Rows: indices 0 .. RowCount()-1 in display order, device rows and group rows
// (while the grid is grouped). Indices are valid until the next change of
// records, grouping, sorting or Populate.
//
// Threads: user-interface thread only.
class IReportGrid {
public:
    virtual ~IReportGrid() = default;

    // --- records ---
    virtual void AddRecord(ReportDeviceRecord* record) = 0;
    virtual void RemoveRecord(ReportDeviceRecord* record) = 0;
    virtual void RemoveAllRecords() = 0;
    // The cells of a held record were refilled.
    virtual void RecordChanged(ReportDeviceRecord* record) = 0;
    // A hidden record keeps its place in the order but has no row (what the search
    // box leaves out); it takes its row again when shown. Takes effect at Populate.
    virtual void SetRecordHidden(ReportDeviceRecord* record, bool hidden) = 0;
    // Re-sorts, re-groups and lays out the rows after changes. Added records get
    // rows, changed records move to their sorted place.
    virtual void Populate() = 0;

    // --- grouping and sorting (columns by item index, see ReportColumns.h) ---
    virtual std::vector<int> GroupOrder() const = 0;
    virtual void ClearGroupOrder() = 0;
    virtual void AddGroupColumn(int column) = 0;
    // When grouped, re-orders the records to the order the rows show and clears the
    // grouping order; then clears any sort order. The rows keep the order they had.
    virtual void UnsortAndUngroup() = 0;

    // --- rows in display order ---
    virtual int RowCount() const = 0;
    // The record a row shows; null for a group row or an index out of range.
    virtual ReportDeviceRecord* RecordOfRow(int row) const = 0;
    virtual bool IsGroupRow(int row) const = 0;
    // The first row under a group row; -1 when there is none or `row` is no group row.
    virtual int FirstChildRow(int row) const = 0;
    // The row of a held record; -1 when it has none (not populated yet or removed).
    virtual int RowOfRecord(const ReportDeviceRecord* record) const = 0;
    // The top visible row, -1 when the grid has no rows.
    virtual int TopRowIndex() const = 0;
    virtual void SetTopRowIndex(int row) = 0;

    // --- selection, in the order the rows were selected ---
    virtual std::vector<int> SelectedRows() const = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectRow(int row) = 0;
    virtual void DeselectRow(int row) = 0;

    // --- columns ---
    virtual bool IsColumnVisible(int column) const = 0;
    virtual void SetColumnVisible(int column, bool visible) = 0;
};

}  // namespace orvane
