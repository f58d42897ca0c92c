#pragma once

// One running search of one protocol: a thread that sends the plan's requests in
// rounds, paced, and hands every reply its filter accepts to the callback.
//
// Threads: Start and Stop belong to the owner (the library instance); the callback runs
// on the session's own thread. Stop returns once the thread has ended, so no callback
// runs after it; it never waits longer than one poll step (50 ms) plus a callback.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "search/Nexara.h"

namespace orvane {

struct SearchDestination {
    std::uint32_t address = 0;  // host byte order
    std::uint16_t port = 0;
    bool multicast = false;
    std::uint32_t multicastInterface = 0;  // the interface address multicast leaves by
    // Not 0: the datagram leaves by this interface, from `sourceAddress` (the limited
    // broadcast out of one adapter).
    unsigned interfaceIndex = 0;
    std::uint32_t sourceAddress = 0;
};

struct SearchPlan {
    std::uint32_t kind = 0;  // the reply kind handed to the callback
    bool broadcast = false;  // some destinations are broadcast addresses
    std::vector<SearchDestination> destinations;
    std::vector<std::string> messages;  // a round sends each message to each destination
    // When each round may start, counted from the start of the search. A round never
    // starts before the one before it has gone out completely.
    std::vector<std::chrono::milliseconds> rounds;
    int rate = 5000;                          // datagrams per second
    int burst = 32;                           // datagrams that may leave at once
    std::chrono::milliseconds linger{10000};  // listening after the last request
    // Replies from senders off every subnet are dropped by the system (ReversePathFilter.h):
    // the session hears them through a PacketTap, from `tapRemotePort`, when it may,
    // and otherwise hands `hiddenNotice` to the callback (kind kSearchNotice) once.
    bool tapForeignReplies = false;
    std::uint16_t tapRemotePort = 0;
    std::string hiddenNotice;
};

// Decides which datagrams are handed over; runs on the session thread only.
class IReplyFilter {
public:
    virtual ~IReplyFilter() = default;
    virtual bool Accept(std::string_view datagram) = 0;
};

class SearchSession {
public:
    SearchSession(SearchPlan plan, std::unique_ptr<IReplyFilter> filter, SearchReplyCallback callback, void* context);
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // Opens the socket and starts the thread; false when no socket could be opened.
    bool Start();
    void Stop();
    // How many requests went out (for tests and the benchmark).
    std::uint64_t SentCount() const { return sent_.load(); }

private:
    void Run();

    SearchPlan plan_;
    std::unique_ptr<IReplyFilter> filter_;
    SearchReplyCallback callback_;
    void* context_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
    struct Socket;
    std::unique_ptr<Socket> socket_;
};

// Filters of the two protocols.
std::unique_ptr<IReplyFilter> MakeMakerSearchFilter(std::string seq);
std::unique_ptr<IReplyFilter> MakeProbeMatchesFilter();

}  // namespace orvane
