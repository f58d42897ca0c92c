#pragma once

// Asks devices again right after a command changed them (IDeviceFollowUp): a device of
// the maker's families is sent a search request by unicast to its (new) address, and
// the answer of the device with its hardware address is merged into its record (new
// address, name, version); then, or at once for a device that does not speak the
// search protocol, the device is checked, so its row shows its status. A device that
// does not answer yet (restarting, changing its address) is asked again every
// `retry` until `giveUp`.
//
// A device that may answer anywhere now (FollowByHardwareAddress: it took DHCP, a setup
// or an upgrade) is looked for by its hardware address: every `searchEvery` the
// `searchAgain` hook starts the window's search (which reaches where the discovery
// settings say, by unicast to the targets or by broadcast), whose answers move the
// record; once the stored record shows another address, or at `giveUp`, it is checked.
// Meanwhile it is also asked by unicast at its old address, as any device.
//
// The follow-up itself sends nothing but unicast, to one device's own address.
//
// Threads: AskAgain from any thread; one worker thread of its own does the asking. The
// database and the check function must outlive Stop (or the destructor).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/IDeviceFollowUp.h"

namespace orvane {

class DeviceInfoDB;
class ModelCatalog;
namespace platform {
class UdpSocket;
}

struct DeviceFollowUpOptions {
    std::chrono::milliseconds retry{500};
    std::chrono::milliseconds giveUp{60000};
    std::chrono::milliseconds searchEvery{5000};
    std::uint16_t searchPort = 9760;
};

class DeviceFollowUp final : public IDeviceFollowUp {
public:
    // Checks one record now (DeviceChecker::RunCheck).
    using Check = std::function<void(const DeviceCommonInfo& record)>;
    // Starts a search on the window's thread (it only posts); called on the worker.
    using SearchAgain = std::function<void()>;

    DeviceFollowUp(DeviceInfoDB& database, const ModelCatalog& catalog, Check check, DeviceFollowUpOptions options = {},
                   SearchAgain searchAgain = {});
    ~DeviceFollowUp() override;
    DeviceFollowUp(const DeviceFollowUp&) = delete;
    DeviceFollowUp& operator=(const DeviceFollowUp&) = delete;

    void AskAgain(const DeviceCommonInfo& device, const std::string& address) override;
    void FollowByHardwareAddress(const DeviceCommonInfo& device) override;
    // Ends the worker; devices still waiting are not asked any more.
    void Stop();
    // Devices asked for and not yet answered or given up.
    std::size_t Pending() const;

private:
    struct Request {
        DeviceCommonInfo device;
        std::string address;
        std::string key;  // hardware address key
        std::chrono::steady_clock::time_point giveUpAt;
        std::chrono::steady_clock::time_point nextAskAt;
        bool anywhere = false;  // looked for by its hardware address (FollowByHardwareAddress)
    };
    void Queue(Request request);
    // The stored record of an `anywhere` request moved away from its old address.
    bool MovedAway(const Request& request) const;

    void Run();
    void Serve(std::vector<Request>& requests, platform::UdpSocket& socket);
    // Merges the answer into the stored record and checks it; false when the device is
    // no longer stored.
    bool Store(const Request& request, const std::string& reply);
    void CheckStored(const DeviceCommonInfo& device);

    DeviceInfoDB& database_;
    const ModelCatalog& catalog_;
    Check check_;
    DeviceFollowUpOptions options_;
    SearchAgain searchAgain_;
    std::chrono::steady_clock::time_point nextSearchAt_{};  // worker only

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Request> incoming_;  // guarded by lock_
    std::size_t pending_ = 0;       // guarded by lock_
    bool stop_ = false;             // guarded by lock_
    std::thread worker_;
};

}  // namespace orvane
