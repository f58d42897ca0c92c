#pragma once

// Per-device configuration lists ("/config.txt" of the maker's devices), keyed by
// hardware address, following the device database as its observer.
//
// Threads: every member may be called from any thread. Update runs on whichever
// thread changed the database, SetDeviceConfig on checker workers, GetDeviceConfig
// on the user-interface thread. One lock guards the store; no call holds it while
// calling out, and results are copies.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/IObserver.h"
#include "core/KeyValueList.h"

namespace orvane {

class MorvexDeviceSpec : public IObserver {
public:
    MorvexDeviceSpec() = default;
    ~MorvexDeviceSpec() override;

    // Added and updated devices open an empty list, removed ones drop theirs.
    void Update(int code, const DeviceList& devices) override;

    // Opens an empty list for every record with a MAC that has none yet; an existing
    // list is left as it is, so an update never clears what the checker stored.
    void AddDevices(const DeviceList& devices);
    void RemoveDevices(const DeviceList& devices);

    // Keeps `text` (lines of key=value) as the list of `mac`. Text for an address
    // without a list (not added, or already removed) is dropped.
    void SetDeviceConfig(std::string_view mac, std::string_view text);
    // The list of `mac` into `list`; false when there is none.
    bool GetDeviceConfig(std::string_view mac, KeyValueList& list) const;

private:
    mutable std::mutex lock_;
    // By MAC as the record holds it: each list as the device sent it, parsed when asked
    // for. A parsed list takes four to five times the memory of its text, and the lists
    // are read only for a tooltip.
    // No text yet: the list is empty, as opened.
    std::map<std::string, std::optional<std::string>, std::less<>> store_;
};

}  // namespace orvane
