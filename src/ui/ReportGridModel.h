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
// The mirror follows the layout at Populate (rows updated in place when only their
// cells changed, appended when rows were only added at the end of a flat list, the
// whole model reset otherwise), at RemoveAllRecords and at UnsortAndUngroup. A
// removed record only loses its pointer in the mirror; its row disappears at the
// next Populate, which the device list model always runs right after removing.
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
    int DisplayRowCount() const { return static_cast<int>(rows_.size()); }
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

private:
    std::vector<RowRef> LayoutRows() const;
    void SetRows(std::vector<RowRef> rows);
    void EmitChanged();
    int ChildCount(int topPosition) const;

    MemoryReportGrid layout_;
    std::vector<RowRef> rows_;  // the mirror, in display order
    bool grouped_ = false;
    std::vector<int> top_;                                           // display rows of the top-level items
    std::vector<int> topOf_;                                         // per display row: position of its top-level item
    std::unordered_map<std::string, int> groupRows_;                 // caption -> display row
    std::unordered_map<const ReportDeviceRecord*, int> recordRows_;  // record -> display row in the mirror
    std::unordered_set<const ReportDeviceRecord*> changed_;
    std::uint64_t mirrored_ = 0;  // the layout's rows revision the mirror shows
    std::array<QIcon, status_image::kCount> statusImages_;
    QIcon conflictImage_;
};

}  // namespace orvane
