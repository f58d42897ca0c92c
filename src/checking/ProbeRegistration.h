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
        : Registration(checker, checker.m_runningWebRequests, request)
    {
    }
    Registration(DeviceChecker& checker, COnvifManage* session)
        : Registration(checker, checker.m_runningOnvifSessions, session)
    {
    }
    ~Registration()
    {
        std::lock_guard lock(m_checker.m_lock);
        m_erase();
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    template <class Client>
    Registration(DeviceChecker& checker, std::map<std::thread::id, Client*>& table, Client* client)
        : m_checker(checker)
    {
        const std::thread::id self = std::this_thread::get_id();
        {
            std::lock_guard lock(checker.m_lock);
            table.insert_or_assign(self, client);
        }
        m_erase = [&table, self] { table.erase(self); };
    }

    DeviceChecker& m_checker;
    std::function<void()> m_erase;  // runs under m_checker.m_lock
};

}  // namespace orvane
