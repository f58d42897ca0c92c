/*
 * Keeps each notification as a code and its device list, guarded by one mutex so updates from any
 * thread and the test's reads never interleave.
 */
#include "RecordingObserver.h"

namespace orvane::test {

void RecordingObserver::Update(int code, const DeviceList& devices)
{
    std::lock_guard guard(lock_);
    calls_.push_back({code, devices});
}

std::vector<RecordingObserver::Call> RecordingObserver::Calls() const
{
    std::lock_guard guard(lock_);
    return calls_;
}

std::size_t RecordingObserver::Count(int code) const
{
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    for (const Call& call : calls_)
        count += call.code == code ? 1 : 0;
    return count;
}

std::size_t RecordingObserver::DeviceCount(int code) const
{
    std::lock_guard guard(lock_);
    std::size_t count = 0;
    // Sums list sizes: two calls of one code carrying 3 and 2 devices give 5.
    for (const Call& call : calls_)
        count += call.code == code ? call.devices.size() : 0;
    return count;
}

void RecordingObserver::Clear()
{
    std::lock_guard guard(lock_);
    calls_.clear();
}

}  // namespace orvane::test
