#pragma once

// Shared pieces of the widget tests: the application object on the offscreen
// platform, waiting while events are handled, devices, temporary folders and a
// stand-in for the finder and the checker.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include "core/DeviceCommonInfo.h"
#include "ui/IDiscoveryService.h"

namespace orvane::test {

using namespace std::chrono_literals;

// Handles events until `condition` holds or `timeout` passed; the final answer.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 20s);
// Handles the events waiting now (posted device notifications included).
void ProcessEvents();

// A device of the maker's families: MAC 02:A7:F1:00:00:<n>, address 10.0.0.<n>.
DeviceCommonInfo MakeDevice(int n, const std::string& model = "TRN-B2120", const std::string& type = "TorModel",
                            DeviceStatus status = DeviceStatus::Connected);

// A folder removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// orvane-devsim as a child process of a test; the test is skipped where it is not built.
// Start adds the ready file (in `folder`) to `arguments` and waits until the simulator
// wrote it; the destructor ends the simulator.
class SimulatorProcess {
public:
    ~SimulatorProcess();
    static bool Built();
    // The simulator's ready report (device count, control port), or an error text.
    bool Start(const QStringList& arguments, const TempFolder& folder, std::string& error);
    const QJsonObject& Ready() const { return ready_; }

private:
    QProcess process_;
    QJsonObject ready_;
};

// Records what the frame asks of the finder and the checker; `onStart` runs for
// each StartSearch (a test adds devices there, from a thread of its own).
class FakeDiscovery final : public IDiscoveryService {
public:
    std::uintptr_t SearchHandle() const override { return 0; }
    bool StartSearch(std::uint32_t kind) override;
    bool StopSearch(const Drain& drain) override;
    void StartChecking() override { ++checkerStarts; }
    bool StopChecking(const Drain& drain) override;
    std::optional<CheckTime> LastCheckTime(const DeviceCommonInfo&) const override { return lastCheck; }

    std::vector<std::uint32_t> starts;
    std::optional<CheckTime> lastCheck;  // every device's
    int stops = 0;
    int checkerStarts = 0;
    int checkerStops = 0;
    int drainsGiven = 0;
    // Stops called off the window's thread, which meanwhile goes on handling events.
    int stopsElsewhere = 0;
    std::function<void(std::uint32_t)> onStart;
};

}  // namespace orvane::test
