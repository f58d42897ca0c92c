#include "views/DeviceListModel.h"

#include <algorithm>

#include "core/DeviceInfoDB.h"
#include "core/KeyValueList.h"
#include "core/MorvexDeviceSpec.h"
#include "views/CommandIds.h"
#include "views/DetailTip.h"
#include "views/GridMenus.h"
#include "views/IReportGrid.h"
#include "views/ReportColumns.h"

namespace orvane {

DeviceListModel::DeviceListModel(IReportGrid& grid, const MorvexDeviceSpec* store) : grid_(grid), store_(store) {}

DeviceListModel::~DeviceListModel() { grid_.RemoveAllRecords(); }

std::string DeviceListModel::TipFor(const DeviceCommonInfo& device) const {
    KeyValueList list;
    if (store_ != nullptr) store_->GetDeviceConfig(device.MAC, list);
    return BuildDetailTip(list);
}

ReportDeviceRecord* DeviceListModel::FindHeld(const DeviceCommonInfo& device) const {
    ReportDeviceRecord* first = nullptr;
    std::uint64_t firstOrder = 0;
    index_.ForEachCandidate(device, [&](ReportDeviceRecord* record) {
        if (!record->Device().Matches(device, true)) return;
        const std::uint64_t order = records_.at(record).order;
        if (first == nullptr || order < firstOrder) {
            first = record;
            firstOrder = order;
        }
    });
    return first;
}

const ReportDeviceRecord* DeviceListModel::FindRecord(const DeviceCommonInfo& device) const {
    return FindHeld(device);
}

const ReportDeviceRecord* DeviceListModel::TopRecord() const {
    int row = grid_.TopRowIndex();
    if (row < 0) return nullptr;
    if (grid_.IsGroupRow(row)) row = grid_.FirstChildRow(row);
    return grid_.RecordOfRow(row);
}

std::vector<const ReportDeviceRecord*> DeviceListModel::SelectedRecords() const {
    std::vector<const ReportDeviceRecord*> selected;
    for (int row : grid_.SelectedRows()) {
        if (const ReportDeviceRecord* record = grid_.RecordOfRow(row)) selected.push_back(record);
    }
    return selected;
}

void DeviceListModel::PopulateKeeping(const ReportDeviceRecord* top,
                                      const std::vector<const ReportDeviceRecord*>& selected) {
    grid_.Populate();
    if (top != nullptr) {
        const int row = grid_.RowOfRecord(top);
        if (row >= 0) grid_.SetTopRowIndex(row);
    }
    grid_.ClearSelection();
    for (const ReportDeviceRecord* record : selected) {
        const int row = grid_.RowOfRecord(record);
        if (row >= 0) grid_.SelectRow(row);
    }
}

void DeviceListModel::ApplyDevices(const DeviceList& devices) {
    const ReportDeviceRecord* top = TopRecord();
    std::vector<const ReportDeviceRecord*> selected = SelectedRecords();
    std::vector<const ReportDeviceRecord*> removed;
    for (const DeviceCommonInfo& device : devices) {
        ReportDeviceRecord* record = FindHeld(device);
        if (!filters_.PassesFilters(device)) {
            // A device that stops passing leaves the grid.
            if (record != nullptr) {
                removed.push_back(record);
                RemoveHeld(record);
            }
        } else if (record != nullptr) {
            index_.Replace(record->Device(), device, record);
            record->FillFromDevice(device, TipFor(device));
            grid_.RecordChanged(record);
        } else {
            auto made = std::make_unique<ReportDeviceRecord>(device, TipFor(device));
            ReportDeviceRecord* added = made.get();
            records_.emplace(added, Held{std::move(made), nextOrder_++});
            index_.Insert(added->Device(), added);
            grid_.AddRecord(added);
        }
    }
    // Forget the rows that are gone before the grid is asked where they are.
    const auto gone = [&](const ReportDeviceRecord* record) {
        return std::find(removed.begin(), removed.end(), record) != removed.end();
    };
    if (gone(top)) top = nullptr;
    std::erase_if(selected, gone);
    PopulateKeeping(top, selected);
}

void DeviceListModel::RemoveHeld(ReportDeviceRecord* record) {
    grid_.RemoveRecord(record);
    index_.Erase(record->Device(), record);
    records_.erase(record);
}

int DeviceListModel::OnDevicesAdded(const DeviceList* devices) {
    if (devices == nullptr) return -1;
    ApplyDevices(*devices);
    return 0;
}

int DeviceListModel::OnDevicesUpdated(const DeviceList* devices) {
    if (devices == nullptr) return -1;
    ApplyDevices(*devices);
    return 0;
}

int DeviceListModel::OnDevicesRemoved(const DeviceList* devices) {
    if (devices == nullptr) return -1;
    for (const DeviceCommonInfo& device : *devices) {
        // Whether or not it passes the filters now: a row it has goes.
        while (ReportDeviceRecord* record = FindHeld(device)) RemoveHeld(record);
    }
    grid_.Populate();
    return 0;
}

int DeviceListModel::OnDeviceMessage(int code, const DeviceList* devices) {
    switch (code) {
        case WM_DEVICES_ADDED: return OnDevicesAdded(devices);
        case WM_DEVICES_UPDATED: return OnDevicesUpdated(devices);
        case WM_DEVICES_REMOVED: return OnDevicesRemoved(devices);
        default: return -1;
    }
}

void DeviceListModel::RemoveAllRecords() {
    grid_.RemoveAllRecords();
    index_.Clear();
    records_.clear();
}

void DeviceListModel::ReloadDevices(const DeviceList& devices) {
    RemoveAllRecords();
    grid_.Populate();
    OnDevicesAdded(&devices);
}

DeviceList DeviceListModel::GetSelectedDevices() const {
    DeviceList devices;
    for (const ReportDeviceRecord* record : SelectedRecords()) devices.push_back(record->Device());
    return devices;
}

void DeviceListModel::SetModelNameGrouping(bool grouped) {
    grid_.ClearGroupOrder();
    if (grouped) grid_.AddGroupColumn(column::kModelName);
    grid_.Populate();
}

void DeviceListModel::UnsortAndUngroup() {
    grid_.UnsortAndUngroup();
    // Record order is now the order the rows show; the first-match rule of
    // FindRecord follows it.
    for (int row = 0; row < grid_.RowCount(); ++row) {
        if (const ReportDeviceRecord* record = grid_.RecordOfRow(row)) {
            auto it = records_.find(record);
            if (it != records_.end()) it->second.order = nextOrder_++;
        }
    }
}

std::optional<Menu> DeviceListModel::OnCellRightClick(bool onCell) const {
    if (!onCell) return std::nullopt;
    return BuildGridOperationsMenu(GetSelectedDevices());
}

int DeviceListModel::DoubleClickCommand() { return cmd::kOpenWebPage; }

Menu DeviceListModel::ColumnMenu() const {
    Menu menu;
    for (const ReportColumn& column : kReportColumns) {
        menu.items.push_back(MenuItem::Command(column.itemIndex + 1, std::string(column.caption),
                                               grid_.IsColumnVisible(column.itemIndex)));
    }
    return menu;
}

void DeviceListModel::OnColumnMenuChosen(int commandId) {
    const int column = commandId - 1;
    if (column < 0 || column >= column::kCount) return;
    grid_.SetColumnVisible(column, !grid_.IsColumnVisible(column));
}

void DeviceListModel::OnSelectionChanged() {
    for (int row : grid_.SelectedRows()) {
        if (grid_.IsGroupRow(row)) {
            grid_.DeselectRow(row);
            return;
        }
    }
}

bool DeviceListModel::BeginDrag(int row) {
    if (grid_.RecordOfRow(row) == nullptr) return false;
    dragged_ = GetSelectedDevices();
    dragging_ = true;
    UnsortAndUngroup();
    return true;
}

int DeviceListModel::DragCursor(DropTarget target) const {
    return target == DropTarget::Elsewhere ? drag_cursor::kNotAllowed : drag_cursor::kHand;
}

DeviceList DeviceListModel::EndDrag(DropTarget target) {
    dragging_ = false;
    DeviceList dropped;
    if (target == DropTarget::DeviceTree) dropped = std::move(dragged_);
    dragged_.clear();
    return dropped;
}

}  // namespace orvane
