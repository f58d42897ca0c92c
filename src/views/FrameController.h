#pragma once

// The main frame's decisions, without its window: starting, stopping and refreshing
// discovery, grouping the grid by model name, and re-filtering the grid (and, for the
// IP range, the tree) when the tree's selection or the IP range tool window changes.
// The window layer owns the objects, forwards the frame's commands and the five view
// messages here, and implements the two small interfaces below over the device
// finder, the checker and the tool windows.
//
// State it keeps: DiscoveryRunning, ModelNameGrouping, GroupViewActive, the IP range
// filter in force (IPFilter: an open range at first, null while the tool window's
// check box is off) and the time of the last accepted refresh.
//
// Threads: user-interface thread only. StartDiscovery pauses that thread between the
// two searches of "All Device"; device notifications queued meanwhile are drained
// afterwards.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/DeviceCommonInfo.h"
#include "views/FrameMessages.h"

namespace orvane {

class DeviceIPFilter;
class DeviceInfoDB;
class DeviceListModel;
class DeviceTreeModel;
class IObserver;

// The finder and the checker as the frame drives them (DeviceFinder::StartSearch and
// StopSearch, DeviceChecker::StartChecking).
class IFrameDiscovery {
public:
    virtual ~IFrameDiscovery() = default;
    // kind: kSearchProtocolMaker or kSearchProtocolOnvif (core/SearchProtocol.h).
    virtual bool StartSearch(std::uint32_t kind) = 0;
    // Waits for the finder's worker while the window layer keeps dispatching the
    // views' device messages.
    virtual void StopSearch() = 0;
    // Starts the checker thread the first time; later calls do nothing.
    virtual void StartChecking() = 0;
};

// What the frame reads from its two tool windows.
class IFrameToolWindows {
public:
    virtual ~IFrameToolWindows() = default;
    // False until the IP range tool window has been created.
    virtual bool HasIPFilterWindow() const = 0;
    virtual bool IsIPFilterEnabled() const = 0;
    // The applied range texts (empty until the first successful Apply).
    virtual std::string FromText() const = 0;
    virtual std::string ToText() const = 0;
    // The search-kind list's selection (see the kSearchKind constants); -1 for none.
    virtual int SearchKindIndex() const = 0;
};

inline constexpr int kSearchKindAllDevice = 0;     // "All Device"
inline constexpr int kSearchKindIPDeviceOnly = 1;  // "IP Device Only"
inline constexpr int kSearchKindOnvifOnly = 2;     // "Onvif Device Only"

// The database observers attached at each search start, in this order; any may be null.
struct FrameObservers {
    IObserver* grid = nullptr;
    IObserver* tree = nullptr;
    IObserver* deviceSpec = nullptr;
};

struct FrameControllerOptions {
    // Milliseconds since the process started; default: a steady clock read against
    // the moment the program was loaded.
    std::function<std::int64_t()> processTimeMs;
    // Blocks the calling thread; default: sleeps.
    std::function<void(std::chrono::milliseconds)> pause;
    // Shows the model list dialog modally ("Update ModelList"); default: nothing.
    std::function<void()> showUpdateModelList;
    // Applies every device change still queued for the views (the window layer drains
    // its queues). Called before a view is refilled from a database snapshot, so the
    // refill starts from views that are up to date; default: nothing.
    std::function<void()> settleViews;
};

class FrameController final : public IFrameMessages {
public:
    // Between the maker's search and WS-Discovery when both run.
    static constexpr std::chrono::milliseconds kSearchPause{2000};
    // A refresh this soon after the last accepted one is ignored.
    static constexpr std::int64_t kRefreshGuardMs = 1000;

    // Nothing is owned; everything must outlive the controller. Makes the controller
    // the tree's frame (the tree tells it of selection changes); the destructor
    // clears it again, so a controller replacing another over the same tree is made
    // after the old one is gone.
    FrameController(DeviceInfoDB& database, DeviceListModel& grid, DeviceTreeModel& tree, FrameObservers observers,
                    IFrameDiscovery& discovery, IFrameToolWindows& toolWindows, FrameControllerOptions options = {});
    ~FrameController() override;
    FrameController(const FrameController&) = delete;
    FrameController& operator=(const FrameController&) = delete;

    // --- commands (32801 to 32805, 32819, 32821; F5 is Refresh) ---
    // Runs a frame command; false for an id the frame does not handle.
    bool OnCommand(int commandId);
    bool IsCommandEnabled(int commandId) const;
    bool IsCommandChecked(int commandId) const;

    // Does nothing while a search runs. Otherwise attaches the observers, starts the
    // searches the search-kind list asks for and the checker.
    void StartDiscovery();
    // Stops the search, if one runs; the checker keeps running.
    void StopDiscovery();
    // Ignored within kRefreshGuardMs of the last accepted refresh (and in the
    // process's first second). Shows "All Devices", stops the search, drops from the
    // database every device in no user group (the grid keeps its sort and grouping)
    // and starts discovery again. True when accepted.
    bool Refresh();
    void ToggleModelNameGrouping();

    // --- view messages (WM_SHOW_MODEL_DEVICES to WM_IP_FILTER_CHANGED) ---
    int OnShowModelDevices(const std::string& customerModelName) override;
    int OnShowAllDevices() override;
    int OnShowOnvifDevices() override;
    int OnShowGroupDevices(const std::string& groupName, const DeviceList& devices) override;
    int OnIPFilterChanged() override;
    // The same by message number, with the messages' pointer arguments:
    // WM_SHOW_MODEL_DEVICES needs a name, WM_SHOW_GROUP_DEVICES a name and a device
    // list; a missing one gives -1 and changes nothing. -1 for an unknown number.
    int OnFrameMessage(int message, const std::string* name, const DeviceList* devices);

    // Detaches the observers from the database (at exit, after the finder and the
    // checker have stopped).
    void DetachObservers();

    // --- state ---
    bool DiscoveryRunning() const { return discoveryRunning_; }
    bool ModelNameGrouping() const { return modelNameGrouping_; }
    bool GroupViewActive() const { return groupViewActive_; }
    const DeviceIPFilter* IPFilter() const { return ipFilter_.get(); }
    std::int64_t LastRefreshMs() const { return lastRefreshMs_; }

private:
    // Clears the grid's filters and puts the IP range back (the show messages).
    void ResetGridFilters();
    void SettleViews();
    // The views' queued changes applied, then a snapshot of the database.
    DeviceList SettledSnapshot();
    void RefillGrid();

    DeviceInfoDB& database_;
    DeviceListModel& grid_;
    DeviceTreeModel& tree_;
    FrameObservers observers_;
    IFrameDiscovery& discovery_;
    IFrameToolWindows& toolWindows_;
    FrameControllerOptions options_;

    bool discoveryRunning_ = false;
    bool modelNameGrouping_ = false;
    bool groupViewActive_ = false;
    std::unique_ptr<DeviceIPFilter> ipFilter_;
    std::int64_t lastRefreshMs_ = 0;
};

}  // namespace orvane
