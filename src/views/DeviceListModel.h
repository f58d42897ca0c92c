#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceIdentityIndex.h"
#include "filters/FilterList.h"
#include "views/Menu.h"
#include "views/ReportDeviceRecord.h"

namespace orvane {

class IReportGrid;
class MorvexDeviceSpec;

// Cursors shown while devices are dragged from the grid (system cursor ids).
namespace drag_cursor {
inline constexpr int kArrow = 32512;
inline constexpr int kNotAllowed = 32648;
inline constexpr int kHand = 32649;
}  // namespace drag_cursor

// The device grid without its widget: which rows exist (one per device that
// passes the view's filters), what their cells and tips say, which commands a
// selection offers, and the selection, top-row and drag bookkeeping. The widget
// implements IReportGrid and forwards its events here.
//
// Rows are found by device identity through an index, and a notification touches
// only the rows it names (plus the selection), so filling the grid one device at
// a time costs about the same per device however many rows there are.
//
// Threads: user-interface thread only. Database changes arrive as copies (see
// DeviceMessageQueue); the configuration store is read under its own lock.
class DeviceListModel {
public:
    // `store` may be null (no detail tips beyond "not retrieved"). Neither is owned;
    // both must outlive the model.
    DeviceListModel(IReportGrid& grid, const MorvexDeviceSpec* store);
    ~DeviceListModel();
    DeviceListModel(const DeviceListModel&) = delete;
    DeviceListModel& operator=(const DeviceListModel&) = delete;

    // --- database notifications (the handlers of 2024, 2025, 2026) ---
    // Each returns -1 for a null list and changes nothing, else 0. The grid shows
    // exactly the devices that pass its filters, one row each, whatever order the
    // changes and the refills come in: an added or updated device that passes gets its
    // row (a new one, or its own refreshed), one that does not pass loses the row it
    // had; a removed device loses its row. Adds and updates keep the top row and the
    // selection where they were (rows that went are dropped from both).
    int OnDevicesAdded(const DeviceList* devices);
    int OnDevicesUpdated(const DeviceList* devices);
    int OnDevicesRemoved(const DeviceList* devices);
    // Dispatches by message number; -1 for an unknown number or a null list.
    int OnDeviceMessage(int code, const DeviceList* devices);
    // Drops every row, then adds those of `devices` that pass the filters.
    void ReloadDevices(const DeviceList& devices);

    // --- filters ---
    void AddFilter(const IDeviceFilter* filter) { filters_.AddFilter(filter); }
    void RemoveFilter(const IDeviceFilter* filter) { filters_.RemoveFilter(filter); }
    void ClearFilters() { filters_.ClearFilters(); }
    bool PassesFilters(const DeviceCommonInfo& device) const { return filters_.PassesFilters(device); }
    const FilterList& Filters() const { return filters_; }

    // --- rows ---
    // The first record in record order that shows the same device, or null.
    const ReportDeviceRecord* FindRecord(const DeviceCommonInfo& device) const;
    std::size_t RecordCount() const { return records_.size(); }
    // Copies of the devices of the selected rows, in selection order; group rows
    // are skipped. Every command starts from this list.
    DeviceList GetSelectedDevices() const;

    // --- grouping (the frame's "Model Name Grouping") ---
    void SetModelNameGrouping(bool grouped);
    // Drops grouping and sort order, keeping the row order the grid shows.
    void UnsortAndUngroup();

    // --- widget events ---
    // A right click on a cell (`onCell` false when the click missed a row or a
    // column): the "Operations" popup for the selection, if any.
    std::optional<Menu> OnCellRightClick(bool onCell) const;
    // A double click on a row runs this command.
    static int DoubleClickCommand();
    // The column menu: one item per column, checked while the column is visible;
    // an item's command id is its column index + 1.
    Menu ColumnMenu() const;
    // The user chose an item of the column menu (0: dismissed, nothing changes).
    void OnColumnMenuChosen(int commandId);
    // The widget reports a changed selection: the first selected group row is
    // dropped from it.
    void OnSelectionChanged();

    // --- dragging devices onto a group of the tree ---
    enum class DropTarget { Elsewhere, DeviceTree, ReportControl };
    // A drag starts on `row`: false (ignore it) when the row is missing or shows
    // no device. Otherwise the selected devices become the dragged ones and the
    // grid is unsorted and ungrouped; the widget then captures the mouse.
    bool BeginDrag(int row);
    bool IsDragging() const { return dragging_; }
    const DeviceList& DraggedDevices() const { return dragged_; }
    // The cursor while over `target`.
    int DragCursor(DropTarget target) const;
    // The button is released over `target`: ends the drag and returns the devices
    // to hand to the tree's DropDevices (none unless `target` is the tree).
    DeviceList EndDrag(DropTarget target);

private:
    struct Held {
        std::unique_ptr<ReportDeviceRecord> record;
        std::uint64_t order;  // record order
    };

    std::string TipFor(const DeviceCommonInfo& device) const;
    void ApplyDevices(const DeviceList& devices);
    void RemoveHeld(ReportDeviceRecord* record);
    ReportDeviceRecord* FindHeld(const DeviceCommonInfo& device) const;
    const ReportDeviceRecord* TopRecord() const;
    std::vector<const ReportDeviceRecord*> SelectedRecords() const;
    void PopulateKeeping(const ReportDeviceRecord* top, const std::vector<const ReportDeviceRecord*>& selected);
    void RemoveAllRecords();

    IReportGrid& grid_;
    const MorvexDeviceSpec* store_;
    FilterList filters_;
    std::unordered_map<const ReportDeviceRecord*, Held> records_;
    DeviceIdentityIndex<ReportDeviceRecord*> index_;
    std::uint64_t nextOrder_ = 0;
    bool dragging_ = false;
    DeviceList dragged_;
};

}  // namespace orvane
