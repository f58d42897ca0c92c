/*
 * Supplies the clock and process readings for --timings, plus the ArrivalClock observer that
 * counts added and updated records. WriteTimings turns a filled ScanTimings into one JSON object.
 */
#include "ScanTimings.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ostream>

#include "core/DeviceInfoDB.h"
#include "platform/ProcessInfo.h"

namespace orvane::scan {

double UnixMillisecondsNow()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Milliseconds since the Unix epoch are returned as a double, so fractions of a millisecond
    // remain.
    return std::chrono::duration<double, std::milli>(now).count();
}

double ProcessCpuSeconds()
{
    return platform::ProcessCpuSeconds();
}

long PeakResidentKilobytes()
{
    return platform::PeakResidentKilobytes();
}

void ArrivalClock::Update(int code, const DeviceList& devices)
{
    const double now = UnixMillisecondsNow();
    // The counts and last times are atomics and need no lock; only the list of each arrival is
    // guarded.
    if (code == WM_DEVICES_ADDED) {
        added_ += devices.size();
        lastAdded_ = now;
        if (!keepEach_)
            return;
        std::lock_guard guard(lock_);
        for (const DeviceCommonInfo& device : devices)
            arrivals_.emplace_back(device.MAC.empty() ? device.Address(DeviceCommonInfo::IP) : device.MAC, now);
    } else if (code == WM_DEVICES_UPDATED) {
        updated_ += devices.size();
        lastUpdated_ = now;
    }
}

std::vector<Arrival> ArrivalClock::Arrivals() const
{
    std::lock_guard guard(lock_);
    // A copy is taken under the lock, so the caller can read it while updates go on.
    return arrivals_;
}

void WriteTimings(const ScanTimings& t, std::ostream& out)
{
    nlohmann::json json = {
        {"search_started_unix_ms", t.searchStarted},      {"search_ended_unix_ms", t.searchEnded},
        {"search_cpu_seconds", t.searchCpuSeconds},       {"devices_added", t.devicesAdded},
        {"last_device_added_unix_ms", t.lastDeviceAdded}, {"peak_rss_kb", PeakResidentKilobytes()},
    };
    nlohmann::json arrivals = nlohmann::json::object();
    for (const auto& [identity, at] : t.arrivals)
        if (!arrivals.contains(identity))
            arrivals[identity] = at;
    json["arrivals_unix_ms"] = std::move(arrivals);
    // The check section appears only when a stage has set checked.
    if (t.checked) {
        json["check"] = {
            {"started_unix_ms", t.checkStarted},
            {"last_stored_unix_ms", t.lastCheckStored},
            {"finished", t.checksFinished},
            {"cpu_seconds", t.checkCpuSeconds},
            {"connected", t.connected},
            {"need_login", t.needLogin},
            {"connection_failed", t.connectionFailed},
            {"not_checked", t.notChecked},
        };
    }
    out << json.dump(2) << "\n";
}

}  // namespace orvane::scan
