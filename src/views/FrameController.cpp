#include "views/FrameController.h"

#include <thread>

#include "core/DeviceInfoDB.h"
#include "core/IObserver.h"
#include "core/SearchProtocol.h"
#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "filters/DeviceMatchFilter.h"
#include "filters/OnvifDeviceFilter.h"
#include "views/CommandIds.h"
#include "views/DeviceListModel.h"
#include "views/DeviceTreeModel.h"

namespace orvane {

namespace {

// Read during static initialisation, i.e. about when the program was loaded.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

std::int64_t MillisecondsSinceStart()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart)
        .count();
}

}  // namespace

FrameController::FrameController(DeviceInfoDB& database, DeviceListModel& grid, DeviceTreeModel& tree,
                                 FrameObservers observers, IFrameDiscovery& discovery, IFrameToolWindows& toolWindows,
                                 FrameControllerOptions options)
    : database_(database), grid_(grid), tree_(tree), observers_(observers), discovery_(discovery),
      toolWindows_(toolWindows), options_(std::move(options)),
      ipFilter_(std::make_unique<DeviceIPFilter>(std::string(), std::string()))
{
    if (!options_.processTimeMs)
        options_.processTimeMs = &MillisecondsSinceStart;
    if (!options_.pause)
        options_.pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    tree_.SetFrame(this);
}

FrameController::~FrameController()
{
    tree_.SetFrame(nullptr);
}

// --- commands ---

bool FrameController::OnCommand(int commandId)
{
    switch (commandId) {
    case cmd::kStartDiscovery: StartDiscovery(); return true;
    case cmd::kStopDiscovery: StopDiscovery(); return true;
    case cmd::kRefresh: Refresh(); return true;
    case cmd::kModelNameGrouping: ToggleModelNameGrouping(); return true;
    case cmd::kUpdateModelList:
        if (options_.showUpdateModelList)
            options_.showUpdateModelList();
        return true;
    case cmd::kIPFilterTool:
    case cmd::kSearchFilterTool: return true;  // the tool windows' toolbar controls: handled so they stay enabled
    default: return false;
    }
}

bool FrameController::IsCommandEnabled(int commandId) const
{
    switch (commandId) {
    case cmd::kStartDiscovery: return !discoveryRunning_;
    case cmd::kStopDiscovery: return discoveryRunning_;
    default: return true;
    }
}

bool FrameController::IsCommandChecked(int commandId) const
{
    return commandId == cmd::kModelNameGrouping && modelNameGrouping_;
}

void FrameController::StartDiscovery()
{
    if (discoveryRunning_)
        return;
    discoveryRunning_ = true;
    for (IObserver* observer : {observers_.grid, observers_.tree, observers_.deviceSpec})
        if (observer != nullptr)
            database_.Attach(observer);

    const int kind = toolWindows_.SearchKindIndex();
    const bool maker = kind == kSearchKindAllDevice || kind == kSearchKindIPDeviceOnly;
    const bool onvif = kind == kSearchKindAllDevice || kind == kSearchKindOnvifOnly;
    if (maker)
        discovery_.StartSearch(kSearchProtocolMaker);
    // The two searches start apart so that their first answers do not arrive at once.
    if (maker && onvif)
        options_.pause(kSearchPause);
    if (onvif)
        discovery_.StartSearch(kSearchProtocolOnvif);
    discovery_.StartChecking();
}

void FrameController::StopDiscovery()
{
    if (!discoveryRunning_)
        return;
    discoveryRunning_ = false;
    discovery_.StopSearch();
}

bool FrameController::Refresh()
{
    if (options_.processTimeMs() - lastRefreshMs_ < kRefreshGuardMs)
        return false;
    tree_.SelectAllDevices();
    StopDiscovery();

    DeviceList snapshot;
    database_.CopyAll(snapshot);
    DeviceList kept;
    for (const DeviceCommonInfo& device : snapshot)
        if (tree_.IsInAnyGroup(device))
            kept.push_back(device);
    // The grid keeps its sort and grouping: the devices found again land in order.
    database_.RetainDevices(kept);

    StartDiscovery();
    lastRefreshMs_ = options_.processTimeMs();
    return true;
}

void FrameController::ToggleModelNameGrouping()
{
    modelNameGrouping_ = !modelNameGrouping_;
    grid_.SetModelNameGrouping(modelNameGrouping_);
}

// --- view messages ---

void FrameController::ResetGridFilters()
{
    grid_.ClearFilters();
    if (ipFilter_ != nullptr)
        grid_.AddFilter(ipFilter_.get());
}

void FrameController::SettleViews()
{
    if (options_.settleViews)
        options_.settleViews();
}

DeviceList FrameController::SettledSnapshot()
{
    // What the views still had queued is applied first: the snapshot is at least as new
    // as every change in it, and the changes that come after it are applied on top (the
    // views apply a change the same way whether or not they show the device already).
    SettleViews();
    DeviceList snapshot;
    database_.CopyAll(snapshot);
    return snapshot;
}

void FrameController::RefillGrid()
{
    grid_.ReloadDevices(SettledSnapshot());
}

int FrameController::OnShowModelDevices(const std::string& customerModelName)
{
    groupViewActive_ = false;
    ResetGridFilters();
    const CustomerModelNameFilter filter(customerModelName);
    grid_.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnShowAllDevices()
{
    groupViewActive_ = false;
    ResetGridFilters();
    RefillGrid();
    return 0;
}

int FrameController::OnShowOnvifDevices()
{
    groupViewActive_ = false;
    ResetGridFilters();
    const OnvifDeviceFilter filter;
    grid_.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnShowGroupDevices(const std::string& /*groupName*/, const DeviceList& devices)
{
    groupViewActive_ = true;
    const DeviceMatchFilter filter(devices);
    // The IP range does not apply while a group is shown.
    grid_.ClearFilters();
    grid_.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnIPFilterChanged()
{
    if (!toolWindows_.HasIPFilterWindow())
        return 0;
    std::unique_ptr<DeviceIPFilter> filter;
    if (toolWindows_.IsIPFilterEnabled()) {
        const std::string from = toolWindows_.FromText();
        const std::string to = toolWindows_.ToText();
        if (ipFilter_ != nullptr && ipFilter_->FromText() == from && ipFilter_->ToText() == to)
            return 0;
        filter = std::make_unique<DeviceIPFilter>(from, to);
    }

    // The new range is in force before the tree is rebuilt: a rebuild that takes the
    // selected node away tells the frame to show "All Devices", with the new range.
    if (ipFilter_ != nullptr) {
        tree_.RemoveFilter(ipFilter_.get());
        if (!groupViewActive_ || filter == nullptr)
            grid_.RemoveFilter(ipFilter_.get());
    }
    if (filter != nullptr) {
        tree_.AddFilter(filter.get());
        if (!groupViewActive_)
            grid_.AddFilter(filter.get());
    }
    ipFilter_ = std::move(filter);

    const DeviceList snapshot = SettledSnapshot();
    tree_.ReloadDevices(snapshot);
    // A shown group stays shown (its filter stays), also when the range goes.
    if (!groupViewActive_ || ipFilter_ == nullptr)
        grid_.ReloadDevices(snapshot);
    return 0;
}

int FrameController::OnFrameMessage(int message, const std::string* name, const DeviceList* devices)
{
    switch (message) {
    case WM_SHOW_MODEL_DEVICES: return name == nullptr ? -1 : OnShowModelDevices(*name);
    case WM_SHOW_ALL_DEVICES: return OnShowAllDevices();
    case WM_SHOW_ONVIF_DEVICES: return OnShowOnvifDevices();
    case WM_SHOW_GROUP_DEVICES: return name == nullptr || devices == nullptr ? -1 : OnShowGroupDevices(*name, *devices);
    case WM_IP_FILTER_CHANGED: return OnIPFilterChanged();
    default: return -1;
    }
}

void FrameController::DetachObservers()
{
    for (IObserver* observer : {observers_.grid, observers_.tree, observers_.deviceSpec})
        if (observer != nullptr)
            database_.Detach(observer);
}

}  // namespace orvane
