#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "core/IObserver.h"

namespace orvane::test {

// Records every notification of the subject it is attached to, from any thread.
class RecordingObserver : public IObserver {
public:
    struct Call {
        int code;
        DeviceList devices;
    };
    void Update(int code, const DeviceList& devices) override;
    std::vector<Call> Calls() const;
    // Notifications of `code`, and the devices they carried together.
    std::size_t Count(int code) const;
    std::size_t DeviceCount(int code) const;
    void Clear();

private:
    mutable std::mutex lock_;
    std::vector<Call> calls_;
};

}  // namespace orvane::test
