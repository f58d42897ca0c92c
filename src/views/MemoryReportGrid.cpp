/*
 * Keeps a widget-free report grid as three ordered views over the held records. order_ holds every
 * placed record key, hidden ones included, sorted by Less under the active layout. rows_ is the
 * shown part of order_, with a group row heading each group, and selection_ indexes into rows_.
 * Record calls only queue work in pending_, and layout calls only set wanted_. Populate applies
 * both, either placing each queued record by binary search or rebuilding order_ and rows_ with one
 * sort or merge. The vectors point into held_ values and groups_ nodes, whose addresses survive
 * inserts and rehashing, so entries must leave the vectors before their owner is erased.
 */
#include "views/MemoryReportGrid.h"

#include <algorithm>
#include <string_view>

#include "views/ReportDeviceRecord.h"

namespace orvane {

namespace {

// Past this share of pending records one sort of every row beats placing each.
bool WorthARebuild(std::size_t pending, std::size_t rows)
{
    // Both conditions must hold. 100 pending of 300 placed (400 > 300) rebuilds, 100 of 1,000 (400
    // < 1,000) places each record, and 60 pending never rebuild whatever the size. `rows` is
    // order_'s size, so hidden records count.
    return pending > 64 && pending * 4 > rows;
}

}  // namespace

MemoryReportGrid::MemoryReportGrid()
{
    // Each entry's itemIndex equals its position in kReportColumns, so all kCount flags get set.
    for (const ReportColumn& column : kReportColumns) {
        visible_[static_cast<std::size_t>(column.itemIndex)] = column.shownAtStart;
    }
}

MemoryReportGrid::~MemoryReportGrid() = default;

bool MemoryReportGrid::Less(const RowKey& a, const RowKey& b) const
{
    // Group text comes first when grouped. Within a group the group row (null record) precedes
    // every record, and two group rows of one group are equivalent. Then comes the sort text,
    // reversed when descending, and last the record order. Record order differs between records,
    // so no two record keys are equivalent; this is what lets Find tell a key's own slot by
    // pointer.
    if (!active_.groupOrder.empty()) {
        if (int c = a.group.compare(b.group); c != 0)
            return c < 0;
        const bool aGroup = a.record == nullptr;
        const bool bGroup = b.record == nullptr;
        if (aGroup != bGroup)
            return aGroup;  // the group row heads its group
        if (aGroup)
            return false;
    }
    if (active_.sortColumn >= 0) {
        if (int c = a.sortText.compare(b.sortText); c != 0)
            return active_.ascending ? c < 0 : c > 0;
    }
    return a.order < b.order;
}

MemoryReportGrid::RowKey MemoryReportGrid::KeyFor(const RowKey& from) const
{
    RowKey key = from;
    Rekey(key);
    return key;
}

void MemoryReportGrid::Rekey(RowKey& key, bool group, bool sort) const
{
    if (group) {
        key.group.clear();
        for (std::size_t i = 0; i < active_.groupOrder.size(); ++i) {
            if (i > 0)
                key.group += " / ";
            key.group += key.record->Text(active_.groupOrder[i]);
        }
    }
    if (!sort)
        return;
    if (active_.sortColumn >= 0)
        key.sortText = key.record->SortKey(active_.sortColumn);
    else
        key.sortText.clear();
}

void MemoryReportGrid::SortAll(Keys& keys) const
{
    // Sorting 10,000 keys through Less chases two pointers per comparison. Each key
    // is given its group's rank and sixteen bytes of its sort text in one small entry;
    // whole texts are compared only where those are equal. The order is Less's.
    std::unordered_map<std::string_view, std::uint32_t> rankOf;  // views of the keys' own texts
    // Ranks come from the distinct group texts sorted bytewise, the order string compare gives
    // Less, so comparing ranks matches comparing texts. The views point into the keys' own group
    // strings, which do not change while sorting.
    for (const RowKey* key : keys)
        rankOf.try_emplace(key->group, 0);
    std::vector<std::string_view> groups;
    groups.reserve(rankOf.size());
    for (const auto& [group, rank] : rankOf)
        groups.push_back(group);
    std::sort(groups.begin(), groups.end());
    for (std::size_t i = 0; i < groups.size(); ++i)
        rankOf[groups[i]] = static_cast<std::uint32_t>(i);

    // Sort texts often share a long start (a site's addresses, one maker's hardware
    // addresses, "camera-0..."): the entries hold the sixteen bytes after what all of
    // them share.
    std::size_t shared = keys.empty() ? 0 : keys.front()->sortText.size();
    // Shrinks `shared` to the prefix every text has in common with the first. With "camera-012"
    // and "camera-034" it ends at 8, so entries start at the ninth byte. An empty text anywhere
    // makes it 0.
    for (const RowKey* key : keys) {
        const std::string& first = keys.front()->sortText;
        const std::string& text = key->sortText;
        shared = std::min(shared, text.size());
        std::size_t i = 0;
        while (i < shared && text[i] == first[i])
            ++i;
        shared = i;
    }
    struct Entry {
        std::uint32_t group;
        std::uint64_t high;  // sort text bytes [shared, shared + 8), big-endian: compares as the bytes do
        std::uint64_t low;   // and [shared + 8, shared + 16)
        RowKey* key;
    };
    // Packs eight bytes high-first as unsigned values and pads past the end with zero. "ab" read
    // from 0 becomes 0x6162 followed by six zero bytes, so it orders below "abc".
    const auto bytesAt = [](const std::string& text, std::size_t from) {
        std::uint64_t bytes = 0;
        for (std::size_t i = from; i < from + 8; ++i) {
            bytes <<= 8;
            if (i < text.size())
                bytes |= static_cast<unsigned char>(text[i]);
        }
        return bytes;
    };
    std::vector<Entry> entries;
    entries.reserve(keys.size());
    for (RowKey* key : keys) {
        entries.push_back(
            Entry{rankOf.at(key->group), bytesAt(key->sortText, shared), bytesAt(key->sortText, shared + 8), key});
    }
    const bool sorted = active_.sortColumn >= 0;
    const bool ascending = active_.ascending;
    // Rank first, then the two chunks, then the rest of each text past `shared`, then record
    // order. As in Less, everything but rank and record order is reversed when descending.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (sorted) {
            if (a.high != b.high)
                return ascending ? a.high < b.high : a.high > b.high;
            if (a.low != b.low)
                return ascending ? a.low < b.low : a.low > b.low;
            const std::string_view left = std::string_view(a.key->sortText).substr(shared);
            if (int c = left.compare(std::string_view(b.key->sortText).substr(shared)); c != 0)
                return ascending ? c < 0 : c > 0;
        }
        return a.key->order < b.key->order;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys[i] = entries[i].key;
}

MemoryReportGrid::Keys::iterator MemoryReportGrid::Find(Keys& keys, const RowKey& key) const
{
    // Returns the first entry not below `key`. Record keys never tie, so a held key sits exactly
    // there if present, and callers compare the pointer to tell it from a neighbour. A key must
    // therefore be searched with the texts it was inserted with.
    return std::lower_bound(keys.begin(), keys.end(), &key,
                            [this](const RowKey* a, const RowKey* b) { return Less(*a, *b); });
}

void MemoryReportGrid::EraseRow(const RowKey& key)
{
    auto it = Find(rows_, key);
    // A key not in rows_ is ignored. Selected indices past the erased row shift down one:
    // selection {2, 5} losing row 3 becomes {2, 4}, and losing row 2 becomes {4}.
    if (it == rows_.end() || *it != &key)
        return;
    const int row = static_cast<int>(it - rows_.begin());
    rows_.erase(it);
    std::erase(selection_, row);
    for (int& selected : selection_) {
        if (selected > row)
            --selected;
    }
}

void MemoryReportGrid::AddRowOf(RowKey& key)
{
    if (key.hasRow)
        return;
    if (!active_.groupOrder.empty()) {
        // The first shown member of a group creates its group row. That key has a null record and
        // empty sort text, so Find puts it ahead of every member. `members` counts shown records
        // only.
        auto [group, created] = groups_.try_emplace(key.group);
        if (created) {
            group->second.key.group = key.group;
            rows_.insert(Find(rows_, group->second.key), &group->second.key);
        }
        ++group->second.members;
    }
    rows_.insert(Find(rows_, key), &key);
    key.hasRow = true;
}

void MemoryReportGrid::RemoveRowOf(RowKey& key)
{
    if (!key.hasRow)
        return;
    EraseRow(key);
    key.hasRow = false;
    if (active_.groupOrder.empty())
        return;
    // The group row and its map entry go with the last shown member. The row is erased first,
    // because rows_ points into the entry.
    auto group = groups_.find(key.group);
    if (group != groups_.end() && --group->second.members == 0) {
        EraseRow(group->second.key);
        groups_.erase(group);
    }
}

bool MemoryReportGrid::StaysInPlace(const RowKey& placed, const RowKey& fresh)
{
    // `fresh` must keep the group and still sort between its neighbours in order_. Hidden
    // neighbours count there, and a slot kept in order_ is also kept in rows_.
    if (fresh.group != placed.group)
        return false;
    auto it = Find(order_, placed);
    if (it == order_.end() || *it != &placed)
        return false;
    if (it != order_.begin() && Less(fresh, **(it - 1)))
        return false;
    return it + 1 == order_.end() || !Less(**(it + 1), fresh);
}

void MemoryReportGrid::Place(Held& held)
{
    // The fresh key is built aside, because the old key must stay unchanged while Find looks it up
    // to remove it.
    if (held.rekey || !held.placed) {
        RowKey fresh = KeyFor(held.key);
        // A changed record whose group and place stay (a new status in a grid sorted
        // by address, say) keeps its slot: no shifting of every row below it.
        if (held.placed && StaysInPlace(held.key, fresh)) {
            // Only the sort text can differ here, and no row moves, so the revision stays.
            held.key.sortText = std::move(fresh.sortText);
        } else {
            RemoveRowOf(held.key);
            if (held.placed)
                order_.erase(Find(order_, held.key));
            held.key = std::move(fresh);
            // `fresh` was copied before RemoveRowOf cleared the flag, so it may still claim a row.
            held.key.hasRow = false;
            order_.insert(Find(order_, held.key), &held.key);
            held.placed = true;
            ++revision_;
        }
        held.rekey = false;
    }
    // Brings the row in line with the hidden flag. A hidden key with a row loses it, and a shown
    // key without one gains it by binary search.
    if (held.key.hidden != !held.key.hasRow) {
        held.key.hidden ? RemoveRowOf(held.key) : AddRowOf(held.key);
        ++revision_;
    }
}

void MemoryReportGrid::AddRecord(ReportDeviceRecord* record)
{
    if (record == nullptr)
        return;
    // A record already held is left as it is. A new one gets the next record order, so among equal
    // keys the earlier-added comes first, and it gets a row only at Populate.
    auto [it, inserted] = held_.try_emplace(record);
    if (!inserted)
        return;
    Held& held = it->second;
    held.key.order = nextOrder_++;
    held.key.record = record;
    held.rekey = true;
    held.pending = true;
    pending_.push_back(record);
}

void MemoryReportGrid::RemoveRecord(ReportDeviceRecord* record)
{
    auto it = held_.find(record);
    if (it == held_.end())
        return;
    Held& held = it->second;
    // Removal takes effect at once, not at Populate. The row and the order_ entry are dropped
    // before the held_ entry whose key they point to.
    if (held.key.hasRow)
        ++revision_;
    RemoveRowOf(held.key);
    if (held.placed)
        order_.erase(Find(order_, held.key));
    // Populate looks each pending record up with at, which throws for one no longer held.
    if (held.pending)
        std::erase(pending_, record);
    held_.erase(it);
}

void MemoryReportGrid::RemoveAllRecords()
{
    // Layout, column visibility, the top row and the next record order are kept.
    if (!rows_.empty())
        ++revision_;
    held_.clear();
    pending_.clear();
    groups_.clear();
    order_.clear();
    rows_.clear();
    selection_.clear();
}

void MemoryReportGrid::RecordChanged(ReportDeviceRecord* record)
{
    auto it = held_.find(record);
    if (it == held_.end())
        return;
    // The pending flag keeps pending_ free of duplicates, so a record added and changed before
    // Populate is queued once.
    it->second.rekey = true;
    if (it->second.pending)
        return;
    it->second.pending = true;
    pending_.push_back(record);
}

void MemoryReportGrid::SetRecordHidden(ReportDeviceRecord* record, bool hidden)
{
    auto it = held_.find(record);
    if (it == held_.end() || it->second.key.hidden == hidden)
        return;
    // Hiding changes no texts, so rekey stays unset and Place only adds or removes the row.
    it->second.key.hidden = hidden;
    if (it->second.pending)
        return;
    it->second.pending = true;
    pending_.push_back(record);
}

void MemoryReportGrid::Populate()
{
    // A layout change always rebuilds. Otherwise many pending records rebuild by merge, and few
    // are placed one by one.
    if (rebuild_ || WorthARebuild(pending_.size(), order_.size())) {
        Rebuild(rebuild_);
    } else {
        for (ReportDeviceRecord* record : pending_)
            Place(held_.at(record));
    }
    for (ReportDeviceRecord* record : pending_)
        held_.at(record).pending = false;
    pending_.clear();
    // The selection is dropped on every Populate, even when no row moved.
    selection_.clear();
}

void MemoryReportGrid::Rebuild(bool layoutChanged)
{
    const Layout keyed = active_;  // what the placed records' keys were made for
    active_ = wanted_;
    const auto less = [this](const RowKey* a, const RowKey* b) { return Less(*a, *b); };
    if (layoutChanged) {
        // A click on the header that sorts the other way, or by another column in the
        // same grouping, keeps the texts that still hold.
        const bool groupsChanged = keyed.groupOrder != active_.groupOrder;
        const bool sortChanged = keyed.sortColumn != active_.sortColumn;
        order_.clear();
        order_.reserve(held_.size());
        for (auto& [record, held] : held_) {
            // Added and changed records need both texts. The rest keep each text unless its part
            // of the layout changed, so flipping the direction alone reuses every sort text.
            const bool stale = held.rekey || !held.placed;
            Rekey(held.key, stale || groupsChanged, stale || sortChanged);
            held.placed = true;
            held.rekey = false;
            order_.push_back(&held.key);
        }
        // order_ holds no group rows here, which SortAll requires.
        SortAll(order_);
    } else {
        // Keys stay valid while the layout does: only the added and changed records
        // leave the order, and come back by one merge.
        Keys moved;
        for (ReportDeviceRecord* record : pending_) {
            Held& held = held_.at(record);
            if (!held.rekey && held.placed)
                continue;
            // Records that were only hidden or shown stay in order_. Placed records that changed
            // are marked moving, leave order_, and re-enter with the new ones in one sorted merge.
            // The merge is valid because what remains is still sorted.
            held.key.moving = held.placed;
            Rekey(held.key);
            held.placed = true;
            held.rekey = false;
            moved.push_back(&held.key);
        }
        std::erase_if(order_, [](const RowKey* key) { return key->moving; });
        for (RowKey* key : moved)
            key->moving = false;
        std::sort(moved.begin(), moved.end(), less);
        const std::ptrdiff_t kept = static_cast<std::ptrdiff_t>(order_.size());
        order_.insert(order_.end(), moved.begin(), moved.end());
        std::inplace_merge(order_.begin(), order_.begin() + kept, order_.end(), less);
    }
    // The rows are the shown records in that order, each group headed by its row.
    rows_.clear();
    groups_.clear();
    selection_.clear();
    const bool grouped = !active_.groupOrder.empty();
    Group* group = nullptr;
    for (RowKey* key : order_) {
        key->hasRow = !key->hidden;
        if (key->hidden)
            continue;
        if (grouped) {
            // order_ keeps each group contiguous, so a new group row starts wherever the group
            // text changes.
            if (group == nullptr || group->key.group != key->group) {
                group = &groups_[key->group];
                group->key.group = key->group;
                rows_.push_back(&group->key);
            }
            ++group->members;
        }
        rows_.push_back(key);
    }
    rebuild_ = false;
    // Always counts as a change of rows, even when nothing moved.
    ++revision_;
}

void MemoryReportGrid::ClearGroupOrder()
{
    wanted_.groupOrder.clear();
    rebuild_ = true;
}

void MemoryReportGrid::AddGroupColumn(int column)
{
    if (column < 0 || column >= column::kCount)
        return;
    wanted_.groupOrder.push_back(column);
    rebuild_ = true;
}

void MemoryReportGrid::SetSortColumn(int column, bool ascending)
{
    if (column < 0 || column >= column::kCount)
        return;
    wanted_.sortColumn = column;
    wanted_.ascending = ascending;
    rebuild_ = true;
}

void MemoryReportGrid::ClearSort()
{
    wanted_.sortColumn = -1;
    rebuild_ = true;
}

void MemoryReportGrid::UnsortAndUngroup()
{
    // The records take the order their rows show (hidden ones where they stand in
    // it); records not placed yet follow.
    std::uint64_t order = 0;
    // Renumbering order_, hidden keys included, makes record order follow the current order. With
    // the layout cleared, Less compares by record order alone, so rows_ minus its group rows stays
    // sorted and Find keeps working without a Populate.
    for (RowKey* key : order_)
        key->order = order++;
    for (ReportDeviceRecord* record : pending_) {
        Held& held = held_.at(record);
        if (!held.placed)
            held.key.order = order++;
    }
    // Records added later still follow every renumbered one.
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
    // wanted_ and active_ now agree, so no layout rebuild is due. Unplaced pending records are
    // still placed at the next Populate.
    rebuild_ = false;
    ++revision_;
}

ReportDeviceRecord* MemoryReportGrid::RecordOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)]->record;
}

bool MemoryReportGrid::IsGroupRow(int row) const
{
    return row >= 0 && row < RowCount() && rows_[static_cast<std::size_t>(row)]->record == nullptr;
}

int MemoryReportGrid::FirstChildRow(int row) const
{
    // Returns -1 also when there is no next row or the next row is another group row.
    if (!IsGroupRow(row) || row + 1 >= RowCount())
        return -1;
    return IsGroupRow(row + 1) ? -1 : row + 1;
}

int MemoryReportGrid::RowOfRecord(const ReportDeviceRecord* record) const
{
    auto it = held_.find(record);
    if (it == held_.end() || !it->second.key.hasRow)
        return -1;
    // Find takes a mutable vector but only searches it, costing a binary search rather than a
    // scan.
    Keys& rows = const_cast<Keys&>(rows_);
    auto pos = Find(rows, it->second.key);
    if (pos == rows.end() || *pos != &it->second.key)
        return -1;
    return static_cast<int>(pos - rows.begin());
}

int MemoryReportGrid::TopRowIndex() const
{
    if (rows_.empty())
        return -1;
    // SetTopRowIndex stores any value and reading clamps it, so a top row of 50 over 10 rows reads
    // 9 and a negative one reads 0.
    return std::clamp(topRow_, 0, RowCount() - 1);
}

void MemoryReportGrid::SelectRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // Out-of-range and already selected rows are ignored, so the selection keeps its order without
    // repeats.
    if (std::find(selection_.begin(), selection_.end(), row) == selection_.end())
        selection_.push_back(row);
}

void MemoryReportGrid::DeselectRow(int row)
{
    std::erase(selection_, row);
}

bool MemoryReportGrid::IsColumnVisible(int column) const
{
    // Out-of-range columns read as hidden.
    return column >= 0 && column < column::kCount && visible_[static_cast<std::size_t>(column)];
}

void MemoryReportGrid::SetColumnVisible(int column, bool visible)
{
    if (column >= 0 && column < column::kCount)
        visible_[static_cast<std::size_t>(column)] = visible;
}

std::vector<ReportDeviceRecord*> MemoryReportGrid::Records() const
{
    std::vector<std::pair<std::uint64_t, ReportDeviceRecord*>> ordered;
    ordered.reserve(held_.size());
    for (const auto& [record, held] : held_) {
        if (!held.key.hidden)
            ordered.emplace_back(held.key.order, held.key.record);
    }
    // Record orders differ between records, so the pairs sort by order alone. After
    // UnsortAndUngroup this is the order of the shown rows.
    std::sort(ordered.begin(), ordered.end());
    std::vector<ReportDeviceRecord*> records;
    records.reserve(ordered.size());
    for (const auto& entry : ordered)
        records.push_back(entry.second);
    return records;
}

std::string MemoryReportGrid::GroupCaption(int row) const
{
    if (!IsGroupRow(row))
        return {};
    return rows_[static_cast<std::size_t>(row)]->group;
}

}  // namespace orvane
