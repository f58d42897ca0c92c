// The window while a long device command runs: Assign IP over state.range(0)
// simulated devices on loopback (127.97.x.y), every state.range(1)-th of them silent,
// run through the main window as a user would start it. A zero-interval timer runs on
// every turn of the event loop; the longest time between two of its runs is the
// longest the window could not react (the goal: under 50 ms). The progress window's
// results are closed as soon as they show.
//
//   build/bin/orvane_command_stall_bench   (Qt's offscreen platform unless QT_QPA_PLATFORM is set)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "commands/AssignIPDialogModel.h"
#include "commands/ICommandPrompts.h"
#include "commands/NexaraSearchCommands.h"
#include "devsim/Simulator.h"
#include "devsim/Scenario.h"
#include "dialogs/CCommandProgressDlg.h"
#include "dialogs/ProgressCommandRunner.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"
#include "ui/CChildView.h"
#include "ui/CMainFrame.h"
#include "ui/IDiscoveryService.h"
#include "ui/ReportCtrl.h"
#include "views/CommandIds.h"
#include "views/FrameController.h"

namespace orvane {
namespace {

std::string Address(int i)
{
    return "127.97." + std::to_string(1 + i / 200) + "." + std::to_string(1 + i % 200);
}

std::vector<devsim::DeviceSpec> MakeDevices(int count, int silentEvery)
{
    std::vector<devsim::DeviceSpec> specs;
    for (int i = 0; i < count; ++i) {
        devsim::DeviceSpec spec;
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:A7:F1:97:%02X:%02X", (i >> 8) & 0xFF, i & 0xFF);
        spec.mac = mac;
        spec.kind = devsim::DeviceKind::Maker;
        spec.family = "VekModel";
        spec.model = "VKC-1300";
        spec.cameraType = "Dome";
        spec.factory.ip = Address(i);
        if (silentEvery > 0 && i % silentEvery == silentEvery - 1)
            spec.faults.push_back(devsim::Fault{});
        specs.push_back(spec);
    }
    devsim::ShiftLowPorts(specs, 21000);
    return specs;
}

// No search and no checker: the frame only runs the command.
class NoDiscovery final : public IDiscoveryService {
public:
    std::uintptr_t SearchHandle() const override { return 0; }
    bool StartSearch(std::uint32_t) override { return true; }
    bool StopSearch(const Drain&) override { return true; }
    void StartChecking() override {}
    bool StopChecking(const Drain&) override { return true; }
};

// The search library's commands on a handle of their own, which reaches the simulated
// devices by unicast only, never by broadcast.
class OwnSearchCommands final : public ISearchCommands {
public:
    OwnSearchCommands() : handle_(Nexara_Initialize()), inner_(handle_)
    {
        Nexara_SetReach(handle_, "127.97.0.0/16", 0);
    }
    ~OwnSearchCommands() override { Nexara_Destroy(handle_); }
    int SetAssignIP(std::uint32_t s, const std::string& m, const std::string& c, const std::string& n) override
    {
        return inner_.SetAssignIP(s, m, c, n);
    }
    int DeviceAssignIP(std::uint32_t s, const std::string& u, const std::string& c, const std::string& n,
                       const std::string& user, const std::string& password) override
    {
        return inner_.DeviceAssignIP(s, u, c, n, user, password);
    }
    int SetAssignNetwork(std::uint32_t s, const std::string& m, const std::string& c, const std::string& n,
                         const NetworkSettings& network) override
    {
        return inner_.SetAssignNetwork(s, m, c, n, network);
    }
    int DeviceAssignNetwork(std::uint32_t s, const std::string& u, const std::string& c, const std::string& n,
                            const NetworkSettings& network, const std::string& user,
                            const std::string& password) override
    {
        return inner_.DeviceAssignNetwork(s, u, c, n, network, user, password);
    }
    int SetMaintenanceCmd(std::uint32_t s, int code, const std::string& m, const std::string& a) override
    {
        return inner_.SetMaintenanceCmd(s, code, m, a);
    }
    int DeviceReboot(std::uint32_t s, const std::string& u, const std::string& user, const std::string& p) override
    {
        return inner_.DeviceReboot(s, u, user, p);
    }
    int DeviceReset(std::uint32_t s, const std::string& u, const std::string& user, const std::string& p) override
    {
        return inner_.DeviceReset(s, u, user, p);
    }
    int DeviceFactoryDefault(std::uint32_t s, const std::string& u, const std::string& user,
                             const std::string& p) override
    {
        return inner_.DeviceFactoryDefault(s, u, user, p);
    }

private:
    SearchHandle handle_;
    NexaraSearchCommands inner_;
};

// The dialog gets the range .1.101 upwards, as wide as the selection.
class RangePrompts final : public ICommandPrompts {
public:
    explicit RangePrompts(int count) : count_(count) {}
    bool ShowAssignIPDialog(AssignIPDialogModel& dialog) override
    {
        dialog.SetStartField({127, 97, 9, 1});
        dialog.SetEndOctet(3, std::min(255, count_));
        return dialog.OnOK(*this);
    }
    int ConfirmMaintenance(const MaintenanceQuestion&) override { return kButtonYes; }
    bool ShowLoginDialog(std::string&, std::string&, const LoginRequest&) override { return false; }
    void ShowMessage(const std::string&) override {}

private:
    int count_;
};

void BM_WindowWhileAssignIPRuns(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int silentEvery = static_cast<int>(state.range(1));
    devsim::SimulatorOptions simOptions;
    simOptions.replyDelayMs = 0;
    simOptions.searchDelayMs = 0;
    devsim::Simulator simulator(simOptions);
    std::string error;
    const std::vector<devsim::DeviceSpec> specs = MakeDevices(count, silentEvery);
    if (!simulator.Start(specs, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    MainFrameOptions options;
    options.makeDiscovery = [](DeviceInfoDB&, MorvexDeviceSpec&) -> std::unique_ptr<IDiscoveryService> {
        return std::make_unique<NoDiscovery>();
    };
    options.makeSearchCommands = []() -> std::unique_ptr<ISearchCommands> {
        return std::make_unique<OwnSearchCommands>();
    };
    options.makePrompts = [count](QWidget*) -> std::unique_ptr<ICommandPrompts> {
        return std::make_unique<RangePrompts>(count);
    };
    options.endProcess = [] {};
    CMainFrame frame(std::move(options));
    frame.Create();
    frame.show();
    // The views take the database's notifications from the first search on, which
    // the frame starts once the event loop runs: devices stored before it never
    // reach the grid.
    QElapsedTimer started;
    started.start();
    while (!frame.Controller()->DiscoveryRunning() && started.elapsed() < 10000)
        QApplication::processEvents();
    for (const devsim::DeviceSpec& spec : specs) {
        DeviceCommonInfo d;
        d.SetMAC(spec.mac);
        d.ModelName = spec.model;
        d.CustomerModelName = spec.model;
        d.ModelType = spec.family;
        d.Addresses[DeviceCommonInfo::IP] = spec.factory.ip;
        d.ActiveIPIndex = DeviceCommonInfo::IP;
        d.HTTPSupport = 1;
        d.HTTPPort = spec.factory.httpPort;
        d.UserName = spec.factory.user;
        d.Password = spec.factory.password;
        d.CheckStatus = DeviceStatus::Connected;
        frame.Database().AddDevice(d);
    }
    QElapsedTimer settle;
    settle.start();
    while (frame.ListView().Model().RecordCount() < static_cast<std::size_t>(count) && settle.elapsed() < 30000)
        QApplication::processEvents();
    if (frame.ListView().Model().RecordCount() < static_cast<std::size_t>(count)) {
        // A command over no rows returns at once and would measure nothing.
        state.SkipWithError("the grid does not show the devices");
        frame.Exit();
        simulator.Stop();
        return;
    }
    for (int row = 0; row < count; ++row)
        frame.ListView().Grid().SelectRow(row);

    for (auto _ : state) {
        QElapsedTimer sinceLast;
        qint64 longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (sinceLast.isValid())
                longest = std::max(longest, sinceLast.nsecsElapsed());
            sinceLast.restart();
            if (CCommandProgressDlg* window = frame.CommandRunner().Window();
                window != nullptr && window->CloseButton()->isVisible())
                window->CloseButton()->click();
        });
        tick.start(0);
        QElapsedTimer run;
        run.start();
        frame.OnCommand(cmd::kAssignIP);
        tick.stop();
        state.SetIterationTime(static_cast<double>(run.nsecsElapsed()) / 1e9);
        state.counters["longest_stall_ms"] = static_cast<double>(longest) / 1e6;
    }
    frame.Exit();
    simulator.Stop();
}

BENCHMARK(BM_WindowWhileAssignIPRuns)
    ->Args({100, 10})
    ->ArgNames({"devices", "silent_every"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
