#pragma once

// When the devices arrived, for performance runs (orvane-scan --timings FILE): the
// clock readings a script compares with the simulator's own record of its replies.
//
// Times are Unix milliseconds with a fraction, the clock the simulator reports in.
//
// Threads: ArrivalClock::Update runs on whichever thread changed the database; the
// readings are atomics. Everything else belongs to the scan's thread.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/IObserver.h"

namespace orvane::scan {

double UnixMillisecondsNow();
// CPU time of the whole process so far, user and system.
double ProcessCpuSeconds();
// Peak resident size of the process so far.
long PeakResidentKilobytes();

// A device's identity (its hardware address, or its address while that is unknown)
// and the time its record was first added.
using Arrival = std::pair<std::string, double>;

// Notes the time of every added and every updated device record.
class ArrivalClock final : public IObserver {
public:
    // With `keepEach`, each added record's identity and time are kept too (for --timings).
    explicit ArrivalClock(bool keepEach = false) : keepEach_(keepEach) {}
    void Update(int code, const DeviceList& devices) override;

    std::uint64_t Added() const { return added_.load(); }
    std::uint64_t Updated() const { return updated_.load(); }
    double LastAdded() const { return lastAdded_.load(); }
    double LastUpdated() const { return lastUpdated_.load(); }
    std::vector<Arrival> Arrivals() const;

private:
    const bool keepEach_;
    mutable std::mutex lock_;  // guards arrivals_
    std::vector<Arrival> arrivals_;
    std::atomic<std::uint64_t> added_{0};
    std::atomic<std::uint64_t> updated_{0};
    std::atomic<double> lastAdded_{0};
    std::atomic<double> lastUpdated_{0};
};

struct ScanTimings {
    double searchStarted = 0;  // the first search request's start
    double searchEnded = 0;    // the search time over and every reply parsed
    double searchCpuSeconds = 0;
    std::uint64_t devicesAdded = 0;
    double lastDeviceAdded = 0;
    std::vector<Arrival> arrivals;  // each added record, for store-latency runs

    bool checked = false;
    double checkStarted = 0;
    double lastCheckStored = 0;  // the last record the checker wrote back
    std::uint64_t checksFinished = 0;
    double checkCpuSeconds = 0;
    std::uint64_t connected = 0, needLogin = 0, connectionFailed = 0, notChecked = 0;
};

// One JSON object (with the process's peak resident size added).
void WriteTimings(const ScanTimings& timings, std::ostream& out);

}  // namespace orvane::scan
