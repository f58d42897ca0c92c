#include "ui/ReportGridModel.h"

#include <algorithm>

#include <QFont>
#include <QTextDocument>

#include "views/ReportDeviceRecord.h"

namespace orvane {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Past this many runs of rows to insert or remove, one reset is cheaper than a signal
// per run (a click on another column's header reorders nearly every row).
constexpr int kMostRuns = 512;

// `target`: per old row, its position among the new rows, -1 for none. Keeps the
// longest sequence of old rows whose new positions ascend (those keep their places);
// the others become -1, to be removed and inserted at their new places.
void KeepLongestAscendingRun(std::vector<int>& target)
{
    const int count = static_cast<int>(target.size());
    std::vector<int> tails;  // per run length: the old row ending the run with the smallest target
    std::vector<int> previous(target.size(), -1);
    for (int i = 0; i < count; ++i) {
        if (target[static_cast<std::size_t>(i)] < 0)
            continue;
        auto it = std::lower_bound(tails.begin(), tails.end(), target[static_cast<std::size_t>(i)],
                                   [&](int row, int value) { return target[static_cast<std::size_t>(row)] < value; });
        previous[static_cast<std::size_t>(i)] = it == tails.begin() ? -1 : *(it - 1);
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    std::vector<bool> keep(target.size(), false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[static_cast<std::size_t>(i)]) {
        keep[static_cast<std::size_t>(i)] = true;
    }
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (!keep[i])
            target[i] = -1;
    }
}

}  // namespace

ReportGridModel::ReportGridModel(QObject* parent) : QAbstractItemModel(parent)
{
    captions_.emplace_back();  // group number 0: no group
}

ReportGridModel::~ReportGridModel() = default;

// --- records and layout ---

void ReportGridModel::AddRecord(ReportDeviceRecord* record)
{
    layout_.AddRecord(record);
}

void ReportGridModel::RemoveRecord(ReportDeviceRecord* record)
{
    layout_.RemoveRecord(record);
    changed_.erase(record);
    auto it = rows_.rowOf.find(record);
    if (it == rows_.rowOf.end())
        return;
    Row& row = rows_.rows[static_cast<std::size_t>(it->second)];
    row.record = nullptr;
    row.removed = true;
    rows_.rowOf.erase(it);
}

void ReportGridModel::RemoveAllRecords()
{
    beginResetModel();
    layout_.RemoveAllRecords();
    changed_.clear();
    Adopt(LayoutRows());
    endResetModel();
}

void ReportGridModel::RecordChanged(ReportDeviceRecord* record)
{
    layout_.RecordChanged(record);
    changed_.insert(record);
}

int ReportGridModel::GroupNumber(const std::string& caption)
{
    auto [it, added] = groupNumbers_.try_emplace(caption, static_cast<int>(captions_.size()));
    if (added)
        captions_.push_back(caption);
    return it->second;
}

ReportGridModel::Rows ReportGridModel::LayoutRows()
{
    Rows next;
    const int count = layout_.RowCount();
    next.rows.reserve(static_cast<std::size_t>(count));
    next.rowOf.reserve(static_cast<std::size_t>(count));
    next.headOf.assign(captions_.size(), -1);
    int group = 0;
    for (int row = 0; row < count; ++row) {
        ReportDeviceRecord* record = layout_.RecordOfRow(row);
        if (record == nullptr) {
            group = GroupNumber(layout_.GroupCaption(row));
            next.headOf.resize(captions_.size(), -1);
            next.headOf[static_cast<std::size_t>(group)] = row;
            next.heads.push_back(row);
        } else {
            next.rowOf.emplace(record, row);
        }
        next.rows.push_back(Row{record, group, false});
    }
    return next;
}

void ReportGridModel::Adopt(Rows rows)
{
    rows_ = std::move(rows);
    leaving_ = Rows{};
    prefix_ = static_cast<int>(rows_.rows.size());
    from_ = 0;
    ordered_ = LayoutOrder();
    grouped_ = !ordered_.groupOrder.empty();
    mirrored_ = layout_.RowsRevision();
}

ReportGridModel::Order ReportGridModel::LayoutOrder() const
{
    return Order{layout_.GroupOrder(), layout_.SortColumn(), layout_.SortAscending()};
}

void ReportGridModel::Populate()
{
    layout_.Populate();
    // Only cells changed (a new status, a keystroke that hid nothing): no need to
    // compare every row.
    if (layout_.RowsRevision() == mirrored_) {
        EmitChanged();
        return;
    }
    Rows next = LayoutRows();
    // Another sort order or grouping moves nearly every row: that is a reset, which
    // the view follows by restoring what it showed.
    if (LayoutOrder() == ordered_ && ApplyDifference(next)) {
        EmitChanged();
        return;
    }
    beginResetModel();
    changed_.clear();
    Adopt(std::move(next));
    endResetModel();
}

bool ReportGridModel::ApplyDifference(Rows& next)
{
    const std::vector<Row>& old = rows_.rows;
    const int oldCount = static_cast<int>(old.size());
    const int newCount = static_cast<int>(next.rows.size());
    // Where each old row is among the new ones: a group row by its caption, a device
    // row by its record within the same group.
    std::vector<int> target(old.size(), -1);
    bool ascending = true;
    int last = -1;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const Row& row = old[i];
        int at = -1;
        if (row.IsHead()) {
            if (static_cast<std::size_t>(row.group) < next.headOf.size())
                at = next.headOf[static_cast<std::size_t>(row.group)];
        } else if (!row.removed) {
            auto it = next.rowOf.find(row.record);
            if (it != next.rowOf.end() && next.rows[static_cast<std::size_t>(it->second)].group == row.group) {
                at = it->second;
            }
        }
        target[i] = at;
        if (at < 0)
            continue;
        ascending = ascending && at > last;
        last = at;
    }
    if (!ascending)
        KeepLongestAscendingRun(target);
    std::vector<bool> matched(next.rows.size(), false);
    for (int at : target) {
        if (at >= 0)
            matched[static_cast<std::size_t>(at)] = true;
    }
    // A group comes or goes with all its rows (its device rows name it), and each run
    // costs a signal: past kMostRuns a reset is cheaper.
    int runs = 0;
    for (int i = 0; i < oldCount; ++i) {
        const bool gone = target[static_cast<std::size_t>(i)] < 0;
        if (gone && (i == 0 || target[static_cast<std::size_t>(i - 1)] >= 0))
            ++runs;
        if (grouped_ && gone && old[static_cast<std::size_t>(i)].IsHead()) {
            for (int child = i + 1; child < oldCount && !old[static_cast<std::size_t>(child)].IsHead(); ++child) {
                if (target[static_cast<std::size_t>(child)] >= 0)
                    return false;
            }
        }
    }
    for (int j = 0; j < newCount; ++j) {
        const bool fresh = !matched[static_cast<std::size_t>(j)];
        if (fresh && (j == 0 || matched[static_cast<std::size_t>(j - 1)]))
            ++runs;
        if (grouped_ && fresh && next.rows[static_cast<std::size_t>(j)].IsHead()) {
            for (int child = j + 1; child < newCount && !next.rows[static_cast<std::size_t>(child)].IsHead(); ++child) {
                if (matched[static_cast<std::size_t>(child)])
                    return false;
            }
        }
    }
    if (runs > kMostRuns)
        return false;
    if (runs == 0) {
        // The same rows (a refill that moved nothing): only the mirror's bookkeeping changes.
        Adopt(std::move(next));
        return true;
    }

    emit RowsAboutToChange();
    leaving_ = std::move(rows_);
    rows_ = std::move(next);
    prefix_ = 0;
    from_ = 0;
    const auto oldAt = [this](int i) -> const Row& { return leaving_.rows[static_cast<std::size_t>(i)]; };
    const auto newAt = [this](int j) -> const Row& { return rows_.rows[static_cast<std::size_t>(j)]; };
    while (prefix_ < newCount || from_ < oldCount) {
        if (from_ < oldCount && target[static_cast<std::size_t>(from_)] < 0) {
            // Old rows that leave here: whole groups, or device rows of one group.
            int end = from_ + 1;
            int groups = 0;
            if (grouped_ && oldAt(from_).IsHead()) {
                groups = 1;
                for (; end < oldCount; ++end) {
                    if (!oldAt(end).IsHead())
                        continue;
                    if (target[static_cast<std::size_t>(end)] >= 0)
                        break;
                    ++groups;
                }
            } else {
                while (end < oldCount && target[static_cast<std::size_t>(end)] < 0 && !oldAt(end).IsHead())
                    ++end;
            }
            RemoveRun(end - from_, groups);
            continue;
        }
        if (prefix_ < newCount && !matched[static_cast<std::size_t>(prefix_)]) {
            int end = prefix_ + 1;
            int groups = 0;
            if (grouped_ && newAt(prefix_).IsHead()) {
                groups = 1;
                for (; end < newCount; ++end) {
                    if (!newAt(end).IsHead())
                        continue;
                    if (matched[static_cast<std::size_t>(end)])
                        break;
                    ++groups;
                }
            } else {
                while (end < newCount && !matched[static_cast<std::size_t>(end)] && !newAt(end).IsHead())
                    ++end;
            }
            InsertRun(end - prefix_, groups);
            continue;
        }
        if (prefix_ >= newCount || from_ >= oldCount)
            break;  // cannot happen: kept rows pair up
        ++prefix_;  // the same row on both sides
        ++from_;
    }
    Adopt(std::move(rows_));
    emit RowsChanged();
    return true;
}

void ReportGridModel::RemoveRun(int count, int groups)
{
    if (groups > 0) {
        const int position = HeadsBefore(prefix_);
        beginRemoveRows(QModelIndex(), position, position + groups - 1);
    } else if (grouped_) {
        const int group = RowOfDisplay(prefix_).group;
        const int first = prefix_ - HeadDisplayRow(group) - 1;
        beginRemoveRows(ParentOf(group), first, first + count - 1);
    } else {
        beginRemoveRows(QModelIndex(), prefix_, prefix_ + count - 1);
    }
    from_ += count;
    endRemoveRows();
}

void ReportGridModel::InsertRun(int count, int groups)
{
    if (groups > 0) {
        const int position = HeadsBefore(prefix_);
        beginInsertRows(QModelIndex(), position, position + groups - 1);
    } else if (grouped_) {
        // The group row is already shown: it came before these rows.
        const int group = rows_.rows[static_cast<std::size_t>(prefix_)].group;
        const int first = prefix_ - HeadDisplayRow(group) - 1;
        beginInsertRows(ParentOf(group), first, first + count - 1);
    } else {
        beginInsertRows(QModelIndex(), prefix_, prefix_ + count - 1);
    }
    prefix_ += count;
    endInsertRows();
}

void ReportGridModel::UnsortAndUngroup()
{
    beginResetModel();
    layout_.UnsortAndUngroup();
    Adopt(LayoutRows());
    endResetModel();
}

void ReportGridModel::SetSortColumn(int column, bool ascending)
{
    if (column < 0) {
        layout_.ClearSort();
    } else {
        layout_.SetSortColumn(column, ascending);
    }
}

void ReportGridModel::EmitChanged()
{
    // One signal per run of adjacent changed rows, in display order. The view looks
    // each signalled row up by a walk from the last one it found, so rows in order
    // cost it a few steps each, and a run costs it its own rows only; a signal over
    // every row would make it walk all of them (milliseconds at thousands of rows).
    std::vector<int> rows;
    rows.reserve(changed_.size());
    for (const ReportDeviceRecord* record : changed_) {
        auto it = rows_.rowOf.find(record);
        if (it != rows_.rowOf.end())
            rows.push_back(it->second);
    }
    changed_.clear();
    std::sort(rows.begin(), rows.end());
    const int last = column::kCount - 1;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first + 1;
        // Adjacent device rows share their parent: a group row would stand between them.
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        emit dataChanged(IndexOfDisplayRow(rows[first], 0), IndexOfDisplayRow(rows[end - 1], last));
        first = end;
    }
}

// --- the rows as the view sees them ---

const ReportGridModel::Row& ReportGridModel::RowOfDisplay(int row) const
{
    if (row < prefix_)
        return rows_.rows[static_cast<std::size_t>(row)];
    return leaving_.rows[static_cast<std::size_t>(from_ + row - prefix_)];
}

int ReportGridModel::HeadDisplayRow(int group) const
{
    if (group <= 0)
        return -1;
    const std::size_t number = static_cast<std::size_t>(group);
    if (number < rows_.headOf.size()) {
        const int row = rows_.headOf[number];
        if (row >= 0 && row < prefix_)
            return row;
    }
    if (number < leaving_.headOf.size() && leaving_.headOf[number] >= from_) {
        return prefix_ + leaving_.headOf[number] - from_;
    }
    return -1;
}

int ReportGridModel::HeadsBefore(int row) const
{
    const std::vector<int>& shown = rows_.heads;
    int count = static_cast<int>(std::lower_bound(shown.begin(), shown.end(), std::min(row, prefix_)) - shown.begin());
    if (row > prefix_) {
        const std::vector<int>& old = leaving_.heads;
        count += static_cast<int>(std::lower_bound(old.begin(), old.end(), from_ + row - prefix_) -
                                  std::lower_bound(old.begin(), old.end(), from_));
    }
    return count;
}

int ReportGridModel::HeadOfTop(int position) const
{
    if (position < 0)
        return -1;
    const std::vector<int>& shown = rows_.heads;
    // Outside Populate (the view's layout and painting): the group rows as they are.
    if (leaving_.rows.empty())
        return position < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(position)] : -1;
    const int inPrefix = static_cast<int>(std::lower_bound(shown.begin(), shown.end(), prefix_) - shown.begin());
    if (position < inPrefix)
        return shown[static_cast<std::size_t>(position)];
    const std::vector<int>& old = leaving_.heads;
    const std::size_t i =
        static_cast<std::size_t>(std::lower_bound(old.begin(), old.end(), from_) - old.begin() + (position - inPrefix));
    return i < old.size() ? prefix_ + old[i] - from_ : -1;
}

int ReportGridModel::TopCount() const
{
    if (!grouped_)
        return DisplayRowCount();
    return leaving_.rows.empty() ? static_cast<int>(rows_.heads.size()) : HeadsBefore(DisplayRowCount());
}

int ReportGridModel::ChildCount(int topPosition) const
{
    if (!grouped_)
        return 0;
    const int head = HeadOfTop(topPosition);
    if (head < 0)
        return 0;
    const int next = HeadOfTop(topPosition + 1);
    return (next < 0 ? DisplayRowCount() : next) - head - 1;
}

QModelIndex ReportGridModel::ParentOf(int group) const
{
    const int head = HeadDisplayRow(group);
    if (head < 0)
        return {};
    return createIndex(HeadsBefore(head), 0, quintptr(0));
}

// --- display rows ---

ReportGridModel::RowRef ReportGridModel::RowAt(int row) const
{
    if (row < 0 || row >= DisplayRowCount())
        return RowRef{nullptr, {}, true};
    const Row& at = RowOfDisplay(row);
    if (at.removed)
        return RowRef{nullptr, {}, true};
    if (at.IsHead())
        return RowRef{nullptr, captions_[static_cast<std::size_t>(at.group)], false};
    return RowRef{at.record, {}, false};
}

ReportDeviceRecord* ReportGridModel::RecordOfRow(int row) const
{
    if (row < 0 || row >= DisplayRowCount())
        return nullptr;
    return RowOfDisplay(row).record;
}

bool ReportGridModel::IsGroupRow(int row) const
{
    return row >= 0 && row < DisplayRowCount() && RowOfDisplay(row).IsHead();
}

int ReportGridModel::FirstChildRow(int row) const
{
    if (!IsGroupRow(row) || row + 1 >= DisplayRowCount())
        return -1;
    return IsGroupRow(row + 1) ? -1 : row + 1;
}

int ReportGridModel::RowOfRef(const RowRef& ref) const
{
    if (ref.removed)
        return -1;
    if (ref.IsGroup()) {
        auto it = groupNumbers_.find(ref.group);
        return it == groupNumbers_.end() ? -1 : HeadDisplayRow(it->second);
    }
    if (auto it = rows_.rowOf.find(ref.record); it != rows_.rowOf.end() && it->second < prefix_)
        return it->second;
    if (auto it = leaving_.rowOf.find(ref.record); it != leaving_.rowOf.end() && it->second >= from_) {
        return prefix_ + it->second - from_;
    }
    return -1;
}

int ReportGridModel::DisplayRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const int row = index.row();
    const quintptr id = index.internalId();
    if (id == 0) {
        if (grouped_)
            return HeadOfTop(row);
        return row < DisplayRowCount() ? row : -1;
    }
    const int group = static_cast<int>(id);
    const int head = HeadDisplayRow(group);
    if (head < 0)
        return -1;
    const int display = head + 1 + row;
    if (display >= DisplayRowCount())
        return -1;
    const Row& at = RowOfDisplay(display);
    return !at.IsHead() && at.group == group ? display : -1;
}

QModelIndex ReportGridModel::IndexOfDisplayRow(int row, int column) const
{
    if (row < 0 || row >= DisplayRowCount() || column < 0 || column >= column::kCount)
        return {};
    if (!grouped_)
        return createIndex(row, column, quintptr(0));
    const Row& at = RowOfDisplay(row);
    if (at.IsHead())
        return createIndex(HeadsBefore(row), column, quintptr(0));
    const int head = HeadDisplayRow(at.group);
    if (head < 0)
        return {};
    return createIndex(row - head - 1, column, quintptr(at.group));
}

// --- QAbstractItemModel ---

QModelIndex ReportGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= column::kCount)
        return {};
    if (!parent.isValid())
        return row < TopCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (!grouped_ || parent.internalId() != 0 || row >= ChildCount(parent.row()))
        return {};
    return createIndex(row, column, quintptr(RowOfDisplay(HeadOfTop(parent.row())).group));
}

QModelIndex ReportGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return ParentOf(static_cast<int>(child.internalId()));
}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return TopCount();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return ChildCount(parent.row());
}

int ReportGridModel::columnCount(const QModelIndex&) const
{
    return column::kCount;
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const
{
    const int row = DisplayRowOf(index);
    if (row < 0)
        return {};
    const Row& at = RowOfDisplay(row);
    if (at.removed)
        return {};
    const int column = index.column();
    if (at.IsHead()) {
        if (column != 0)
            return {};
        if (role == Qt::DisplayRole) {
            const std::vector<int> order = layout_.GroupOrder();
            const int by = order.empty() ? column::kModelName : order.front();
            return QString::fromUtf8(kReportColumns[static_cast<std::size_t>(by)].caption.data()) +
                   QStringLiteral(": ") + FromUtf8(captions_[static_cast<std::size_t>(at.group)]);
        }
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const ReportDeviceRecord& record = *at.record;
    switch (role) {
    case Qt::DisplayRole:
        if (column == column::kStatus || column == column::kBlank)
            return {};
        return FromUtf8(record.Text(column));
    case Qt::DecorationRole: {
        if (column == column::kBlank)
            return record.HasConflict() ? QVariant(conflictImage_) : QVariant();
        if (column != column::kStatus)
            return {};
        const int image = record.StatusImage();
        if (image < 0 || image >= status_image::kCount)
            return {};
        return statusImages_[static_cast<std::size_t>(image)];
    }
    case Qt::ToolTipRole: {
        const std::string& tip = record.Tooltip(column);
        if (tip.empty())
            return {};
        // The status and conflict tips are plain text that holds what devices call
        // themselves; a tooltip that looks like markup is drawn as markup, so they go
        // out escaped. The detail tip is markup with the device's words escaped.
        if (column == column::kStatus || column == column::kBlank) {
            const QString plain = FromUtf8(tip);
            return Qt::mightBeRichText(plain) ? Qt::convertFromPlainText(plain) : plain;
        }
        return FromUtf8(tip);
    }
    default: return {};
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= column::kCount)
        return {};
    const ReportColumn& column = kReportColumns[static_cast<std::size_t>(section)];
    const QString caption = QString::fromUtf8(column.caption.data(), static_cast<qsizetype>(column.caption.size()));
    switch (role) {
    // A column with a header image is too narrow for its caption: the image
    // stands for it and the caption becomes the tooltip.
    case Qt::DisplayRole: return column.headerIcon >= 0 ? QString() : caption;
    case Qt::ToolTipRole: return caption.isEmpty() ? QVariant() : QVariant(caption);
    case Qt::DecorationRole:
        if (column.headerIcon < 0 || column.headerIcon >= status_image::kCount)
            return {};
        return statusImages_[static_cast<std::size_t>(column.headerIcon)];
    default: return {};
    }
}

Qt::ItemFlags ReportGridModel::flags(const QModelIndex& index) const
{
    const int row = DisplayRowOf(index);
    if (row < 0)
        return Qt::NoItemFlags;
    const Row& at = RowOfDisplay(row);
    if (at.removed)
        return Qt::NoItemFlags;
    if (at.IsHead())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Said outright, the view neither asks a device row for children nor, expanding
    // every group, keeps a persistent index per device row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace orvane
