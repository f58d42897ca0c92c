/*
 * Carries database changes from the notifying threads to the user-interface thread and hands them
 * over in bounded slices. Push stores a copy and reports whether a drain must be posted, while
 * DrainBegins and DrainAgain keep at most one drain awaited. TakeUpTo moves whole messages or,
 * through frontTaken_, the next devices of a long one, then merges runs of one kind outside the
 * lock. DeviceViewObserver filters notifications before they are queued.
 */
#include "views/DeviceMessageQueue.h"

#include <algorithm>
#include <iterator>

#include "core/DeviceInfoDB.h"

namespace orvane {

namespace {

// Example: added[1], added[1], updated[2], added[1] becomes added[2], updated[2], added[1], so the
// order of kinds is kept and only neighbours merge.
std::vector<DeviceMessage> Merged(std::vector<DeviceMessage> taken)
{
    // Each run of one kind is counted first, so its devices move once into a list
    // of the right size (a slice is often 250 messages of one device each).
    std::vector<DeviceMessage> merged;
    merged.reserve(taken.size());
    for (std::size_t first = 0; first < taken.size();) {
        std::size_t end = first;
        std::size_t devices = 0;
        for (; end < taken.size() && taken[end].code == taken[first].code; ++end)
            devices += taken[end].devices.size();
        // The first message's list is moved in and then grown once to the run's total, so later
        // devices never trigger a reallocation.
        DeviceMessage run{taken[first].code, std::move(taken[first].devices)};
        run.devices.reserve(devices);
        for (std::size_t i = first + 1; i < end; ++i) {
            run.devices.insert(run.devices.end(), std::make_move_iterator(taken[i].devices.begin()),
                               std::make_move_iterator(taken[i].devices.end()));
        }
        merged.push_back(std::move(run));
        first = end;
    }
    return merged;
}

}  // namespace

bool DeviceMessageQueue::Push(int code, const DeviceList& devices)
{
    DeviceMessage message{code, devices};
    std::lock_guard<std::mutex> guard(lock_);
    messages_.push_back(std::move(message));
    // Every push leaves a drain awaited, so only the first push after DrainBegins returns true and
    // later pushes do not wake the thread again.
    const bool wake = !drainAwaited_;
    drainAwaited_ = true;
    return wake;
}

void DeviceMessageQueue::DrainBegins()
{
    std::lock_guard<std::mutex> guard(lock_);
    drainAwaited_ = false;
}

bool DeviceMessageQueue::DrainAgain()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Nothing is left, or a Push during this drain has already woken the thread; posting now would
    // give two drains in one turn.
    if (messages_.empty() || drainAwaited_)
        return false;
    drainAwaited_ = true;
    return true;
}

std::vector<DeviceMessage> DeviceMessageQueue::TakeAll()
{
    // The largest size_t as the limit lets every queued device fit.
    return TakeUpTo(static_cast<std::size_t>(-1));
}

std::vector<DeviceMessage> DeviceMessageQueue::TakeUpTo(std::size_t maxDevices)
{
    std::vector<DeviceMessage> taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A limit of 0 is treated as 1, so a drain always makes progress.
        std::size_t room = std::max<std::size_t>(maxDevices, 1);
        while (room > 0 && !messages_.empty()) {
            DeviceMessage& front = messages_.front();
            const std::size_t left = front.devices.size() - frontTaken_;
            // Example with 250 room: a fresh 100-device message moves whole, leaving 150; a
            // 600-device front then hands out its first 150 and frontTaken_ becomes 150, so the
            // next call resumes at device 150.
            if (frontTaken_ == 0 && left <= room) {
                room -= left;
                taken.push_back(std::move(front));
                messages_.pop_front();
                continue;
            }
            // Part of a long message: its next devices, without moving the rest.
            const std::size_t count = std::min(left, room);
            const auto first = front.devices.begin() + static_cast<std::ptrdiff_t>(frontTaken_);
            taken.push_back(DeviceMessage{
                front.code, DeviceList(std::make_move_iterator(first),
                                       std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)))});
            room -= count;
            frontTaken_ += count;
            // Once its last device is handed out, the message is dropped and the offset resets for
            // the next front.
            if (frontTaken_ == front.devices.size()) {
                messages_.pop_front();
                frontTaken_ = 0;
            }
        }
    }
    // Merging runs after the guard is released, so pushing threads are not blocked by it.
    return Merged(std::move(taken));
}

bool DeviceMessageQueue::Empty() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return messages_.empty();
}

DeviceViewObserver::DeviceViewObserver(DeviceMessageQueue& queue, std::function<void()> wake)
    : queue_(queue), wake_(std::move(wake))
{
}

DeviceViewObserver::~DeviceViewObserver() = default;

void DeviceViewObserver::Update(int code, const DeviceList& devices)
{
    if (devices.empty())
        return;
    if (code != WM_DEVICES_ADDED && code != WM_DEVICES_UPDATED && code != WM_DEVICES_REMOVED)
        return;
    // Push has released its lock by now, so wake runs outside it; true from Push means no drain is
    // posted yet.
    if (queue_.Push(code, devices) && wake_)
        wake_();
}

}  // namespace orvane
