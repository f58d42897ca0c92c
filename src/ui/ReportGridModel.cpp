#include "ui/ReportGridModel.h"

#include <algorithm>

#include <QFont>

#include "views/ReportDeviceRecord.h"

namespace orvane {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Past this many changed rows one signal over every row is cheaper than one per row.
constexpr std::size_t kChangedRowsOneByOne = 64;

}  // namespace

ReportGridModel::ReportGridModel(QObject* parent) : QAbstractItemModel(parent) {}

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
    auto it = recordRows_.find(record);
    if (it == recordRows_.end())
        return;
    RowRef& ref = rows_[static_cast<std::size_t>(it->second)];
    ref.record = nullptr;
    ref.removed = true;
    recordRows_.erase(it);
}

void ReportGridModel::RemoveAllRecords()
{
    beginResetModel();
    layout_.RemoveAllRecords();
    changed_.clear();
    SetRows({});
    endResetModel();
}

void ReportGridModel::RecordChanged(ReportDeviceRecord* record)
{
    layout_.RecordChanged(record);
    changed_.insert(record);
}

std::vector<ReportGridModel::RowRef> ReportGridModel::LayoutRows() const
{
    std::vector<RowRef> rows;
    rows.reserve(static_cast<std::size_t>(layout_.RowCount()));
    for (int row = 0; row < layout_.RowCount(); ++row) {
        RowRef ref;
        ref.record = layout_.RecordOfRow(row);
        if (ref.record == nullptr)
            ref.group = layout_.GroupCaption(row);
        rows.push_back(std::move(ref));
    }
    return rows;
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
    std::vector<RowRef> rows = LayoutRows();
    if (rows == rows_) {
        EmitChanged();
        return;
    }
    // Devices found one after another while the grid is neither sorted nor grouped
    // land at the end: insert them without disturbing the rows above.
    const bool appended = !grouped_ && rows.size() > rows_.size() &&
                          std::equal(rows_.begin(), rows_.end(), rows.begin()) &&
                          std::none_of(rows.begin() + static_cast<std::ptrdiff_t>(rows_.size()), rows.end(),
                                       [](const RowRef& ref) { return ref.IsGroup(); });
    if (appended) {
        beginInsertRows(QModelIndex(), static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
        SetRows(std::move(rows));
        endInsertRows();
        EmitChanged();
        return;
    }
    beginResetModel();
    changed_.clear();
    SetRows(std::move(rows));
    endResetModel();
}

void ReportGridModel::UnsortAndUngroup()
{
    beginResetModel();
    layout_.UnsortAndUngroup();
    SetRows(LayoutRows());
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

void ReportGridModel::SetRows(std::vector<RowRef> rows)
{
    rows_ = std::move(rows);
    mirrored_ = layout_.RowsRevision();
    grouped_ = std::any_of(rows_.begin(), rows_.end(), [](const RowRef& ref) { return ref.IsGroup(); });
    top_.clear();
    topOf_.assign(rows_.size(), 0);
    groupRows_.clear();
    recordRows_.clear();
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const RowRef& ref = rows_[row];
        if (!grouped_ || ref.IsGroup() || top_.empty())
            top_.push_back(static_cast<int>(row));
        topOf_[row] = static_cast<int>(top_.size()) - 1;
        if (ref.IsGroup()) {
            groupRows_.emplace(ref.group, static_cast<int>(row));
        } else if (ref.record != nullptr) {
            recordRows_.emplace(ref.record, static_cast<int>(row));
        }
    }
}

void ReportGridModel::EmitChanged()
{
    if (changed_.empty() || rows_.empty()) {
        changed_.clear();
        return;
    }
    const int last = column::kCount - 1;
    if (changed_.size() > kChangedRowsOneByOne) {
        emit dataChanged(index(0, 0), index(static_cast<int>(top_.size()) - 1, last));
        if (grouped_) {
            for (std::size_t position = 0; position < top_.size(); ++position) {
                const QModelIndex parentIndex = index(static_cast<int>(position), 0);
                const int children = ChildCount(static_cast<int>(position));
                if (children > 0)
                    emit dataChanged(index(0, 0, parentIndex), index(children - 1, last, parentIndex));
            }
        }
    } else {
        for (const ReportDeviceRecord* record : changed_) {
            auto it = recordRows_.find(record);
            if (it == recordRows_.end())
                continue;
            emit dataChanged(IndexOfDisplayRow(it->second, 0), IndexOfDisplayRow(it->second, last));
        }
    }
    changed_.clear();
}

// --- display rows ---

ReportGridModel::RowRef ReportGridModel::RowAt(int row) const
{
    if (row < 0 || row >= DisplayRowCount())
        return RowRef{nullptr, {}, true};
    return rows_[static_cast<std::size_t>(row)];
}

ReportDeviceRecord* ReportGridModel::RecordOfRow(int row) const
{
    if (row < 0 || row >= DisplayRowCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].record;
}

bool ReportGridModel::IsGroupRow(int row) const
{
    return row >= 0 && row < DisplayRowCount() && rows_[static_cast<std::size_t>(row)].IsGroup();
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
        auto it = groupRows_.find(ref.group);
        return it == groupRows_.end() ? -1 : it->second;
    }
    auto it = recordRows_.find(ref.record);
    return it == recordRows_.end() ? -1 : it->second;
}

int ReportGridModel::ChildCount(int topPosition) const
{
    if (!grouped_ || topPosition < 0 || topPosition >= static_cast<int>(top_.size()))
        return 0;
    const std::size_t position = static_cast<std::size_t>(topPosition);
    const int next = position + 1 < top_.size() ? top_[position + 1] : DisplayRowCount();
    return next - top_[position] - 1;
}

int ReportGridModel::DisplayRowOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    if (id == 0) {
        return index.row() < static_cast<int>(top_.size()) ? top_[static_cast<std::size_t>(index.row())] : -1;
    }
    const std::size_t position = static_cast<std::size_t>(id - 1);
    if (position >= top_.size() || index.row() >= ChildCount(static_cast<int>(position)))
        return -1;
    return top_[position] + 1 + index.row();
}

QModelIndex ReportGridModel::IndexOfDisplayRow(int row, int column) const
{
    if (row < 0 || row >= DisplayRowCount() || column < 0 || column >= column::kCount)
        return {};
    const int position = topOf_[static_cast<std::size_t>(row)];
    const int head = top_[static_cast<std::size_t>(position)];
    if (head == row)
        return createIndex(position, column, quintptr(0));
    return createIndex(row - head - 1, column, quintptr(position + 1));
}

// --- QAbstractItemModel ---

QModelIndex ReportGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= column::kCount)
        return {};
    if (!parent.isValid()) {
        return row < static_cast<int>(top_.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    }
    if (parent.internalId() != 0 || row >= ChildCount(parent.row()))
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex ReportGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr(0));
}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return static_cast<int>(top_.size());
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
    const RowRef& ref = rows_[static_cast<std::size_t>(row)];
    if (ref.removed)
        return {};
    const int column = index.column();
    if (ref.IsGroup()) {
        if (column != 0)
            return {};
        if (role == Qt::DisplayRole) {
            const std::vector<int> order = layout_.GroupOrder();
            const int by = order.empty() ? column::kModelName : order.front();
            return QString::fromUtf8(kReportColumns[static_cast<std::size_t>(by)].caption.data()) +
                   QStringLiteral(": ") + FromUtf8(ref.group);
        }
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    const ReportDeviceRecord& record = *ref.record;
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
    const RowRef& ref = rows_[static_cast<std::size_t>(row)];
    if (ref.removed)
        return Qt::NoItemFlags;
    if (ref.IsGroup())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Said outright, the view neither asks a device row for children nor, expanding
    // every group, keeps a persistent index per device row.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace orvane
