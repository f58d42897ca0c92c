#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "report/SiteReport.h"

namespace orvane {

class IDeviceFollowUp;

// The device finder and the device checker as the main frame uses them: the
// search-library handle it lends to the views, searches started and stopped, the
// checker started once and stopped at exit. The stops wait for background threads;
// the frame calls them through GuiWait, so its views go on applying the device
// notifications posted to them (`drain`, when given, is called while they wait).
//
// Threads: user-interface thread only.
class IDiscoveryService {
public:
    using Drain = std::function<void()>;

    virtual ~IDiscoveryService() = default;

    virtual std::uintptr_t SearchHandle() const = 0;
    // kind: kSearchProtocolMaker or kSearchProtocolOnvif (core/SearchProtocol.h).
    virtual bool StartSearch(std::uint32_t kind) = 0;
    virtual bool StopSearch(const Drain& drain) = 0;
    virtual void StartChecking() = 0;
    virtual bool StopChecking(const Drain& drain) = 0;
    // When the checker last finished a check of the device; none when it never did.
    virtual std::optional<CheckTime> LastCheckTime(const DeviceCommonInfo& /*device*/) const { return std::nullopt; }
    // Asks devices again right after a command changed them; null: nobody does. It
    // stops with the checker.
    virtual IDeviceFollowUp* FollowUp() { return nullptr; }
    // Checks the stored record of `device` now, on the calling thread (a command's, never
    // the window's), and gives its status then; nothing when it is not stored or there
    // is no checker.
    virtual std::optional<DeviceStatus> CheckNow(const DeviceCommonInfo& /*device*/) { return std::nullopt; }
    // What the searches told the user (devices the system hides from them, an address
    // announcing too many devices), the latest last; empty when nothing.
    virtual std::string SearchNotice() const { return {}; }
    // `listener` is called, on any thread, whenever SearchNotice changed; it must only
    // post to its own thread. An empty one ends the calls.
    virtual void SetNoticeListener(const std::function<void()>& /*listener*/) {}
};

}  // namespace orvane
