#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/DeviceCommonInfo.h"
#include "core/IObserver.h"

namespace orvane {

// One database change on its way to a view: WM_DEVICES_ADDED, _UPDATED or _REMOVED
// and copies of the records it names.
struct DeviceMessage {
    int code = 0;
    DeviceList devices;
};

// How many devices a window takes from its queue per event-loop turn: small enough
// that a burst of thousands never stalls the window for long, large enough that one
// turn's grid populate and tree sort serve many devices.
inline constexpr std::size_t kDrainSlice = 250;

// Carries database changes from the threads that make them to the user-interface
// thread. Consecutive changes of the same kind are merged into one message, so a
// burst of single-device notifications reaches a view as one batch (one populate
// of the grid, one sort of the tree) while the order of adds, updates and removals
// is kept.
//
// The lock is held only to queue or hand over whole notifications: copying the
// devices and merging the runs happen outside it, so neither side waits while the
// other moves thousands of records.
//
// At most one drain is posted at a time: a second one queued behind the first would
// run in the same turn of the event loop and take a second slice there, which is the
// stall the slices exist to avoid.
//
// Threads: Push from any thread, the rest on the user-interface thread.
class DeviceMessageQueue {
public:
    // Queues a copy of `devices`; true when no drain is awaited, i.e. the caller
    // should wake the user-interface thread to drain the queue (one is then awaited).
    bool Push(int code, const DeviceList& devices);
    // A posted drain runs (whether it takes anything or not): none is awaited now.
    void DrainBegins();
    // After a drain took its slice: true when devices are left and no drain is
    // awaited, so the caller should post the next one (it is then awaited).
    bool DrainAgain();
    // Everything queued so far, oldest first.
    std::vector<DeviceMessage> TakeAll();
    // The oldest messages, naming at most `maxDevices` devices in all (a message is
    // split when needed, its devices kept in order); at least one device when any is
    // queued. A view that drains in slices like this stays responsive while thousands
    // of devices arrive at once, and drains again while !Empty().
    std::vector<DeviceMessage> TakeUpTo(std::size_t maxDevices);
    bool Empty() const;

private:
    mutable std::mutex lock_;
    std::deque<DeviceMessage> messages_;  // as pushed, not merged
    std::size_t frontTaken_ = 0;          // devices of the front message already handed out
    bool drainAwaited_ = false;           // a drain is posted and has not begun
};

// The database observer both views share: an empty list or a code other than the
// three WM_DEVICES_ ones is ignored; anything else is copied into the view's queue, and
// `wake` runs (on the notifying thread, outside any lock) when no drain is awaited,
// so the widget layer posts one drain to its own thread at a time.
class DeviceViewObserver final : public IObserver {
public:
    DeviceViewObserver(DeviceMessageQueue& queue, std::function<void()> wake);
    ~DeviceViewObserver() override;

    void Update(int code, const DeviceList& devices) override;

private:
    DeviceMessageQueue& queue_;
    std::function<void()> wake_;
};

}  // namespace orvane
