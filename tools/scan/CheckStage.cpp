/*
 * Adds an optional check stage to the scan: after the search, Run hands every found record to a
 * DeviceChecker, waits up to a time limit for one round of checks, tallies the statuses into the
 * command's timings and adds the Status, ActiveIP and Config columns. The configuration store and
 * the checker stay members after Run because the Config column and the last-check lookup read them
 * while the output is written.
 */
#include "CheckStage.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <ostream>
#include <thread>

#include "ScanCommand.h"
#include "checking/DeviceChecker.h"
#include "core/DeviceInfoDB.h"

namespace orvane::scan {

CheckStage::CheckStage() = default;
CheckStage::~CheckStage() = default;

void CheckStage::AddOptions(CLI::App& app)
{
    // Range keeps the wait between one second and one hour; capture_default_str shows the default
    // of 120 in the help.
    app.add_flag("--check", enabled_,
                 "check every device found (login state, working address, configuration list) before printing");
    app.add_option("--check-seconds", seconds_, "give up waiting for the checks after this long")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
}

void CheckStage::Register(ScanCommand& command)
{
    // The stage captures this object and command by reference, so both must outlive the stage's
    // run.
    command.AddStage([this, &command](DeviceInfoDB& database, DeviceFinder&, std::ostream& err) {
        return Run(database, command, err);
    });
}

bool CheckStage::Run(DeviceInfoDB& database, ScanCommand& command, std::ostream& err)
{
    // Without --check the stage does nothing and lets the scan go on.
    if (!enabled_)
        return true;
    DeviceList devices;
    database.CopyAll(devices);
    store_.AddDevices(devices);  // the store keeps lists only for devices it knows
    // The store and the write clock stay attached only while the checker runs; both are detached
    // before the statuses are tallied.
    database.Attach(&store_);

    ArrivalClock writes;
    database.Attach(&writes);
    ScanTimings& timings = command.Timings();
    timings.checked = true;
    timings.checkStarted = UnixMillisecondsNow();
    const double cpuAtStart = ProcessCpuSeconds();

    DeviceCheckerOptions options;
    options.modelListPath = command.Options().modelList;
    options.setupCode = command.SetupCode();
    options.roundPause = std::chrono::hours(1);  // one round is all a scan needs
    {
        checker_ = std::make_unique<DeviceChecker>(&database, &store_, options);
        DeviceChecker& checker = *checker_;
        CheckerLogins logins;
        logins.site = command.SiteLogins();
        logins.startingLogin = command.StartingLogin();
        logins.clearText = command.ClearText();
        checker.SetLogins(std::move(logins));
        checker.StartChecking();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
        // Polls every 50 ms until the checks finished reach the number of devices copied at the
        // start, or the deadline passes.
        while (checker.ChecksFinished() < devices.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (checker.ChecksFinished() < devices.size())
            err << "orvane-scan: " << devices.size() - checker.ChecksFinished() << " of " << devices.size()
                << " checks did not finish within " << seconds_ << " s\n";
        // Recorded before the checker is stopped.
        timings.checksFinished = checker.ChecksFinished();
        checker.StopChecking();
        // The lookup reads checker_, which is why the stopped checker is kept as a member instead
        // of ending with this block.
        command.SetLastCheckLookup([this](const DeviceCommonInfo& record) { return checker_->LastCheckTime(record); });
    }
    timings.checkCpuSeconds = ProcessCpuSeconds() - cpuAtStart;
    database.Detach(&writes);
    database.Detach(&store_);
    timings.lastCheckStored = writes.LastUpdated();
    DeviceList checked;
    database.CopyAll(checked);
    // Any status other than the three named counts as notChecked.
    for (const DeviceCommonInfo& record : checked) {
        switch (record.CheckStatus) {
        case DeviceStatus::Connected: ++timings.connected; break;
        case DeviceStatus::NeedLogin: ++timings.needLogin; break;
        case DeviceStatus::ConnectionFailed: ++timings.connectionFailed; break;
        default: ++timings.notChecked; break;
        }
    }

    command.AddColumn(
        {"Status", [](const DeviceCommonInfo& record) { return std::string(StatusText(record.CheckStatus)); }});
    command.AddColumn({"ActiveIP", [](const DeviceCommonInfo& record) { return record.ActiveIP(); }});
    // Config reads store_ as each row is written, after the store was detached; "yes" needs a
    // fetched list with at least one entry.
    command.AddColumn({"Config", [this](const DeviceCommonInfo& record) {
                           KeyValueList list;
                           return std::string(store_.GetDeviceConfig(record.MAC, list) && !list.Empty() ? "yes" : "no");
                       }});
    return true;
}

}  // namespace orvane::scan
