#include "views/DeviceMessageQueue.h"

#include <algorithm>
#include <iterator>

#include "core/DeviceInfoDB.h"

namespace orvane {

bool DeviceMessageQueue::Push(int code, const DeviceList& devices)
{
    std::lock_guard<std::mutex> guard(lock_);
    const bool wasEmpty = messages_.empty();
    if (!wasEmpty && messages_.back().code == code) {
        messages_.back().devices.insert(messages_.back().devices.end(), devices.begin(), devices.end());
    } else {
        messages_.push_back(DeviceMessage{code, devices});
    }
    return wasEmpty;
}

std::vector<DeviceMessage> DeviceMessageQueue::TakeAll()
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<DeviceMessage> taken;
    taken.swap(messages_);
    return taken;
}

std::vector<DeviceMessage> DeviceMessageQueue::TakeUpTo(std::size_t maxDevices)
{
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<DeviceMessage> taken;
    std::size_t room = std::max<std::size_t>(maxDevices, 1);
    std::size_t whole = 0;
    for (; whole < messages_.size() && messages_[whole].devices.size() <= room; ++whole)
        room -= messages_[whole].devices.size();
    taken.assign(std::make_move_iterator(messages_.begin()),
                 std::make_move_iterator(messages_.begin() + static_cast<std::ptrdiff_t>(whole)));
    messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(whole));
    if (room > 0 && !messages_.empty()) {
        DeviceList& rest = messages_.front().devices;
        DeviceMessage part{messages_.front().code, {}};
        part.devices.assign(std::make_move_iterator(rest.begin()),
                            std::make_move_iterator(rest.begin() + static_cast<std::ptrdiff_t>(room)));
        rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(room));
        taken.push_back(std::move(part));
    }
    return taken;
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
    if (queue_.Push(code, devices) && wake_)
        wake_();
}

}  // namespace orvane
