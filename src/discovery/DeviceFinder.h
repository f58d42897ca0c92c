#pragma once

// Drives the search library and turns what it hears into records in the device
// database.
//
// Replies arrive on the library's threads; there the finder only copies them into its
// queue (dropping one whose identical twin is still waiting). One worker thread per
// search hands queued replies to a thread pool whose workers parse them
// (ParseDeviceInfoReply, ParseWsDiscoveryReply) and store the device through the
// database's MergeDevice (look-up, merge and store in one step): each reply carries the
// number of the search it was heard in, and is stored only while that search is the
// current one, so a reply heard before the user started a new search never reaches the
// database.
//
// Another maker's camera heard through WS-Discovery is stored at once without its
// hardware address; the ONVIF look-up of it (LearnHardwareAddress) waits in a queue of
// its own for a second pool, once per device and login in a search, and stores what it
// reads as an update of the same record. So a device that answers slowly, or refuses
// its logins, never delays the storing of the devices heard after it.
//
// Threads: construct, StartSearch, StopSearch and destroy on one thread (the user
// interface's). EnqueueReply, OnSearchReply, AddIfCurrent, UpdateIfCurrent and the
// read-only members may be called from any thread. Database observers run on the pool
// workers, after the database has released its lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "discovery/DiscoverySettings.h"
#include "discovery/IDiscoveryContext.h"
#include "search/DiscoveryTargets.h"
#include "search/Nexara.h"

namespace orvane {

class DeviceCommonInfo;
class DeviceInfoDB;
class ModelCatalog;

// The search-library calls the finder makes; tests put their own in place.
struct SearchLibraryApi {
    std::function<SearchHandle()> initialize;
    std::function<int(SearchHandle)> destroy;
    // Empty: the library is left as it is (a stand-in that sends nothing).
    std::function<int(SearchHandle, const SearchReach&)> setReach;
    std::function<int(SearchHandle, std::uint32_t, SearchReplyCallback, int, void*)> start;
    std::function<int(SearchHandle)> stop;

    // The Nexara_* functions.
    static SearchLibraryApi Nexara();
};

struct DeviceFinderOptions {
    // The model list, shared read-only; null: the finder loads modelListPath (empty:
    // "ModelList.xml" in the current directory).
    std::shared_ptr<const ModelCatalog> catalog;
    std::string modelListPath;
    SearchLibraryApi library = SearchLibraryApi::Nexara();
    // Where searches and the maker's commands through Handle() go, and how fast. Without
    // targets a search broadcasts and multicasts on every adapter: tests and demos always
    // name targets (127.x.y.z addresses).
    SearchReach reach;
    // The logins a device the search finds for the first time starts with.
    DiscoveryLogins logins;
    // How WS-Discovery answers without the maker's endpoint get their hardware address;
    // empty: the device's ONVIF service (GetNetworkInterfaces).
    std::function<HardwareAddressAnswer(const DeviceCommonInfo&)> askHardwareAddress;
    // The logins that look-up tries after the device's own, read at each look-up (they
    // may change while the finder lives); empty: none.
    std::function<std::vector<LookupLogin>()> siteLogins;
    // Told, on a pool thread, of a device that refused every login its look-up offered
    // (more than one); empty: nobody is told.
    std::function<void(const DeviceCommonInfo&)> lookupRefused;
    // Told, once a search each, a sentence for the user about what the search cannot do
    // (replies the system hides, an address announcing too many devices), on the
    // library's or a pool thread; empty: nobody is told.
    std::function<void(const std::string&)> notice;
    int workerCount = 0;        // pool workers; 0: the pool's default (twice the processors)
    int lookupWorkerCount = 0;  // hardware-address look-ups at once; 0: kLookupWorkers
    // StopSearch waits at most this long for the worker, then lets it end on its own.
    std::chrono::milliseconds stopTimeout{10000};
    // A stopping worker lets parses already running finish for at most this long.
    std::chrono::milliseconds drainTimeout{3000};
};

class DeviceFinder {
public:
    // Called while StopSearch waits: the GUI layer dispatches the device notifications it
    // posted to its own thread (WM_DEVICES_ADDED and the like), so nothing waits on a blocked window.
    using DrainHook = std::function<void()>;
    // Passed to Nexara_Start: a search listens this long after its last request.
    static constexpr int kSearchTimeoutMs = 10000;
    // Replies waiting beyond this many, or beyond this many bytes, are dropped (a flood
    // must not exhaust memory). A reply of a device's ordinary size may use a reserve
    // beyond the byte bound, so a flood of large replies cannot crowd out the devices.
    static constexpr std::size_t kMaxQueuedReplies = 131072;
    static constexpr std::size_t kMaxQueuedBytes = std::size_t{16} << 20;
    static constexpr std::size_t kOrdinaryReplyBytes = 4096;
    static constexpr std::size_t kOrdinaryReserveBytes = std::size_t{8} << 20;
    // Hardware-address look-ups run on workers of their own, this many at once; they
    // mostly wait for devices. Look-ups waiting beyond kMaxQueuedLookups, or beyond
    // kMaxLookupsPerSearch in one search, are not made (the device stays stored).
    static constexpr int kLookupWorkers = 8;
    static constexpr std::size_t kMaxQueuedLookups = 8192;
    static constexpr std::size_t kMaxLookupsPerSearch = 65536;
    // The devices one source address may announce in a search. A recorder answers for
    // itself and the cameras behind it, and the largest of the model list records 64
    // channels; twice that leaves room for any recorder while a host that invents a
    // device in every reply makes no more than this many records. Beyond it the
    // address's new devices are dropped and the user is told once (of at most
    // kMaxFloodNotices addresses a search).
    static constexpr std::size_t kMaxDevicesPerSource = 128;
    static constexpr std::size_t kMaxFloodNotices = 8;

    explicit DeviceFinder(DeviceInfoDB* database);
    DeviceFinder(DeviceInfoDB* database, DeviceFinderOptions options);
    virtual ~DeviceFinder();
    DeviceFinder(const DeviceFinder&) = delete;
    DeviceFinder& operator=(const DeviceFinder&) = delete;

    // Starts a search of `kind` (kSearchProtocolMaker or kSearchProtocolOnvif). The first
    // call of a search empties the queue and starts the worker; a second one (the other
    // protocol) joins the running search. False when the library could not be opened or
    // refused the search (targets that do not parse, no socket).
    bool StartSearch(std::uint32_t kind);
    // Replaces the reach and the logins of the options (the user changed the settings):
    // the reach applies to the library at once, the logins to devices found from now on.
    // False when the targets do not parse (a search then fails to start).
    bool Reconfigure(const SearchReach& reach, const DiscoveryLogins& logins);
    // Ends the search: clears Searching, stops the library, aborts ONVIF look-ups in
    // progress and waits for the worker (calling `drain` about every 50 ms) at most
    // stopTimeout. Replies still queued are discarded. False when the library could
    // not be opened.
    bool StopSearch(const DrainHook& drain = {});
    bool Searching() const;

    // The library handle, shared with the views for their commands; 0 when it failed.
    SearchHandle Handle() const { return handle_; }
    const ModelCatalog& Catalog() const;

    // The number of the current (or last) search: 0 before the first, then one more at
    // each StartSearch that begins a search.
    std::int32_t SearchGeneration() const;
    // Store `record` only while searching and `generation` is the current search's.
    bool AddIfCurrent(const DeviceCommonInfo& record, std::int32_t generation);
    bool UpdateIfCurrent(const DeviceCommonInfo& record, std::int32_t generation);

    // Queues a copy of a reply heard from `source` (host byte order; 0: not known); false
    // while not searching or when an identical reply of the same kind and source is
    // still waiting.
    bool EnqueueReply(std::uint32_t kind, std::string_view text, std::int32_t generation, std::uint32_t source = 0);
    // The library's callback; `context` is the finder. A notice (kSearchNotice) goes to
    // the options' notice, once a search.
    static void OnSearchReply(std::uint32_t kind, const char* text, std::uint32_t source, void* context);

    std::size_t QueuedReplies() const;
    // What the queued replies cost, their texts and their bookkeeping.
    std::size_t QueuedBytes() const;
    // Waits until no reply is queued or being parsed and no look-up waits or runs; false
    // when `timeout` passed first.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

    // What the parsers work against (for running them on the finder's database directly).
    IDiscoveryContext& Context();

private:
    class State;
    struct WorkerSignal;
    struct BusyToken;

    std::shared_ptr<State> state_;
    DeviceFinderOptions options_;
    SearchHandle handle_ = 0;
    std::thread worker_;
    std::shared_ptr<WorkerSignal> signal_;
};

}  // namespace orvane
