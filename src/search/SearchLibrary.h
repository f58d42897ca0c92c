#pragma once

// The object behind one search-library handle (see Nexara.h for the contract).
//
// Threads: every member may be called from any thread but the reply callback's. One
// lock guards the reach and the running sessions; it is never held while a session is
// stopped.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "search/DiscoveryTargets.h"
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

    // Where later searches and the maker's commands go. A list that does not parse is
    // kept (every later search and command refuses it: nothing falls back to broadcast)
    // and answered with kNexaraBadTargets.
    int SetReach(SearchReach reach);
    SearchReach Reach() const;

    int Start(std::uint32_t selector, SearchReplyCallback callback, int timeoutMs, void* context);
    int Stop();

    int AssignIp(const std::string& mac, const std::string& currentIp, const std::string& newIp,
                 const AssignNetwork& network = {});
    int Maintenance(int code, const std::string& mac, const std::string& ip);

    // The plans a search with `reach` would follow now (targets, interfaces); exposed for tests.
    static int MakerPlan(const SearchReach& reach, std::chrono::milliseconds linger, const std::string& seq,
                         SearchPlan& plan);
    static int OnvifPlan(const SearchReach& reach, std::chrono::milliseconds linger, SearchPlan& plan);
    // Where a search without targets is broadcast: every adapter's subnet broadcast
    // address, and 255.255.255.255 out of every adapter.
    static std::vector<SearchDestination> BroadcastDestinations();

private:
    int StartOne(std::uint32_t kind, SearchReplyCallback callback, int timeoutMs, void* context);
    int RunCommand(const std::string& request, const std::string& seq, const std::string& mac, const std::string& ip);

    mutable std::mutex lock_;
    SearchReach reach_;
    std::unique_ptr<SearchSession> maker_;
    std::unique_ptr<SearchSession> onvif_;
};

}  // namespace orvane
