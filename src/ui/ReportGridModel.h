#pragma once

// The rows of the device grid as a Qt item model.
//
// The row layout (grouping, sort order, record order) is kept by a
// MemoryReportGrid; this model mirrors its rows for the view: one level of group
// rows, each heading its device rows, while the grid is grouped, and a flat list
// otherwise. Rows are addressed two ways: by QModelIndex for the view, and by
// "display row", the position in the layout's list of rows (group rows included),
// which is how the device list model speaks of rows.
//
// The mirror follows the layout at Populate by the difference between the two
// lists of rows: rows that left are removed and new ones inserted, in runs, and a
// row whose place in the order changed is removed and inserted again, so the view
// keeps its layout, selection, expanded groups and scroll position while devices
// arrive. Only a difference too large for that (another sort column, another
// grouping) resets the model, as do RemoveAllRecords and UnsortAndUngroup. A
// removed record only loses its pointer in the mirror; its row disappears at the
// next Populate, which the device list model always runs right after removing.
//
// While the runs are applied, the model shows the new rows up to the point reached
// and the old ones after it, so every signal sees a consistent model. A device
// row's index names its group by a number that stays the group's for the model's
// life (the group's caption is its identity), never by the group's position,
// which changes as groups come and go.
//
// Threads: user-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>

#include "views/MemoryReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {

class ReportDeviceRecord;

class ReportGridModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // One display row: a device row (record set) or a group row (caption set).
    struct RowRef {
        ReportDeviceRecord* record = nullptr;
        std::string group;
        bool removed = false;  // the record was removed; the row goes at the next Populate
        bool IsGroup() const { return record == nullptr && !removed; }
        bool operator==(const RowRef&) const = default;
    };

    explicit ReportGridModel(QObject* parent = nullptr);
    ~ReportGridModel() override;

    void SetStatusImages(const std::array<QIcon, status_image::kCount>& images) { statusImages_ = images; }
    // The mark of a row whose address another device answers on too.
    void SetConflictImage(const QIcon& image) { conflictImage_ = image; }

    // --- records and layout (mirroring IReportGrid) ---
    void AddRecord(ReportDeviceRecord* record);
    void RemoveRecord(ReportDeviceRecord* record);
    void RemoveAllRecords();
    void RecordChanged(ReportDeviceRecord* record);
    void SetRecordHidden(ReportDeviceRecord* record, bool hidden) { layout_.SetRecordHidden(record, hidden); }
    void Populate();
    std::vector<int> GroupOrder() const { return layout_.GroupOrder(); }
    void ClearGroupOrder() { layout_.ClearGroupOrder(); }
    void AddGroupColumn(int column) { layout_.AddGroupColumn(column); }
    void UnsortAndUngroup();
    // Takes effect at the next Populate; -1 clears the sort order.
    void SetSortColumn(int column, bool ascending);
    int SortColumn() const { return layout_.SortColumn(); }
    bool SortAscending() const { return layout_.SortAscending(); }

    // --- display rows ---
    int DisplayRowCount() const { return prefix_ + static_cast<int>(leaving_.rows.size()) - from_; }
    // The row at a display position; an empty ref (no record, no caption) when out of range.
    RowRef RowAt(int row) const;
    ReportDeviceRecord* RecordOfRow(int row) const;
    bool IsGroupRow(int row) const;
    int FirstChildRow(int row) const;
    int RowOfRecord(const ReportDeviceRecord* record) const { return layout_.RowOfRecord(record); }
    int RowOfRef(const RowRef& ref) const;
    int DisplayRowOf(const QModelIndex& index) const;
    QModelIndex IndexOfDisplayRow(int row, int column = 0) const;
    bool IsGrouped() const { return grouped_; }
    // The records in record order (the order UnsortAndUngroup leaves them in).
    std::vector<ReportDeviceRecord*> Records() const { return layout_.Records(); }

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Around a Populate that inserts, removes or moves rows without a reset: the
    // view keeps what Qt keeps by itself and puts back the current row if it moved.
    void RowsAboutToChange();
    void RowsChanged();

private:
    // A display row of the mirror. A group row has no record and its own group
    // number; a device row names the group it is in (0 while ungrouped).
    struct Row {
        ReportDeviceRecord* record = nullptr;
        int group = 0;
        bool removed = false;
        bool IsHead() const { return record == nullptr && !removed; }
    };
    // Rows in display order, with where their group rows are.
    struct Rows {
        std::vector<Row> rows;
        std::vector<int> heads;   // display rows of the group rows, ascending
        std::vector<int> headOf;  // per group number: the display row of its group row, -1 when absent
        std::unordered_map<const ReportDeviceRecord*, int> rowOf;  // record -> display row
    };

    // How the rows are sorted and grouped.
    struct Order {
        std::vector<int> groupOrder;
        int sortColumn = -1;
        bool ascending = true;
        bool operator==(const Order&) const = default;
    };

    Rows LayoutRows();
    Order LayoutOrder() const;
    int GroupNumber(const std::string& caption);
    // Makes `rows` the mirror, as of the layout's current revision.
    void Adopt(Rows rows);
    // Turns the mirror into `next` by inserting, removing and moving rows; false
    // (nothing done, `next` untouched) when the difference is too large for that.
    bool ApplyDifference(Rows& next);
    // `count` rows at the point reached leave or arrive: whole groups when `groups`
    // > 0 (group rows with their device rows), device rows of one group otherwise.
    void RemoveRun(int count, int groups);
    void InsertRun(int count, int groups);
    void EmitChanged();

    // The model as the view sees it: rows_.rows[0, prefix_) followed by
    // leaving_.rows[from_, end). Outside Populate leaving_ is empty and prefix_ covers rows_.
    const Row& RowOfDisplay(int row) const;
    int HeadDisplayRow(int group) const;
    int HeadsBefore(int row) const;
    int HeadOfTop(int position) const;
    int TopCount() const;
    int ChildCount(int topPosition) const;
    QModelIndex ParentOf(int group) const;

    MemoryReportGrid layout_;
    Rows rows_;
    Rows leaving_;
    int prefix_ = 0;
    int from_ = 0;
    Order ordered_;  // the order the mirror's rows are in
    bool grouped_ = false;
    std::unordered_map<std::string, int> groupNumbers_;  // caption -> group number, from 1
    std::vector<std::string> captions_;                  // group number -> caption
    std::unordered_set<const ReportDeviceRecord*> changed_;
    std::uint64_t mirrored_ = 0;  // the layout's rows revision the mirror shows
    std::array<QIcon, status_image::kCount> statusImages_;
    QIcon conflictImage_;
};

}  // namespace orvane
