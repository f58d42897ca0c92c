#pragma once

// Internal to the checker: enters a probe's client object in the checker's table of
// running probes for the life of the probe, so AbortRunningProbes can reach it.
// Declare it after the client object, so it unregisters before the client dies.

#include <map>
#include <mutex>
#include <thread>

#include "checking/DeviceChecker.h"

namespace orvane {

class DeviceChecker::Registration {
public:
    Registration(DeviceChecker& checker, CHTTPRequest* request)
        : Registration(checker, checker.runningWebRequests_, request)
    {
    }
    Registration(DeviceChecker& checker, COnvifManage* session)
        : Registration(checker, checker.runningOnvifSessions_, session)
    {
    }
    ~Registration()
    {
        std::lock_guard lock(checker_.lock_);
        erase_();
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    template <class Client>
    Registration(DeviceChecker& checker, std::map<std::thread::id, Client*>& table, Client* client) : checker_(checker)
    {
        const std::thread::id self = std::this_thread::get_id();
        {
            std::lock_guard lock(checker.lock_);
            table.insert_or_assign(self, client);
        }
        erase_ = [&table, self] { table.erase(self); };
    }

    DeviceChecker& checker_;
    std::function<void()> erase_;  // runs under checker_.lock_
};

}  // namespace orvane
