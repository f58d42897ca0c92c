#include "views/DeviceMessageQueue.h"

#include "core/DeviceInfoDB.h"

namespace orvane {

bool DeviceMessageQueue::Push(int code, const DeviceList& devices) {
    std::lock_guard<std::mutex> guard(lock_);
    const bool wasEmpty = messages_.empty();
    if (!wasEmpty && messages_.back().code == code) {
        messages_.back().devices.insert(messages_.back().devices.end(), devices.begin(), devices.end());
    } else {
        messages_.push_back(DeviceMessage{code, devices});
    }
    return wasEmpty;
}

std::vector<DeviceMessage> DeviceMessageQueue::TakeAll() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<DeviceMessage> taken;
    taken.swap(messages_);
    return taken;
}

bool DeviceMessageQueue::Empty() const {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_.empty();
}

DeviceViewObserver::DeviceViewObserver(DeviceMessageQueue& queue, std::function<void()> wake)
    : queue_(queue), wake_(std::move(wake)) {}

DeviceViewObserver::~DeviceViewObserver() = default;

void DeviceViewObserver::Update(int code, const DeviceList& devices) {
    if (devices.empty()) return;
    if (code != WM_DEVICES_ADDED && code != WM_DEVICES_UPDATED && code != WM_DEVICES_REMOVED) return;
    if (queue_.Push(code, devices) && wake_) wake_();
}

}  // namespace orvane
