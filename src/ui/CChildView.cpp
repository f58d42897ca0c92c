/*
 * Hosts the search box and the ReportCtrl grid and turns their events into calls on a
 * DeviceListModel built in Create. Device-database changes reach the model through observer_,
 * whose callback posts DrainDeviceMessages to this window's event loop; each drain applies a slice
 * of the queue and posts itself again while work remains. Right clicks build popups from the
 * model's menu descriptions through PopupMenu. A chosen id goes through OnCommand, which does the
 * copy commands itself and hands grid commands, with the model's selected devices, to the
 * installed handler. A drag of rows is begun and ended through the model, which is told where the
 * drop landed.
 */
#include "ui/CChildView.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QVBoxLayout>

#include "commands/DeviceCommands.h"
#include "core/ISubject.h"
#include "ui/Artwork.h"
#include "ui/DeviceTreeView.h"
#include "ui/PopupMenu.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "views/DeviceTreeNode.h"

namespace orvane {

namespace {

std::vector<QPixmap> CommandImages()
{
    std::vector<QPixmap> images;
    images.reserve(artwork::kCommandImageCount);
    for (int i = 0; i < artwork::kCommandImageCount; ++i)
        images.push_back(artwork::CommandImage(i));
    return images;
}

// Walks from the object up its parent chain. A drop usually lands on a child of the view, such as
// its viewport, so the view is found as an ancestor. Returns null when nothing on the chain is a
// Widget, or when the object is null.
template <typename Widget>
Widget* FindAncestor(QObject* object)
{
    for (; object != nullptr; object = object->parent()) {
        if (auto* widget = qobject_cast<Widget*>(object))
            return widget;
    }
    return nullptr;
}

}  // namespace

CChildView::CChildView(QWidget* parent)
    : QWidget(parent), observer_(queue_, [this] {
          // The observer may be called on any thread; the queued invocation makes the drain run
          // later on this window's own thread.
          QMetaObject::invokeMethod(this, &CChildView::DrainDeviceMessages, Qt::QueuedConnection);
      })
{
    setObjectName(QStringLiteral("CChildView"));
}

CChildView::~CChildView()
{
    // Detaching first stops further queue pushes and posted drains while the window is being torn
    // down.
    if (ISubject* subject = observer_.GetSubject())
        subject->Detach(&observer_);
    if (model_)
        model_->ClearFilters();
    model_.reset();  // gives its records back before the grid goes
}

bool CChildView::Create(std::uintptr_t searchHandle, const MorvexDeviceSpec* store)
{
    // A second call changes nothing, not even the handle or the store.
    if (model_)
        return true;
    // Every status image is made once as a check, so a failure is reported before any child widget
    // exists.
    for (int i = 0; i < status_image::kCount; ++i) {
        if (artwork::StatusImage(i).isNull())
            return false;
    }
    searchHandle_ = searchHandle;
    store_ = store;

    searchBox_ = new QLineEdit(this);
    searchBox_->setObjectName(QStringLiteral("SearchBox"));
    searchBox_->setPlaceholderText(
        QStringLiteral("Search address, MAC, name, model, maker, status or serial (Ctrl+F; Esc clears)"));
    searchBox_->setClearButtonEnabled(true);
    grid_ = new ReportCtrl(this);
    grid_->LoadWatermark();
    grid_->SetWatermarkMargins(50, 50);
    grid_->SetWatermarkOpacity(100);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(searchBox_);
    layout->addWidget(grid_);
    // The model borrows the grid, so it must be reset before the grid, which is a child widget, is
    // destroyed.
    model_ = std::make_unique<DeviceListModel>(*grid_, store_);
    // Fires whenever the model reports a change; the frame connects RowsChanged to its status bar.
    model_->SetChangeListener([this] { emit RowsChanged(); });
    // Found devices are listed by address until the user sorts otherwise.
    grid_->SortByColumn(column::kIP, true);

    // Each keystroke re-filters the rows through the model.
    connect(searchBox_, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_->SetSearchText(text.toStdString()); });
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    connect(find, &QAction::triggered, this, [this] {
        searchBox_->setFocus(Qt::ShortcutFocusReason);
        searchBox_->selectAll();
    });
    addAction(find);
    // Esc in the search box clears it (and shows every row again).
    auto* clearSearch = new QAction(searchBox_);
    clearSearch->setShortcut(Qt::Key_Escape);
    clearSearch->setShortcutContext(Qt::WidgetShortcut);
    connect(clearSearch, &QAction::triggered, searchBox_, &QLineEdit::clear);
    // Qualified so the action is only a widget shortcut; QLineEdit's own addAction overload would
    // also put an icon inside the box.
    searchBox_->QWidget::addAction(clearSearch);
    auto* copy = new QAction(grid_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { Copy(CopyWhat::Row); });
    grid_->addAction(copy);

    // Detail tips are HTML tables on white.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, Qt::white);
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    // Only selection changes made by the user reach the model, so programmatic selection does not
    // feed back into it.
    connect(grid_, &ReportCtrl::SelectionChangedByUser, this, [this] { model_->OnSelectionChanged(); });
    connect(grid_, &ReportCtrl::CellRightClicked, this, &CChildView::OnCellRightClicked);
    connect(grid_, &ReportCtrl::HeaderRightClicked, this, &CChildView::OnHeaderRightClicked);
    connect(grid_, &ReportCtrl::RowDoubleClicked, this,
            [this](int) { OnCommand(DeviceListModel::DoubleClickCommand()); });
    connect(grid_, &ReportCtrl::DragBegins, this, &CChildView::OnDragBegins);
    // Focus given to this window goes on to the grid.
    setFocusProxy(grid_);
    return true;
}

void CChildView::DrainDeviceMessages()
{
    // Runs before the early return, so the queue learns that a drain began even when nothing can
    // be applied yet.
    queue_.DrainBegins();
    // The flag also turns back a drain that re-enters while a slice is being applied, so one slice
    // is never interleaved with another.
    if (!model_ || draining_)
        return;  // kept until the grid exists
    // A slice per event-loop turn: thousands of devices arriving at once must not
    // hold the window still; what is left is drained on the next turn.
    draining_ = true;
    for (DeviceMessage& message : queue_.TakeUpTo(kDrainSlice))
        model_->OnDeviceMessage(message.code, &message.devices);
    draining_ = false;
    // Posts the next slice instead of looping here, so painting and input are handled between
    // slices.
    if (queue_.DrainAgain())
        QMetaObject::invokeMethod(this, &CChildView::DrainDeviceMessages, Qt::QueuedConnection);
}

// Takes everything queued in one pass instead of kDrainSlice messages at a time, and never posts
// another drain.
void CChildView::SettleDeviceMessages()
{
    if (!model_ || draining_)
        return;
    draining_ = true;
    for (DeviceMessage& message : queue_.TakeAll())
        model_->OnDeviceMessage(message.code, &message.devices);
    draining_ = false;
}

std::unique_ptr<QMenu> CChildView::ContextMenuForSelection()
{
    if (!model_)
        return nullptr;
    // The model builds the menu for the current selection; no menu means there is nothing to offer
    // for it.
    std::optional<Menu> menu = model_->OnCellRightClick(true);
    if (!menu)
        return nullptr;
    menu->items.push_back(MenuItem::Separator());
    menu->items.push_back(MenuItem::Submenu("&Copy", {MenuItem::Command(cmd::kCopyAddress, "IP Address"),
                                                      MenuItem::Command(cmd::kCopyMAC, "MAC Address"),
                                                      MenuItem::Command(cmd::kCopyRow, "Whole Row\tCtrl+C")}));
    // The Copy submenu is added here because the copy commands belong to this window and never
    // reach the model.
    return PopupMenu::Build(*menu, CommandImages(), this);
}

QString CChildView::Copy(CopyWhat what)
{
    if (!model_)
        return {};
    std::vector<const ReportDeviceRecord*> records;
    // Rows whose record cannot be found are skipped, so the copy can hold fewer lines than the
    // selection.
    for (int row : grid_->SelectedRows()) {
        if (const ReportDeviceRecord* record = grid_->RecordOfRow(row))
            records.push_back(record);
    }
    // Rows as the grid shows them: the visible columns in header order.
    std::vector<int> columns;
    // The loop runs over visual positions and maps each one to its logical column. For example, if
    // the user dragged column 3 to the front, visual 0 yields logical 3, so the text follows the
    // on-screen order.
    for (int visual = 0; visual < grid_->header()->count(); ++visual) {
        const int column = grid_->header()->logicalIndex(visual);
        if (grid_->IsColumnVisible(column))
            columns.push_back(column);
    }
    QString text = QString::fromStdString(CopyText(records, what, columns));
    // An empty result leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    return text;
}

std::unique_ptr<QMenu> CChildView::ColumnMenu()
{
    if (!model_)
        return nullptr;
    return PopupMenu::Build(model_->ColumnMenu(), {}, this);
}

void CChildView::OnCellRightClicked(int row, int column, const QPoint& globalPos)
{
    // A negative row or column means the click hit no cell, so no menu is shown.
    if (row < 0 || column < 0)
        return;
    std::unique_ptr<QMenu> popup = ContextMenuForSelection();
    if (!popup)
        return;
    // Exec returns 0 when the menu is dismissed without a choice.
    const int command = PopupMenu::Exec(*popup, globalPos);
    if (command != 0)
        OnCommand(command);
}

void CChildView::OnHeaderRightClicked(const QPoint& globalPos)
{
    std::unique_ptr<QMenu> popup = ColumnMenu();
    if (!popup)
        return;
    // Whatever Exec returns, 0 included, is passed on, so the model sees a dismissed menu too.
    model_->OnColumnMenuChosen(PopupMenu::Exec(*popup, globalPos));
}

bool CChildView::IsGridCommand(int commandId)
{
    return DeviceCommands::IsGridCommand(commandId);
}

bool CChildView::OnCommand(int commandId)
{
    switch (commandId) {
    // The copy commands are taken before the grid-command check, so they work whatever
    // IsGridCommand says of them.
    case cmd::kCopyAddress: Copy(CopyWhat::Address); return true;
    case cmd::kCopyMAC: Copy(CopyWhat::MAC); return true;
    case cmd::kCopyRow: Copy(CopyWhat::Row); return true;
    default: break;
    }
    if (!IsGridCommand(commandId) || !model_)
        return false;
    // A grid command counts as handled even when no handler is installed, so the frame does not
    // offer it to anyone else.
    if (commandHandler_)
        commandHandler_(commandId, model_->GetSelectedDevices(), this);
    return true;
}

bool CChildView::ShowingOnvif() const
{
    if (!model_)
        return false;
    const FilterList& filters = model_->Filters();
    for (std::size_t i = 0; i < filters.size(); ++i) {
        // One ONVIF filter anywhere in the list is enough.
        if (filters.at(i).kind() == IDeviceFilter::kOnvifDevice)
            return true;
    }
    return false;
}

void CChildView::OnDragBegins(int row)
{
    // The model may refuse the drag (for example, with no usable row), and then no drag starts.
    if (!model_ || !model_->BeginDrag(row))
        return;
    auto* mime = new QMimeData;
    // The payload is empty; only the format marks the drag as moving report rows.
    mime->setData(QString::fromLatin1(kMoveReportFormat), QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(artwork::TreeImage(tree_image::kDevice));
    // Blocks until the drop or the cancel; Move is the default action.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);

    // The target is null when the drop fell outside this application's widgets, and the drop then
    // counts as Elsewhere.
    QObject* target = drag->target();
    DeviceTreeView* tree = FindAncestor<DeviceTreeView>(target);
    DeviceListModel::DropTarget where = DeviceListModel::DropTarget::Elsewhere;
    if (tree != nullptr) {
        where = DeviceListModel::DropTarget::DeviceTree;
    } else if (FindAncestor<ReportCtrl>(target) != nullptr) {
        where = DeviceListModel::DropTarget::ReportControl;
    }
    // The model is always told how the drag ended, even when the drop was elsewhere; only a tree
    // receives the devices, placed at the cursor.
    const DeviceList dropped = model_->EndDrag(where);
    if (tree != nullptr)
        tree->DropDevices(dropped, QCursor::pos());
}

}  // namespace orvane
