#pragma once

// A stand-in for the frame controller until the one of the commands layer is
// wired in: discovery start (generation, observers, search kinds with the pause
// between the two protocols, checker start), stop, refresh with its one-second
// guard, model-name grouping and the five view messages with the IP range filter's
// life cycle. It works on the views' models and the tool windows; the finder and
// the checker are reached through the hooks in Parts.
//
// Threads: user-interface thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "ui/IFrameController.h"

namespace orvane {

class CChildView;
class CToolIPFilterWnd;
class CToolSearchFilterWnd;
class DeviceIPFilter;
class DeviceInfoDB;
class DeviceTreeView;
class MorvexDeviceSpec;

class InterimFrameController final : public IFrameController {
public:
    struct Parts {
        DeviceInfoDB* database = nullptr;
        MorvexDeviceSpec* store = nullptr;
        CChildView* grid = nullptr;
        DeviceTreeView* tree = nullptr;
        const CToolIPFilterWnd* ipFilterWnd = nullptr;
        const CToolSearchFilterWnd* searchFilterWnd = nullptr;
        std::function<bool(std::uint32_t kind)> startSearch;
        std::function<bool()> stopSearch;
        std::function<void()> startChecking;
        // The pause between the two protocols of "All Device".
        std::function<void(std::chrono::milliseconds)> pause;
        // Milliseconds of process time (the refresh guard counts from the start).
        std::function<std::int64_t()> now;
    };

    static constexpr std::chrono::milliseconds kProtocolPause{2000};
    static constexpr std::int64_t kRefreshGuardMs = 1000;

    explicit InterimFrameController(Parts parts);
    ~InterimFrameController() override;

    void StartDiscovery() override;
    void StopDiscovery() override;
    void Refresh() override;
    void ToggleModelNameGrouping() override;
    bool IsDiscoveryRunning() const override { return discoveryRunning_; }
    bool IsModelNameGrouping() const override { return modelNameGrouping_; }

    int OnShowModelDevices(const std::string& customerModelName) override;
    int OnShowAllDevices() override;
    int OnShowOnvifDevices() override;
    int OnShowGroupDevices(const std::string& groupName, const DeviceList& devices) override;
    int OnIPFilterChanged() override;

    bool IsGroupViewActive() const { return groupViewActive_; }
    const DeviceIPFilter* IPFilter() const { return ipFilter_.get(); }

private:
    void ResetGridFilters();
    void RefillGrid();

    Parts parts_;
    std::unique_ptr<DeviceIPFilter> ipFilter_;
    bool groupViewActive_ = false;
    bool discoveryRunning_ = false;
    bool modelNameGrouping_ = false;
    std::int64_t lastRefreshMs_ = 0;
};

}  // namespace orvane
