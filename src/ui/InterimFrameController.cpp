/*
 * Carries out the frame's discovery, refresh, grouping and view-message commands on the grid and
 * tree models and the device database. The finder, the checker, the pause and the clock are
 * reached only through the optional hooks in Parts. discoveryRunning_ makes a second start or stop
 * in a row do nothing, and Refresh wraps a stop and a start around pruning the database. The IP
 * range filter is owned here as ipFilter_ and lent by pointer to both models. ResetGridFilters
 * puts it back on the grid after each view change, and groupViewActive_ keeps a group view free of
 * it until another view is chosen.
 */
#include "ui/InterimFrameController.h"

#include "core/DeviceInfoDB.h"
#include "core/MorvexDeviceSpec.h"
#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "filters/DeviceMatchFilter.h"
#include "filters/OnvifDeviceFilter.h"
#include "ui/CChildView.h"
#include "ui/CToolIPFilterWnd.h"
#include "ui/CToolSearchFilterWnd.h"
#include "ui/DeviceTreeView.h"

namespace orvane {

namespace {
constexpr std::uint32_t kMakerProtocol = 1;
constexpr std::uint32_t kOnvifProtocol = 0x10000000;
}  // namespace

// A DeviceIPFilter with empty bounds exists from the start, so ResetGridFilters puts it on the
// grid before any range is entered; only OnIPFilterChanged replaces or drops it.
InterimFrameController::InterimFrameController(Parts parts)
    : parts_(std::move(parts)), ipFilter_(std::make_unique<DeviceIPFilter>("", "")) {}

InterimFrameController::~InterimFrameController() = default;

void InterimFrameController::StartDiscovery() {
    if (discoveryRunning_) return;
    // The flag is set before any hook runs, and whatever startSearch returns.
    discoveryRunning_ = true;
    // Each start bumps the database's search generation, then attaches the grid, the tree and the
    // store as observers.
    parts_.database->SearchGeneration.fetch_add(1);
    parts_.database->Attach(&parts_.grid->Observer());
    parts_.database->Attach(&parts_.tree->Observer());
    parts_.database->Attach(parts_.store);
    // With no search-filter window, kind is -1 and matches no choice: no search starts, though the
    // checker still does.
    const int kind = parts_.searchFilterWnd != nullptr ? parts_.searchFilterWnd->CurrentSelection() : -1;
    if (kind == CToolSearchFilterWnd::kAllDevice || kind == CToolSearchFilterWnd::kIPDeviceOnly) {
        if (parts_.startSearch) parts_.startSearch(kMakerProtocol);
        // For All Device the maker search starts, the pause hook waits kProtocolPause (2000 ms),
        // then the ONVIF search starts; IP Device Only and ONVIF Device Only start just their one
        // search.
        if (kind == CToolSearchFilterWnd::kAllDevice && parts_.pause) parts_.pause(kProtocolPause);
    }
    if (kind == CToolSearchFilterWnd::kAllDevice || kind == CToolSearchFilterWnd::kOnvifDeviceOnly) {
        if (parts_.startSearch) parts_.startSearch(kOnvifProtocol);
    }
    // The checker hook runs on every start, the restart inside Refresh included.
    if (parts_.startChecking) parts_.startChecking();
}

void InterimFrameController::StopDiscovery() {
    if (!discoveryRunning_) return;
    discoveryRunning_ = false;
    // Only the searches are stopped; the checker hook is not called and the observers stay
    // attached.
    if (parts_.stopSearch) parts_.stopSearch();
}

void InterimFrameController::Refresh() {
    // Without a now hook the time is 0, and since lastRefreshMs_ starts at 0, Refresh returns at
    // once. With the hook, a refresh at 1500 ms runs (1500 - 0 >= 1000) and a second at 2200 ms is
    // skipped (700 < 1000).
    const std::int64_t now = parts_.now ? parts_.now() : 0;
    if (now - lastRefreshMs_ < kRefreshGuardMs) return;
    parts_.tree->Model().SelectAllDevices();
    StopDiscovery();
    DeviceList snapshot;
    // The database keeps only devices that some tree group holds; all others leave it before
    // searching restarts.
    parts_.database->CopyAll(snapshot);
    DeviceList kept;
    for (const DeviceCommonInfo& device : snapshot) {
        if (parts_.tree->Model().IsInAnyGroup(device)) kept.push_back(device);
    }
    // The grid's sort and grouping are dropped before the database shrinks.
    parts_.grid->Model().UnsortAndUngroup();
    parts_.database->RetainDevices(kept);
    StartDiscovery();
    // The guard time is stored only after a refresh ran, so skipped calls do not push it forward.
    lastRefreshMs_ = now;
}

void InterimFrameController::ToggleModelNameGrouping() {
    modelNameGrouping_ = !modelNameGrouping_;
    parts_.grid->Model().SetModelNameGrouping(modelNameGrouping_);
}

void InterimFrameController::ResetGridFilters() {
    groupViewActive_ = false;
    parts_.grid->Model().ClearFilters();
    // After OnIPFilterChanged turned the range off, ipFilter_ is null and no IP filter goes back
    // on.
    if (ipFilter_) parts_.grid->Model().AddFilter(ipFilter_.get());
}

void InterimFrameController::RefillGrid() {
    DeviceList snapshot;
    parts_.database->CopyAll(snapshot);
    // Every view change reloads the grid from a fresh database snapshot once its filters are set.
    parts_.grid->Model().ReloadDevices(snapshot);
}

int InterimFrameController::OnShowModelDevices(const std::string& customerModelName) {
    ResetGridFilters();
    const CustomerModelNameFilter filter(customerModelName);
    parts_.grid->Model().AddFilter(&filter);
    RefillGrid();
    return 0;
}

int InterimFrameController::OnShowAllDevices() {
    ResetGridFilters();
    RefillGrid();
    return 0;
}

int InterimFrameController::OnShowOnvifDevices() {
    ResetGridFilters();
    const OnvifDeviceFilter filter;
    parts_.grid->Model().AddFilter(&filter);
    RefillGrid();
    return 0;
}

int InterimFrameController::OnShowGroupDevices(const std::string&, const DeviceList& devices) {
    // A group view shows exactly the group's devices: all grid filters, the IP filter too, are
    // cleared, and groupViewActive_ keeps OnIPFilterChanged off the grid until ResetGridFilters
    // runs.
    groupViewActive_ = true;
    const DeviceMatchFilter filter(devices);
    parts_.grid->Model().ClearFilters();
    parts_.grid->Model().AddFilter(&filter);
    RefillGrid();
    return 0;
}

int InterimFrameController::OnIPFilterChanged() {
    const CToolIPFilterWnd* window = parts_.ipFilterWnd;
    // Without the window there are no bounds to read, and nothing changes.
    if (window == nullptr) return 0;
    DeviceTreeModel& tree = parts_.tree->Model();
    DeviceListModel& grid = parts_.grid->Model();
    // Turning the range off removes the filter from both models and destroys it. The tree's model
    // and ONVIF nodes and the grid are then rebuilt from a snapshot, even in a group view.
    if (!window->IsIPFilterEnabled()) {
        tree.RemoveFilter(ipFilter_.get());
        grid.RemoveFilter(ipFilter_.get());
        ipFilter_.reset();
        DeviceList snapshot;
        parts_.database->CopyAll(snapshot);
        tree.ClearModelNodes();
        tree.ClearOnvifEntries();
        tree.OnDevicesAdded(&snapshot);
        grid.ReloadDevices(snapshot);
        return 0;
    }
    const std::string from = window->FromText();
    const std::string to = window->ToText();
    // Unchanged bounds leave everything as it is, so a repeated notice causes no rebuild.
    if (ipFilter_ && ipFilter_->FromText() == from && ipFilter_->ToText() == to) return 0;
    auto filter = std::make_unique<DeviceIPFilter>(from, to);
    DeviceList snapshot;
    parts_.database->CopyAll(snapshot);
    // The tree always swaps to the new filter and is rebuilt.
    tree.RemoveFilter(ipFilter_.get());
    tree.AddFilter(filter.get());
    tree.ClearModelNodes();
    tree.ClearOnvifEntries();
    tree.OnDevicesAdded(&snapshot);
    // In a group view the grid carries no IP filter; ResetGridFilters adds the new one when
    // another view is chosen.
    if (!groupViewActive_) {
        grid.RemoveFilter(ipFilter_.get());
        grid.AddFilter(filter.get());
        grid.ReloadDevices(snapshot);
    }
    // The old filter is destroyed only here, after both models had it removed.
    ipFilter_ = std::move(filter);
    return 0;
}

}  // namespace orvane
