#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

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

// What the status bar counts: the devices the grid holds (those passing its
// filters, whatever the search box says), by status, how many rows the search box
// leaves, and the addresses that more than one device answers on.
struct GridCounts {
    std::size_t devices = 0;
    std::array<std::size_t, 4> byStatus{};  // index: IconTypeForStatus (not checked, connected, failed, need login)
    std::size_t shown = 0;
    std::size_t conflictAddresses = 0;
    std::size_t conflictDevices = 0;
    bool operator==(const GridCounts&) const = default;
};

// The device grid without its widget: which rows exist (one per device that
// passes the view's filters and the search text), what their cells and tips say,
// which commands a selection offers, and the selection, top-row and drag
// bookkeeping. The widget implements IReportGrid and forwards its events here.
//
// Rows are found by device identity through an index, and a notification touches
// only the rows it names (plus the selection), so filling the grid one device at
// a time costs about the same per device however many rows there are. The model
// and the grid hold a record for every device that passes the filters; the search
// text only decides which of them the grid hides (a hidden record keeps its place
// in the grid's order, so clearing the box re-sorts nothing), and a new search
// text re-tests only the records whose answer can change (the shown ones when the
// text grew, the hidden ones when it shrank).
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

    // --- database notifications (WM_DEVICES_ADDED, _UPDATED, _REMOVED) ---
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

    // --- the search box ---
    // Rows are kept for the devices whose addresses, MAC, name, model names or
    // serial number contain `text` (ignoring case; blanks around it ignored); an
    // empty text keeps every row. The top row and the selection are kept where
    // they can be.
    void SetSearchText(const std::string& text);
    const std::string& SearchText() const { return search_; }
    bool MatchesSearch(const ReportDeviceRecord& record) const;

    // --- counts and changes ---
    GridCounts Counts() const { return counts_; }
    // Called after every change of the rows (notifications, reloads, searches).
    void SetChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

    // --- rows ---
    // The first record in record order that shows the same device, or null (rows
    // hidden by the search text included).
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
        bool shown = false;   // not hidden in the grid (it matches the search text)
    };

    std::string TipFor(const DeviceCommonInfo& device) const;
    void ApplyDevices(const DeviceList& devices);
    void RemoveHeld(ReportDeviceRecord* record);
    ReportDeviceRecord* FindHeld(const DeviceCommonInfo& device) const;
    const ReportDeviceRecord* TopRecord() const;
    std::vector<const ReportDeviceRecord*> SelectedRecords() const;
    void PopulateKeeping(const ReportDeviceRecord* top, const std::vector<const ReportDeviceRecord*>& selected);
    void RemoveAllRecords();
    void Count(const ReportDeviceRecord& record, bool add);
    // Address conflicts: records by wired address; the records of an address whose
    // set changed get their marks again.
    void EnterAddress(ReportDeviceRecord* record);
    void LeaveAddress(ReportDeviceRecord* record);
    void MarkConflicts(const std::string& address);
    void Show(Held& held, bool shown);
    void Changed() const
    {
        if (changed_)
            changed_();
    }

    IReportGrid& grid_;
    const MorvexDeviceSpec* store_;
    FilterList filters_;
    std::unordered_map<const ReportDeviceRecord*, Held> records_;
    DeviceIdentityIndex<ReportDeviceRecord*> index_;
    std::uint64_t nextOrder_ = 0;
    std::string search_;  // lower case, trimmed
    GridCounts counts_;
    std::unordered_map<std::string, std::vector<ReportDeviceRecord*>> byAddress_;
    std::unordered_set<std::string> conflicted_;  // addresses counted in conflictAddresses
    std::function<void()> changed_;
    bool dragging_ = false;
    DeviceList dragged_;
};

}  // namespace orvane
