#include "views/FrameController.h"

#include <thread>

#include "core/DeviceInfoDB.h"
#include "core/IObserver.h"
#include "filters/CustomerModelNameFilter.h"
#include "filters/DeviceIPFilter.h"
#include "filters/DeviceMatchFilter.h"
#include "filters/OnvifDeviceFilter.h"
#include "views/CommandIds.h"
#include "views/DeviceListModel.h"
#include "views/DeviceTreeModel.h"

namespace orvane {

namespace {

// Protocol selectors of the search library.
constexpr std::uint32_t kMakerProtocol = 1;
constexpr std::uint32_t kOnvifProtocol = 0x10000000;

// Read during static initialisation, i.e. about when the program was loaded.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

std::int64_t MillisecondsSinceStart()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kProcessStart)
        .count();
}

}  // namespace

FrameController::FrameController(DeviceInfoDB& database, DeviceListModel& grid, DeviceTreeModel& tree,
                                 FrameObservers observers, IFrameDiscovery& discovery,
                                 IFrameToolWindows& toolWindows, FrameControllerOptions options)
    : m_database(database),
      m_grid(grid),
      m_tree(tree),
      m_observers(observers),
      m_discovery(discovery),
      m_toolWindows(toolWindows),
      m_options(std::move(options)),
      m_ipFilter(std::make_unique<DeviceIPFilter>(std::string(), std::string()))
{
    if (!m_options.processTimeMs)
        m_options.processTimeMs = &MillisecondsSinceStart;
    if (!m_options.pause)
        m_options.pause = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
    m_tree.SetFrame(this);
}

FrameController::~FrameController()
{
    m_tree.SetFrame(nullptr);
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
        if (m_options.showUpdateModelList)
            m_options.showUpdateModelList();
        return true;
    case cmd::kIPFilterTool:
    case cmd::kSearchFilterTool:
        return true;  // the tool windows' toolbar controls: handled so they stay enabled
    default:
        return false;
    }
}

bool FrameController::IsCommandEnabled(int commandId) const
{
    switch (commandId) {
    case cmd::kStartDiscovery: return !m_discoveryRunning;
    case cmd::kStopDiscovery: return m_discoveryRunning;
    default: return true;
    }
}

bool FrameController::IsCommandChecked(int commandId) const
{
    return commandId == cmd::kModelNameGrouping && m_modelNameGrouping;
}

void FrameController::StartDiscovery()
{
    if (m_discoveryRunning)
        return;
    m_discoveryRunning = true;
    for (IObserver* observer : {m_observers.grid, m_observers.tree, m_observers.deviceSpec})
        if (observer != nullptr)
            m_database.Attach(observer);

    const int kind = m_toolWindows.SearchKindIndex();
    const bool maker = kind == kSearchKindAllDevice || kind == kSearchKindIPDeviceOnly;
    const bool onvif = kind == kSearchKindAllDevice || kind == kSearchKindOnvifOnly;
    if (maker)
        m_discovery.StartSearch(kMakerProtocol);
    // The two searches start apart so that their first answers do not arrive at once.
    if (maker && onvif)
        m_options.pause(kSearchPause);
    if (onvif)
        m_discovery.StartSearch(kOnvifProtocol);
    m_discovery.StartChecking();
}

void FrameController::StopDiscovery()
{
    if (!m_discoveryRunning)
        return;
    m_discoveryRunning = false;
    m_discovery.StopSearch();
}

bool FrameController::Refresh()
{
    if (m_options.processTimeMs() - m_lastRefreshMs < kRefreshGuardMs)
        return false;
    m_tree.SelectAllDevices();
    StopDiscovery();

    DeviceList snapshot;
    m_database.CopyAll(snapshot);
    DeviceList kept;
    for (const DeviceCommonInfo& device : snapshot)
        if (m_tree.IsInAnyGroup(device))
            kept.push_back(device);
    // The grid keeps its sort and grouping: the devices found again land in order.
    m_database.RetainDevices(kept);

    StartDiscovery();
    m_lastRefreshMs = m_options.processTimeMs();
    return true;
}

void FrameController::ToggleModelNameGrouping()
{
    m_modelNameGrouping = !m_modelNameGrouping;
    m_grid.SetModelNameGrouping(m_modelNameGrouping);
}

// --- view messages ---

void FrameController::ResetGridFilters()
{
    m_grid.ClearFilters();
    if (m_ipFilter != nullptr)
        m_grid.AddFilter(m_ipFilter.get());
}

void FrameController::SettleViews()
{
    if (m_options.settleViews)
        m_options.settleViews();
}

DeviceList FrameController::SettledSnapshot()
{
    // What the views still had queued is applied first: the snapshot is at least as new
    // as every change in it, and the changes that come after it are applied on top (the
    // views apply a change the same way whether or not they show the device already).
    SettleViews();
    DeviceList snapshot;
    m_database.CopyAll(snapshot);
    return snapshot;
}

void FrameController::RefillGrid()
{
    m_grid.ReloadDevices(SettledSnapshot());
}

int FrameController::OnShowModelDevices(const std::string& customerModelName)
{
    m_groupViewActive = false;
    ResetGridFilters();
    const CustomerModelNameFilter filter(customerModelName);
    m_grid.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnShowAllDevices()
{
    m_groupViewActive = false;
    ResetGridFilters();
    RefillGrid();
    return 0;
}

int FrameController::OnShowOnvifDevices()
{
    m_groupViewActive = false;
    ResetGridFilters();
    const OnvifDeviceFilter filter;
    m_grid.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnShowGroupDevices(const std::string& /*groupName*/, const DeviceList& devices)
{
    m_groupViewActive = true;
    const DeviceMatchFilter filter(devices);
    // The IP range does not apply while a group is shown.
    m_grid.ClearFilters();
    m_grid.AddFilter(&filter);
    RefillGrid();
    return 0;
}

int FrameController::OnIPFilterChanged()
{
    if (!m_toolWindows.HasIPFilterWindow())
        return 0;
    std::unique_ptr<DeviceIPFilter> filter;
    if (m_toolWindows.IsIPFilterEnabled()) {
        const std::string from = m_toolWindows.FromText();
        const std::string to = m_toolWindows.ToText();
        if (m_ipFilter != nullptr && m_ipFilter->FromText() == from && m_ipFilter->ToText() == to)
            return 0;
        filter = std::make_unique<DeviceIPFilter>(from, to);
    }

    // The new range is in force before the tree is rebuilt: a rebuild that takes the
    // selected node away tells the frame to show "All Devices", with the new range.
    if (m_ipFilter != nullptr) {
        m_tree.RemoveFilter(m_ipFilter.get());
        if (!m_groupViewActive || filter == nullptr)
            m_grid.RemoveFilter(m_ipFilter.get());
    }
    if (filter != nullptr) {
        m_tree.AddFilter(filter.get());
        if (!m_groupViewActive)
            m_grid.AddFilter(filter.get());
    }
    m_ipFilter = std::move(filter);

    const DeviceList snapshot = SettledSnapshot();
    m_tree.ReloadDevices(snapshot);
    // A shown group stays shown (its filter stays), also when the range goes.
    if (!m_groupViewActive || m_ipFilter == nullptr)
        m_grid.ReloadDevices(snapshot);
    return 0;
}

int FrameController::OnFrameMessage(int message, const std::string* name, const DeviceList* devices)
{
    switch (message) {
    case WM_SHOW_MODEL_DEVICES:
        return name == nullptr ? -1 : OnShowModelDevices(*name);
    case WM_SHOW_ALL_DEVICES:
        return OnShowAllDevices();
    case WM_SHOW_ONVIF_DEVICES:
        return OnShowOnvifDevices();
    case WM_SHOW_GROUP_DEVICES:
        return name == nullptr || devices == nullptr ? -1 : OnShowGroupDevices(*name, *devices);
    case WM_IP_FILTER_CHANGED:
        return OnIPFilterChanged();
    default:
        return -1;
    }
}

void FrameController::DetachObservers()
{
    for (IObserver* observer : {m_observers.grid, m_observers.tree, m_observers.deviceSpec})
        if (observer != nullptr)
            m_database.Detach(observer);
}

}  // namespace orvane
