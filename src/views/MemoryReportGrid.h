#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "views/IReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {

// An IReportGrid without a widget, for tests, benchmarks and headless tools.
//
// It behaves like a report control that rebuilds its rows on Populate: the top row
// stays at the same index (so rows added above it push the content down) and the
// selection is dropped. Rows are ordered by group (when a grouping order is set;
// one level of group rows, captioned by the grouping columns' texts), then by the
// sort column's sort key (when sorted), then by record order. Populate places only
// the records added or changed since the last one, each by binary search, so
// filling the grid one record at a time does not re-sort what is there; when most
// rows are new it sorts those and merges them in instead. Hidden records keep
// their place in that order, so showing or hiding thousands of them (the search
// box) is one pass over the order, with no sorting. Optional columns start hidden.
//
// Threads: one thread at a time.
class MemoryReportGrid final : public IReportGrid {
public:
    MemoryReportGrid();
    ~MemoryReportGrid() override;

    void AddRecord(ReportDeviceRecord* record) override;
    void RemoveRecord(ReportDeviceRecord* record) override;
    void RemoveAllRecords() override;
    void RecordChanged(ReportDeviceRecord* record) override;
    void SetRecordHidden(ReportDeviceRecord* record, bool hidden) override;
    void Populate() override;
    // Counts every change of the rows (Populate that moved, added or dropped rows,
    // removals, unsorting), so a mirror of them can tell when it is still current.
    std::uint64_t RowsRevision() const { return revision_; }

    std::vector<int> GroupOrder() const override { return wanted_.groupOrder; }
    void ClearGroupOrder() override;
    void AddGroupColumn(int column) override;
    void UnsortAndUngroup() override;

    int RowCount() const override { return static_cast<int>(rows_.size()); }
    ReportDeviceRecord* RecordOfRow(int row) const override;
    bool IsGroupRow(int row) const override;
    int FirstChildRow(int row) const override;
    int RowOfRecord(const ReportDeviceRecord* record) const override;
    int TopRowIndex() const override;
    void SetTopRowIndex(int row) override { topRow_ = row; }

    std::vector<int> SelectedRows() const override { return selection_; }
    void ClearSelection() override { selection_.clear(); }
    void SelectRow(int row) override;
    void DeselectRow(int row) override;

    bool IsColumnVisible(int column) const override;
    void SetColumnVisible(int column, bool visible) override;

    // What a click on a column header does; takes effect at the next Populate.
    void SetSortColumn(int column, bool ascending = true);
    void ClearSort();
    int SortColumn() const { return wanted_.sortColumn; }
    bool SortAscending() const { return wanted_.ascending; }

    // The shown records in record order (the order UnsortAndUngroup leaves them in).
    std::vector<ReportDeviceRecord*> Records() const;
    // The caption of a group row; empty for device rows.
    std::string GroupCaption(int row) const;

private:
    struct RowKey {
        std::string group;
        std::string sortText;
        std::uint64_t order = 0;               // record order
        ReportDeviceRecord* record = nullptr;  // null for a group row
        bool hidden = false;
        bool hasRow = false;  // in rows_
        bool moving = false;  // leaving order_ to be merged back (Rebuild)
    };
    struct Held {
        RowKey key;            // the key the record was placed with
        bool placed = false;   // in order_
        bool pending = false;  // in pending_
        bool rekey = false;    // added or changed since it was placed
    };
    struct Group {
        RowKey key;
        int members = 0;  // shown ones
    };
    using Keys = std::vector<RowKey*>;

    bool Less(const RowKey& a, const RowKey& b) const;
    // `from` with the group and sort texts of its record now.
    RowKey KeyFor(const RowKey& from) const;
    // Gives `key` the group text, the sort text or both of its record now.
    void Rekey(RowKey& key, bool group = true, bool sort = true) const;
    // Sorts record keys (no group rows) in Less's order, faster than std::sort with Less.
    void SortAll(Keys& keys) const;
    Keys::iterator Find(Keys& keys, const RowKey& key) const;
    void EraseRow(const RowKey& key);
    void AddRowOf(RowKey& key);
    void RemoveRowOf(RowKey& key);
    // True when a record placed with `placed` and now keyed `fresh` would keep its
    // place in the order (and so in the rows).
    bool StaysInPlace(const RowKey& placed, const RowKey& fresh);
    void Place(Held& held);
    void Rebuild(bool layoutChanged);

    std::unordered_map<const ReportDeviceRecord*, Held> held_;
    std::vector<ReportDeviceRecord*> pending_;
    std::map<std::string, Group> groups_;
    Keys order_;  // every placed record, hidden ones too, in row order
    Keys rows_;   // the rows: shown records and group rows
    std::vector<int> selection_;
    std::array<bool, column::kCount> visible_;
    // Grouping and sorting as asked for, and as the rows are laid out now; the
    // rows follow the asked-for order at the next Populate.
    struct Layout {
        std::vector<int> groupOrder;
        int sortColumn = -1;
        bool ascending = true;
    };
    Layout wanted_;
    Layout active_;
    bool rebuild_ = false;
    int topRow_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace orvane
