#include "ui/DeviceFollowUp.h"

#include <algorithm>
#include <optional>

#include "core/DeviceInfoDB.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/DiscoverySettings.h"
#include "search/DiscoveryTargets.h"
#include "search/SearchMessages.h"
#include "platform/UdpSocket.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long one turn of the worker listens for answers.
constexpr auto kListenSlice = 20ms;

// A device found through the maker's search protocol answers it; an ONVIF camera of
// another maker does not.
bool SpeaksSearchProtocol(const DeviceCommonInfo& device)
{
    return device.IsKnownFamily() || device.ONVIFSupport == 0;
}

// Only one device's own address is ever asked: no broadcast, multicast or 0.x.y.z.
bool IsDeviceAddress(std::uint32_t address)
{
    const std::uint32_t first = address >> 24;
    return address != 0xFFFFFFFFu && first != 0 && (first < 224 || first > 239);
}

}  // namespace

DeviceFollowUp::DeviceFollowUp(DeviceInfoDB& database, const ModelCatalog& catalog, Check check,
                               DeviceFollowUpOptions options, SearchAgain searchAgain)
    : database_(database), catalog_(catalog), check_(std::move(check)), options_(options),
      searchAgain_(std::move(searchAgain))
{
    worker_ = std::thread([this] { Run(); });
}

DeviceFollowUp::~DeviceFollowUp()
{
    Stop();
}

void DeviceFollowUp::Stop()
{
    {
        std::lock_guard lock(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

std::size_t DeviceFollowUp::Pending() const
{
    std::lock_guard lock(lock_);
    return pending_;
}

void DeviceFollowUp::AskAgain(const DeviceCommonInfo& device, const std::string& address)
{
    Request request;
    request.device = device;
    request.address = address;
    if (request.address.empty()) {
        // Where the list knows it now; the copy a command held may be older.
        DeviceCommonInfo stored;
        request.address = database_.FindDevice(device, stored) ? stored.Address(DeviceCommonInfo::IP)
                                                               : device.Address(DeviceCommonInfo::IP);
    }
    Queue(std::move(request));
}

void DeviceFollowUp::FollowByHardwareAddress(const DeviceCommonInfo& device)
{
    // Asked at its old address as ever (a setup that kept the address shows at once)...
    AskAgain(device, {});
    if (device.MAC.empty())
        return;  // only its old address can tell
    // ...and looked for wherever it answers until it moves or the follow-up gives up.
    Request request;
    request.device = device;
    DeviceCommonInfo stored;
    request.address = database_.FindDevice(device, stored) ? stored.Address(DeviceCommonInfo::IP)
                                                           : device.Address(DeviceCommonInfo::IP);
    request.anywhere = true;
    Queue(std::move(request));
}

void DeviceFollowUp::Queue(Request request)
{
    request.key = (request.anywhere ? "*" : "") + HardwareAddressKey(request.device.MAC);
    const auto now = Clock::now();
    request.giveUpAt = now + options_.giveUp;
    request.nextAskAt = now;
    {
        std::lock_guard lock(lock_);
        if (stop_)
            return;
        incoming_.push_back(std::move(request));
        ++pending_;
    }
    changed_.notify_all();
}

void DeviceFollowUp::Run()
{
    platform::UdpSocket socket;
    const bool canAsk = socket.Open(false);
    std::vector<Request> active;
    for (;;) {
        {
            std::unique_lock lock(lock_);
            if (active.empty())
                changed_.wait(lock, [this] { return stop_ || !incoming_.empty(); });
            if (stop_)
                return;
            while (!incoming_.empty()) {
                Request request = std::move(incoming_.front());
                incoming_.pop_front();
                // A newer command on the same device replaces what was asked before.
                const auto same = std::find_if(active.begin(), active.end(),
                                               [&](const Request& known) { return known.key == request.key; });
                if (same != active.end()) {
                    *same = std::move(request);
                    --pending_;
                } else {
                    active.push_back(std::move(request));
                }
            }
        }
        const std::size_t before = active.size();
        if (canAsk)
            Serve(active, socket);
        else
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](const Request& request) {
                                            CheckStored(request.device);
                                            return true;
                                        }),
                         active.end());
        const std::size_t done = before - active.size();
        if (done > 0) {
            std::lock_guard lock(lock_);
            pending_ -= done;
        }
    }
}

bool DeviceFollowUp::MovedAway(const Request& request) const
{
    DeviceCommonInfo stored;
    return database_.FindDevice(request.device, stored) && !stored.Address(DeviceCommonInfo::IP).empty() &&
           stored.Address(DeviceCommonInfo::IP) != request.address;
}

void DeviceFollowUp::Serve(std::vector<Request>& requests, platform::UdpSocket& socket)
{
    const auto now = Clock::now();
    std::vector<bool> finished(requests.size(), false);
    bool searchWanted = false;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        Request& request = requests[i];
        if (request.anywhere) {
            // The search's answers move the record (by hardware address); then it is checked there.
            if (MovedAway(request)) {
                CheckStored(request.device);
                finished[i] = true;
            } else {
                searchWanted = true;
            }
            continue;
        }
        std::uint32_t address = 0;
        if (!ParseIpv4Address(request.address, address) || !IsDeviceAddress(address)) {
            CheckStored(request.device);
            finished[i] = true;
            continue;
        }
        if (!SpeaksSearchProtocol(request.device)) {
            // It confirmed its new address itself; the record follows, then a check.
            const std::string& moveTo = request.address;
            database_.MergeDevice(
                request.device,
                [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
                    if (stored == nullptr || stored->Address(DeviceCommonInfo::IP) == moveTo)
                        return std::nullopt;
                    DeviceCommonInfo moved = *stored;
                    moved.Addresses[DeviceCommonInfo::IP] = moveTo;
                    return moved;
                },
                CheckRestart::Yes);
            CheckStored(request.device);
            finished[i] = true;
            continue;
        }
        if (request.nextAskAt <= now) {
            socket.SendTo(address, options_.searchPort, BuildSearchRequest(NewSequence()));
            request.nextAskAt = now + options_.retry;
        }
    }

    if (searchWanted && searchAgain_ && now >= nextSearchAt_) {
        searchAgain_();
        nextSearchAt_ = now + options_.searchEvery;
    }

    // Answers, matched by hardware address (a device answers from its new address).
    const auto listenUntil = Clock::now() + kListenSlice;
    while (Clock::now() < listenUntil) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(listenUntil - Clock::now());
        if (!socket.WaitReadable(std::max(left, 1ms)))
            break;
        std::string datagram;
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        while (socket.Receive(datagram, from, fromPort)) {
            const std::optional<DeviceInfoReading> reading = ReadDeviceInfoReply(datagram);
            if (!reading)
                continue;
            const std::string key = HardwareAddressKey(reading->mac);
            for (std::size_t i = 0; i < requests.size(); ++i) {
                if (!finished[i] && !requests[i].anywhere && requests[i].key == key) {
                    Store(requests[i], datagram);
                    finished[i] = true;
                }
            }
        }
    }

    const auto after = Clock::now();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (finished[i])
            continue;
        if (after >= requests[i].giveUpAt) {
            CheckStored(requests[i].device);  // let the check say what became of it
            continue;
        }
        if (kept != i)
            requests[kept] = std::move(requests[i]);
        ++kept;
    }
    requests.resize(kept);
}

bool DeviceFollowUp::Store(const Request& request, const std::string& reply)
{
    const std::optional<DeviceInfoReading> reading = ReadDeviceInfoReply(reply);
    if (!reading)
        return false;
    // Merged into the record as stored now, and its check started afresh: a check
    // begun before the command probed the old address and must not overwrite this.
    bool known = false;
    database_.MergeDevice(
        request.device,
        [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
            if (stored == nullptr)
                return std::nullopt;
            known = true;
            DeviceCommonInfo merged = *stored;
            MergeDeviceInfo(merged, *reading, false, catalog_, DiscoveryLogins{});  // known: keeps its login
            return merged;
        },
        CheckRestart::Yes);
    if (known)
        CheckStored(request.device);
    return known;
}

void DeviceFollowUp::CheckStored(const DeviceCommonInfo& device)
{
    DeviceCommonInfo stored;
    if (check_ && database_.FindDevice(device, stored))
        check_(stored);
}

}  // namespace orvane
