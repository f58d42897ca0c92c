/*
 * Shows the report grid model in a tree view and keeps the user's view across the model's rebuilds
 * and row moves. Rows are tracked as RowRefs rather than positions: selectionOrder_ holds the
 * selected rows in the order they were picked, collapsedGroups_ the groups the user closed, and
 * saved_ the top and current rows. modelAboutToBeReset and modelReset bracket CaptureViewState and
 * RestoreViewState, and RowsAboutToChange and RowsChanged bracket BeginRowsChange and
 * EndRowsChange. Code-made changes raise programmatic_ so the sort and selection slots ignore
 * them. Watermark and group-row painting, mouse, menu and drag events are handled here, and the
 * user's actions are reported as signals.
 */
#include "ui/ReportCtrl.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "ui/Artwork.h"
#include "ui/GridCellDelegate.h"
#include "views/ReportColumns.h"

namespace orvane {

namespace {

// Group rows: a vertical gradient under the caption.
const QColor kGroupTop(231, 240, 253);
const QColor kGroupBottom(205, 223, 251);
// The header's base colour (the grid's header style).
constexpr const char* kHeaderStyle =
    "QHeaderView::section {"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #eef5fd, stop:0.5 #d5e6f8, stop:1 #a9ccef);"
    " border: none; border-right: 1px solid #8fb2d9; border-bottom: 1px solid #8fb2d9;"
    " padding: 2px 4px; }";

}  // namespace

// Raises programmatic_ for its scope. A counter rather than a flag, so nested guards and
// BeginRowsChange's raise may overlap; copying is deleted so each raise gets exactly one drop.
class ReportCtrl::ProgrammaticChange {
public:
    explicit ProgrammaticChange(ReportCtrl& control) : control_(control) { ++control_.programmatic_; }
    ~ProgrammaticChange() { --control_.programmatic_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    ReportCtrl& control_;
};

ReportCtrl::ReportCtrl(QWidget* parent) : QTreeView(parent), model_(new ReportGridModel(this))
{
    setObjectName(QStringLiteral("ReportCtrl"));
    setProperty("controlId", kControlId);
    // One icon per status image index, 0 to kCount - 1, handed to the model for its decoration
    // role.
    std::array<QIcon, status_image::kCount> images;
    for (int i = 0; i < status_image::kCount; ++i)
        images[static_cast<std::size_t>(i)] = QIcon(artwork::StatusImage(i));
    model_->SetStatusImages(images);
    model_->SetConflictImage(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    setModel(model_);
    // The delegate keeps a reference to the model, which this view owns through its parent.
    setItemDelegate(new GridCellDelegate(*model_, this));

    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    setIndentation(10);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSortingEnabled(false);  // sorting is the layout's, driven by the header below

    // Drag of devices onto a group of the tree; the grid itself accepts them too
    // (and does nothing with them), so the cursor says "allowed" over it.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(true);
    // Section -1 shows no sort indicator until a column is sorted.
    head->setSortIndicator(-1, Qt::AscendingOrder);
    head->setHighlightSections(false);
    head->setStyleSheet(QString::fromLatin1(kHeaderStyle));
    head->setMinimumSectionSize(16);
    // Each column's itemIndex is its header section: width, fixed or resizable, and hidden unless
    // shown at start.
    for (const ReportColumn& column : kReportColumns) {
        head->resizeSection(column.itemIndex, column.width);
        head->setSectionResizeMode(column.itemIndex, column.resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
        if (!column.shownAtStart)
            setColumnHidden(column.itemIndex, true);
    }
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(head, &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit HeaderRightClicked(header()->mapToGlobal(pos)); });
    // A user's click on a header reaches the model through OnSortIndicatorChanged.
    connect(head, &QHeaderView::sortIndicatorChanged, this, &ReportCtrl::OnSortIndicatorChanged);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportCtrl::OnSelectionModelChanged);
    // The view state is captured before a reset and restored after it, while RowRefs still
    // resolve.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &ReportCtrl::CaptureViewState);
    connect(model_, &QAbstractItemModel::modelReset, this, &ReportCtrl::RestoreViewState);
    connect(model_, &ReportGridModel::RowsAboutToChange, this, &ReportCtrl::BeginRowsChange);
    connect(model_, &ReportGridModel::RowsChanged, this, &ReportCtrl::EndRowsChange);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ReportCtrl::OpenNewGroups);
    // Collapsed groups are kept by group, not index, so they stay closed after the rows are
    // rebuilt.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        const RowRef ref = model_->RowAt(model_->DisplayRowOf(index));
        if (ref.IsGroup())
            collapsedGroups_.insert(ref.group);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        const RowRef ref = model_->RowAt(model_->DisplayRowOf(index));
        if (ref.IsGroup())
            collapsedGroups_.erase(ref.group);
    });
}

ReportCtrl::~ReportCtrl() = default;

// --- records ---

void ReportCtrl::RemoveRecord(ReportDeviceRecord* record)
{
    // The record leaves the selection order and saved_.current before the model drops it, so no
    // kept reference names a removed record.
    ForgetSelected(RowRef{record, {}, false});
    if (saved_.current && saved_.current->record == record)
        saved_.current.reset();
    model_->RemoveRecord(record);
}

void ReportCtrl::RemoveAllRecords()
{
    selectionOrder_.clear();
    model_->RemoveAllRecords();
}

void ReportCtrl::ForgetSelected(const RowRef& ref)
{
    // Removes every equal entry.
    std::erase(selectionOrder_, ref);
}

void ReportCtrl::UnsortAndUngroup()
{
    model_->UnsortAndUngroup();
    // The indicator is cleared under the guard, so OnSortIndicatorChanged does not sort again by
    // section -1.
    ProgrammaticChange guard(*this);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
}

void ReportCtrl::SortByColumn(int column, bool ascending)
{
    model_->SetSortColumn(column, ascending);
    model_->Populate();
    // The guard stops the indicator's change from calling SortByColumn a second time.
    ProgrammaticChange guard(*this);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ReportCtrl::OnSortIndicatorChanged(int section, Qt::SortOrder order)
{
    if (programmatic_ > 0)
        return;
    SortByColumn(section, order == Qt::AscendingOrder);
}

// --- rows, top row, selection ---

int ReportCtrl::DisplayRowAt(const QPoint& viewportPoint) const
{
    // A negative row means the point is over no row.
    return model_->DisplayRowOf(indexAt(viewportPoint));
}

int ReportCtrl::TopRowIndex() const
{
    // -1 for an empty grid. The point (1, 1) is just inside the viewport's top left; when no row
    // is there, 0 is returned.
    if (model_->DisplayRowCount() == 0)
        return -1;
    const int row = DisplayRowAt(QPoint(1, 1));
    return row < 0 ? 0 : row;
}

void ReportCtrl::ScrollToTop(const QModelIndex& index)
{
    // Nothing to do for an invalid index or one already at the top.
    if (!index.isValid() || indexAt(QPoint(1, 1)) == index)
        return;
    // scrollTo may also scroll sideways to show the index; the old horizontal position is put
    // back.
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(index, QAbstractItemView::PositionAtTop);
    horizontalScrollBar()->setValue(horizontal);
}

void ReportCtrl::SetTopRowIndex(int row)
{
    ScrollToTop(model_->IndexOfDisplayRow(row));
}

// Rows come in selection order: clicking row 5 and then ctrl-clicking row 2 gives {5, 2}. Refs
// that are not shown now, or not selected, are left out.
std::vector<int> ReportCtrl::SelectedRows() const
{
    std::vector<int> rows;
    rows.reserve(selectionOrder_.size());
    for (const RowRef& ref : selectionOrder_) {
        const int row = model_->RowOfRef(ref);
        if (row >= 0 && selectionModel()->isSelected(model_->IndexOfDisplayRow(row)))
            rows.push_back(row);
    }
    return rows;
}

void ReportCtrl::ClearSelection()
{
    // Under the guard, so SelectionChangedByUser is not emitted.
    ProgrammaticChange guard(*this);
    selectionOrder_.clear();
    selectionModel()->clearSelection();
}

void ReportCtrl::SelectRow(int row)
{
    const QModelIndex index = model_->IndexOfDisplayRow(row);
    if (!index.isValid())
        return;
    ProgrammaticChange guard(*this);
    const RowRef ref = model_->RowAt(row);
    // A row already in the order keeps its place; a new one goes to the end.
    if (std::find(selectionOrder_.begin(), selectionOrder_.end(), ref) == selectionOrder_.end()) {
        selectionOrder_.push_back(ref);
    }
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ReportCtrl::DeselectRow(int row)
{
    const QModelIndex index = model_->IndexOfDisplayRow(row);
    if (!index.isValid())
        return;
    ProgrammaticChange guard(*this);
    ForgetSelected(model_->RowAt(row));
    selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void ReportCtrl::OnSelectionModelChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Only the user's changes reach the order; the code's own come through SelectRow, DeselectRow
    // and the restore steps.
    if (programmatic_ > 0)
        return;
    // Each range row is mapped through its parent, so rows inside groups resolve to their display
    // row. Deselections are taken before selections.
    for (const QItemSelectionRange& range : deselected) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            ForgetSelected(model_->RowAt(model_->DisplayRowOf(model_->index(r, 0, range.parent()))));
        }
    }
    for (const QItemSelectionRange& range : selected) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const RowRef ref = model_->RowAt(model_->DisplayRowOf(model_->index(r, 0, range.parent())));
            // Refs marked removed never enter the order.
            if (ref.removed)
                continue;
            if (std::find(selectionOrder_.begin(), selectionOrder_.end(), ref) == selectionOrder_.end()) {
                selectionOrder_.push_back(ref);
            }
        }
    }
    emit SelectionChangedByUser();
}

void ReportCtrl::CaptureViewState()
{
    // Refs, not positions, are saved, since positions change across the reset; removed refs are
    // left out.
    saved_ = ViewState{};
    const RowRef top = model_->RowAt(DisplayRowAt(QPoint(1, 1)));
    if (!top.removed)
        saved_.top = top;
    const RowRef current = model_->RowAt(model_->DisplayRowOf(currentIndex()));
    if (!current.removed)
        saved_.current = current;
    saved_.horizontal = horizontalScrollBar()->value();
}

void ReportCtrl::RestoreViewState()
{
    ProgrammaticChange guard(*this);
    // All groups open, then the ones in collapsedGroups_ close; only top-level rows are group rows
    // here.
    if (model_->IsGrouped()) {
        expandAll();
        for (int position = 0; position < model_->rowCount(); ++position) {
            const QModelIndex index = model_->index(position, 0);
            const RowRef ref = model_->RowAt(model_->DisplayRowOf(index));
            if (collapsedGroups_.count(ref.group) != 0)
                collapse(index);
        }
    }
    if (saved_.current) {
        const int row = model_->RowOfRef(*saved_.current);
        // NoUpdate moves the current row without touching the selection.
        if (row >= 0)
            selectionModel()->setCurrentIndex(model_->IndexOfDisplayRow(row), QItemSelectionModel::NoUpdate);
    }
    std::vector<RowRef> kept;
    QItemSelection selection;
    // Refs whose rows are gone after the reset leave the order, and the rest form the new
    // selection; ClearAndSelect drops whatever Qt kept.
    for (const RowRef& ref : selectionOrder_) {
        const int row = model_->RowOfRef(ref);
        if (row < 0)
            continue;
        kept.push_back(ref);
        const QModelIndex index = model_->IndexOfDisplayRow(row);
        selection.select(index, index);
    }
    selectionOrder_ = std::move(kept);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (saved_.top) {
        const int row = model_->RowOfRef(*saved_.top);
        if (row >= 0)
            ScrollToTop(model_->IndexOfDisplayRow(row));
    }
    horizontalScrollBar()->setValue(saved_.horizontal);
    // Cleared so the saved refs serve only this one reset.
    saved_ = ViewState{};
}

void ReportCtrl::BeginRowsChange()
{
    // Selection changes while rows move are Qt's bookkeeping, not the user's.
    ++programmatic_;
    const RowRef current = model_->RowAt(model_->DisplayRowOf(currentIndex()));
    movingCurrent_.reset();
    if (!current.removed)
        movingCurrent_ = current;
}

void ReportCtrl::EndRowsChange()
{
    // A row that moved was removed and inserted again: Qt dropped it from the
    // selection and moved the current row to a neighbour. Rows that are gone (hidden
    // by the search box) leave the selection order, as at a rebuild.
    std::vector<RowRef> kept;
    QItemSelection missing;
    for (const RowRef& ref : selectionOrder_) {
        const int row = model_->RowOfRef(ref);
        if (row < 0)
            continue;
        kept.push_back(ref);
        const QModelIndex index = model_->IndexOfDisplayRow(row);
        if (!selectionModel()->isSelected(index))
            missing.select(index, index);
    }
    selectionOrder_ = std::move(kept);
    // Select adds only the rows Qt dropped and leaves the others as they are.
    if (!missing.isEmpty())
        selectionModel()->select(missing, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (movingCurrent_) {
        const QModelIndex index = model_->IndexOfDisplayRow(model_->RowOfRef(*movingCurrent_));
        // Comparing the column-0 siblings stops a current cell in another column of the same row
        // from being moved.
        if (index.isValid() && index.siblingAtColumn(0) != currentIndex().siblingAtColumn(0))
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    movingCurrent_.reset();
    --programmatic_;
}

void ReportCtrl::OpenNewGroups(const QModelIndex& parent, int first, int last)
{
    // Only top-level insertions in a grouped grid can add groups.
    if (parent.isValid() || !model_->IsGrouped())
        return;
    ProgrammaticChange guard(*this);
    for (int position = first; position <= last; ++position) {
        const QModelIndex index = model_->index(position, 0);
        const RowRef ref = model_->RowAt(model_->DisplayRowOf(index));
        // New groups open unless the user closed a group of that identity before.
        if (ref.IsGroup() && collapsedGroups_.count(ref.group) == 0)
            expand(index);
    }
}

// --- columns ---

bool ReportCtrl::IsColumnVisible(int column) const
{
    return column >= 0 && column < column::kCount && !isColumnHidden(column);
}

void ReportCtrl::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= column::kCount)
        return;
    setColumnHidden(column, !visible);
    // A column shown with zero width gets its width from the column table again.
    if (visible && header()->sectionSize(column) == 0) {
        header()->resizeSection(column, kReportColumns[static_cast<std::size_t>(column)].width);
    }
}

// --- watermark ---

bool ReportCtrl::LoadWatermark()
{
    watermark_ = artwork::Watermark();
    // Without the picture the sizes are 0 and nothing is drawn.
    if (watermark_.isNull()) {
        watermarkWidth_ = watermarkHeight_ = 0;
        return false;
    }
    watermarkWidth_ = artwork::kWatermarkWidth;
    watermarkHeight_ = artwork::kWatermarkHeight;
    viewport()->update();
    return true;
}

void ReportCtrl::SetWatermarkMargins(int right, int bottom)
{
    rightMargin_ = right;
    bottomMargin_ = bottom;
    viewport()->update();
}

void ReportCtrl::SetWatermarkOpacity(int opacity)
{
    // Clamped to 0–255, so 300 gives 255 and -5 gives 0; painting uses opacity_ / 255.0.
    opacity_ = std::clamp(opacity, 0, 255);
    viewport()->update();
}

std::optional<QPoint> ReportCtrl::WatermarkOrigin(QSize client) const
{
    if (watermark_.isNull())
        return std::nullopt;
    // The picture goes in the bottom right corner, or not at all when it does not fit. Example: a
    // 200 by 100 picture with margins of 10 needs a client of at least 211 by 111; in a 400 by 300
    // client its origin is (190, 190).
    if (client.width() < watermarkWidth_ + rightMargin_ + 1 || client.height() < watermarkHeight_ + bottomMargin_ + 1) {
        return std::nullopt;
    }
    return QPoint(client.width() - watermarkWidth_ - rightMargin_, client.height() - watermarkHeight_ - bottomMargin_);
}

void ReportCtrl::paintEvent(QPaintEvent* event)
{
    // The picture is the grid's background: drawn first, so the rows' text (the Version
    // and Last Seen columns lie under it) is drawn over it, never hidden by it.
    if (const std::optional<QPoint> origin = WatermarkOrigin(WatermarkClientSize())) {
        QPainter painter(viewport());
        painter.setOpacity(opacity_ / 255.0);
        // The origin is relative to the contents rectangle and is mapped into the viewport, where
        // the painter draws.
        const QPoint at = viewport()->mapFrom(this, contentsRect().topLeft() + *origin);
        painter.drawPixmap(at, watermark_, QRect(0, 0, watermarkWidth_, watermarkHeight_));
    }
    QTreeView::paintEvent(event);
}

void ReportCtrl::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // Scrolling moves the pixels already drawn, the watermark with them; it stays
    // put only if the whole viewport is drawn again.
    if (!watermark_.isNull())
        viewport()->update();
}

QRect ReportCtrl::GroupCaptionRect(const QRect& row) const
{
    // The caption starts at the first column in visual order that is not hidden, past the
    // indentation and a 4-pixel gap.
    int first = 0;
    while (first < column::kCount && isColumnHidden(header()->logicalIndex(first)))
        ++first;
    const int left = header()->sectionViewportPosition(header()->logicalIndex(first)) + indentation() + 4;
    // Reaches to 4 pixels short of the viewport's right edge; the width is never negative.
    return QRect(left, row.top(), std::max(0, viewport()->width() - 4 - left), row.height());
}

// Group rows draw their caption across the whole row here; their cells draw nothing.
// A row spanned by QTreeView would do the same, but its layout then asks for a
// persistent index of every row, which at 10,000 rows costs tens of milliseconds per
// refill.
void ReportCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!model_->IsGroupRow(model_->DisplayRowOf(index))) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
    gradient.setColorAt(0, kGroupTop);
    gradient.setColorAt(1, kGroupBottom);
    // The gradient covers the full viewport width, not just the row's cells.
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), gradient);
    QTreeView::drawRow(painter, option, index);  // the branch mark; the cells draw nothing
    const QModelIndex caption = index.siblingAtColumn(0);
    painter->save();
    // The caption uses column 0's font and text, elided to the space left. save and restore keep
    // these settings from reaching the later rows.
    painter->setFont(model_->data(caption, Qt::FontRole).value<QFont>());
    painter->setPen(palette().color(QPalette::Text));
    const QRect rect = GroupCaptionRect(option.rect);
    const QString text = model_->data(caption, Qt::DisplayRole).toString();
    painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}

// --- mouse ---

void ReportCtrl::mousePressEvent(QMouseEvent* event)
{
    // Kept for startDrag, which runs only after the pointer has moved from the press.
    pressPos_ = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void ReportCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = DisplayRowAt(event->position().toPoint());
    // A left double-click on a device row is reported and goes no further. Group rows, empty space
    // and other buttons go to Qt, so groups still open and close on double-click.
    if (row >= 0 && model_->RecordOfRow(row) != nullptr && event->button() == Qt::LeftButton) {
        emit RowDoubleClicked(row);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void ReportCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint pos = event->pos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        // From the keyboard: the current row, as if clicked.
        const QRect rect = visualRect(currentIndex());
        if (!rect.isValid())
            return;
        pos = rect.center();
    }
    const QModelIndex index = indexAt(pos);
    // The row is negative and the column -1 when the point is over no row; the position is in
    // screen coordinates.
    emit CellRightClicked(model_->DisplayRowOf(index), index.isValid() ? index.column() : -1,
                          viewport()->mapToGlobal(pos));
}

void ReportCtrl::startDrag(Qt::DropActions)
{
    // Qt's own drag is not started; the listener gets the row under the press point and runs the
    // drag.
    emit DragBegins(DisplayRowAt(pressPos_));
}

void ReportCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry the move-report format are accepted.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMoveReportFormat))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ReportCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMoveReportFormat))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ReportCtrl::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
}

}  // namespace orvane
