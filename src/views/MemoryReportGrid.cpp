#include "views/MemoryReportGrid.h"

#include <algorithm>

#include "views/ReportDeviceRecord.h"

namespace orvane {

namespace {

// Past this share of pending records one sort of every row beats placing each.
bool WorthARebuild(std::size_t pending, std::size_t rows) { return pending > 64 && pending * 4 > rows; }

}  // namespace

MemoryReportGrid::MemoryReportGrid() {
    for (const ReportColumn& column : kReportColumns) {
        visible_[static_cast<std::size_t>(column.itemIndex)] = column.shownAtStart;
    }
}

MemoryReportGrid::~MemoryReportGrid() = default;

bool MemoryReportGrid::Less(const RowKey& a, const RowKey& b) const {
    if (!active_.groupOrder.empty()) {
        if (int c = a.group.compare(b.group); c != 0) return c < 0;
        const bool aGroup = a.record == nullptr;
        const bool bGroup = b.record == nullptr;
        if (aGroup != bGroup) return aGroup;  // the group row heads its group
        if (aGroup) return false;
    }
    if (active_.sortColumn >= 0) {
        if (int c = a.sortText.compare(b.sortText); c != 0) return active_.ascending ? c < 0 : c > 0;
    }
    return a.order < b.order;
}

MemoryReportGrid::RowKey MemoryReportGrid::KeyFor(ReportDeviceRecord* record, std::uint64_t order) const {
    RowKey key;
    key.record = record;
    key.order = order;
    for (std::size_t i = 0; i < active_.groupOrder.size(); ++i) {
        if (i > 0) key.group += " / ";
        key.group += record->Text(active_.groupOrder[i]);
    }
    if (active_.sortColumn >= 0) key.sortText = record->SortKey(active_.sortColumn);
    return key;
}

std::vector<const MemoryReportGrid::RowKey*>::iterator MemoryReportGrid::Find(const RowKey& key) {
    return std::lower_bound(rows_.begin(), rows_.end(), &key,
                            [this](const RowKey* a, const RowKey* b) { return Less(*a, *b); });
}

void MemoryReportGrid::InsertRow(const RowKey* key) {
    rows_.insert(Find(*key), key);
}

void MemoryReportGrid::EraseRow(const RowKey& key) {
    auto it = Find(key);
    if (it == rows_.end() || *it != &key) return;
    const int row = static_cast<int>(it - rows_.begin());
    rows_.erase(it);
    std::erase(selection_, row);
    for (int& selected : selection_) {
        if (selected > row) --selected;
    }
}

bool MemoryReportGrid::StaysInPlace(const Held& held, const RowKey& key) {
    if (!held.hasRow || key.group != held.key.group) return false;
    auto it = Find(held.key);
    if (it == rows_.end() || *it != &held.key) return false;
    if (it != rows_.begin() && Less(key, **(it - 1))) return false;
    return it + 1 == rows_.end() || !Less(**(it + 1), key);
}

void MemoryReportGrid::RemoveRowOf(Held& held) {
    if (!held.hasRow) return;
    EraseRow(held.key);
    held.hasRow = false;
    if (active_.groupOrder.empty()) return;
    auto group = groups_.find(held.key.group);
    if (group != groups_.end() && --group->second.members == 0) {
        EraseRow(group->second.key);
        groups_.erase(group);
    }
}

void MemoryReportGrid::AddRecord(ReportDeviceRecord* record) {
    if (record == nullptr) return;
    auto [it, inserted] = held_.try_emplace(record);
    if (!inserted) return;
    it->second.key.order = nextOrder_++;
    it->second.key.record = record;
    it->second.pending = true;
    pending_.push_back(record);
}

void MemoryReportGrid::RemoveRecord(ReportDeviceRecord* record) {
    auto it = held_.find(record);
    if (it == held_.end()) return;
    RemoveRowOf(it->second);
    if (it->second.pending) std::erase(pending_, record);
    held_.erase(it);
}

void MemoryReportGrid::RemoveAllRecords() {
    held_.clear();
    pending_.clear();
    groups_.clear();
    rows_.clear();
    selection_.clear();
}

void MemoryReportGrid::RecordChanged(ReportDeviceRecord* record) {
    auto it = held_.find(record);
    if (it == held_.end() || it->second.pending) return;
    it->second.pending = true;
    pending_.push_back(record);
}

void MemoryReportGrid::Populate() {
    if (rebuild_ || WorthARebuild(pending_.size(), rows_.size())) {
        Rebuild();
    } else {
        for (ReportDeviceRecord* record : pending_) {
            Held& held = held_.at(record);
            RowKey key = KeyFor(record, held.key.order);
            // A changed row whose group and place stay (a new status in an unsorted
            // grid, say) keeps its slot: no shifting of every row below it.
            if (StaysInPlace(held, key)) {
                held.key = std::move(key);
                continue;
            }
            RemoveRowOf(held);
            held.key = std::move(key);
            if (!active_.groupOrder.empty()) {
                auto [group, created] = groups_.try_emplace(held.key.group);
                if (created) {
                    group->second.key.group = held.key.group;
                    InsertRow(&group->second.key);
                }
                ++group->second.members;
            }
            InsertRow(&held.key);
            held.hasRow = true;
        }
    }
    for (ReportDeviceRecord* record : pending_) held_.at(record).pending = false;
    pending_.clear();
    selection_.clear();
}

void MemoryReportGrid::Rebuild() {
    // Keys stay valid while the layout does; only the pending records need new ones.
    const bool layoutChanged = rebuild_;
    active_ = wanted_;
    rows_.clear();
    groups_.clear();
    selection_.clear();
    for (auto& [record, held] : held_) {
        if (layoutChanged || held.pending || !held.hasRow) held.key = KeyFor(held.key.record, held.key.order);
        held.hasRow = true;
        rows_.push_back(&held.key);
        if (!active_.groupOrder.empty()) {
            auto [group, created] = groups_.try_emplace(held.key.group);
            if (created) {
                group->second.key.group = held.key.group;
                rows_.push_back(&group->second.key);
            }
            ++group->second.members;
        }
    }
    std::sort(rows_.begin(), rows_.end(), [this](const RowKey* a, const RowKey* b) { return Less(*a, *b); });
    rebuild_ = false;
}

void MemoryReportGrid::ClearGroupOrder() {
    wanted_.groupOrder.clear();
    rebuild_ = true;
}

void MemoryReportGrid::AddGroupColumn(int column) {
    if (column < 0 || column >= column::kCount) return;
    wanted_.groupOrder.push_back(column);
    rebuild_ = true;
}

void MemoryReportGrid::SetSortColumn(int column, bool ascending) {
    if (column < 0 || column >= column::kCount) return;
    wanted_.sortColumn = column;
    wanted_.ascending = ascending;
    rebuild_ = true;
}

void MemoryReportGrid::ClearSort() {
    wanted_.sortColumn = -1;
    rebuild_ = true;
}

void MemoryReportGrid::UnsortAndUngroup() {
    // The records take the order their rows show; rows not placed yet follow.
    std::uint64_t order = 0;
    for (const RowKey* key : rows_) {
        if (key->record != nullptr) held_.at(key->record).key.order = order++;
    }
    for (ReportDeviceRecord* record : pending_) held_.at(record).key.order = order++;
    nextOrder_ = order;
    wanted_ = Layout{};
    active_ = Layout{};
    // Re-key the rows in place: the row order stays what it was, group rows go.
    std::erase_if(rows_, [](const RowKey* key) { return key->record == nullptr; });
    groups_.clear();
    for (auto& [record, held] : held_) {
        held.key.group.clear();
        held.key.sortText.clear();
    }
    selection_.clear();
    rebuild_ = false;
}

ReportDeviceRecord* MemoryReportGrid::RecordOfRow(int row) const {
    if (row < 0 || row >= RowCount()) return nullptr;
    return rows_[static_cast<std::size_t>(row)]->record;
}

bool MemoryReportGrid::IsGroupRow(int row) const {
    return row >= 0 && row < RowCount() && rows_[static_cast<std::size_t>(row)]->record == nullptr;
}

int MemoryReportGrid::FirstChildRow(int row) const {
    if (!IsGroupRow(row) || row + 1 >= RowCount()) return -1;
    return IsGroupRow(row + 1) ? -1 : row + 1;
}

int MemoryReportGrid::RowOfRecord(const ReportDeviceRecord* record) const {
    auto it = held_.find(record);
    if (it == held_.end() || !it->second.hasRow) return -1;
    auto pos = const_cast<MemoryReportGrid*>(this)->Find(it->second.key);
    if (pos == rows_.end() || *pos != &it->second.key) return -1;
    return static_cast<int>(pos - rows_.begin());
}

int MemoryReportGrid::TopRowIndex() const {
    if (rows_.empty()) return -1;
    return std::clamp(topRow_, 0, RowCount() - 1);
}

void MemoryReportGrid::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    if (std::find(selection_.begin(), selection_.end(), row) == selection_.end()) selection_.push_back(row);
}

void MemoryReportGrid::DeselectRow(int row) { std::erase(selection_, row); }

bool MemoryReportGrid::IsColumnVisible(int column) const {
    return column >= 0 && column < column::kCount && visible_[static_cast<std::size_t>(column)];
}

void MemoryReportGrid::SetColumnVisible(int column, bool visible) {
    if (column >= 0 && column < column::kCount) visible_[static_cast<std::size_t>(column)] = visible;
}

std::vector<ReportDeviceRecord*> MemoryReportGrid::Records() const {
    std::vector<std::pair<std::uint64_t, ReportDeviceRecord*>> ordered;
    ordered.reserve(held_.size());
    for (const auto& [record, held] : held_) ordered.emplace_back(held.key.order, held.key.record);
    std::sort(ordered.begin(), ordered.end());
    std::vector<ReportDeviceRecord*> records;
    records.reserve(ordered.size());
    for (const auto& entry : ordered) records.push_back(entry.second);
    return records;
}

std::string MemoryReportGrid::GroupCaption(int row) const {
    if (!IsGroupRow(row)) return {};
    return rows_[static_cast<std::size_t>(row)]->group;
}

}  // namespace orvane
