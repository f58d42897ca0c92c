#pragma once

// The object behind one search-library handle (see Nexara.h for the contract).
//
// Threads: every member may be called from any thread but the reply callback's. One
// lock guards the running sessions; it is never held while a session is stopped.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "search/Nexara.h"
#include "search/SearchMessages.h"
#include "search/SearchSession.h"

namespace orvane {


class SearchLibrary {
public:
    SearchLibrary();
    ~SearchLibrary();
    SearchLibrary(const SearchLibrary&) = delete;
    SearchLibrary& operator=(const SearchLibrary&) = delete;

    int Start(std::uint32_t selector, SearchReplyCallback callback, int timeoutMs, void* context);
    int Stop();

    int AssignIp(const std::string& mac, const std::string& currentIp, const std::string& newIp,
                 const AssignNetwork& network = {});
    int Maintenance(int code, const std::string& mac, const std::string& ip);

    // The plans a search would follow now (targets, interfaces); exposed for tests.
    static int MakerPlan(std::chrono::milliseconds linger, const std::string& seq, SearchPlan& plan);
    static int OnvifPlan(std::chrono::milliseconds linger, SearchPlan& plan);
    // Where a search without targets is broadcast: every adapter's subnet broadcast
    // address, and 255.255.255.255 out of every adapter.
    static std::vector<SearchDestination> BroadcastDestinations();

private:
    int StartOne(std::uint32_t kind, SearchReplyCallback callback, int timeoutMs, void* context);
    int RunCommand(const std::string& request, const std::string& seq, const std::string& mac,
                   const std::string& ip);

    std::mutex m_lock;
    std::unique_ptr<SearchSession> m_maker;
    std::unique_ptr<SearchSession> m_onvif;
};

}  // namespace orvane
