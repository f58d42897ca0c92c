#pragma once

// Shared pieces of the widget tests: the simulator as a process and a stand-in for the
// finder and the checker. The offscreen application, waits, records and temporary
// folders come from the test-support library.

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

#include "GuiTest.h"
#include "Records.h"
#include "TestFiles.h"

namespace orvane::test {

using namespace std::chrono_literals;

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
    std::string SearchNotice() const override { return notice; }
    void SetNoticeListener(const std::function<void()>& listener) override { noticeListener = listener; }

    std::vector<std::uint32_t> starts;
    std::optional<CheckTime> lastCheck;  // every device's
    int stops = 0;
    int checkerStarts = 0;
    int checkerStops = 0;
    int drainsGiven = 0;
    // Stops called off the window's thread, which meanwhile goes on handling events.
    int stopsElsewhere = 0;
    std::function<void(std::uint32_t)> onStart;
    // What the searches told the user, and whom the frame asked to be told of it.
    std::string notice;
    std::function<void()> noticeListener;
};

}  // namespace orvane::test
