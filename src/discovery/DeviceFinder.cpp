#include "discovery/DeviceFinder.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/DeviceCommonInfo.h"
#include "core/DeviceInfoDB.h"
#include "core/ModelCatalog.h"
#include "core/ThreadPool.h"
#include "discovery/DeviceInfoReply.h"
#include "discovery/IDiscoveryContext.h"
#include "discovery/OnvifHardwareAddress.h"
#include "discovery/WsDiscoveryReply.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kQueuePoll = 100ms;
constexpr auto kStopStep = 50ms;

struct ReplyItem {
    std::uint32_t kind = 0;
    std::string text;
    std::int32_t generation = 0;
    std::size_t hash = 0;
    std::uint32_t source = 0;  // the address it came from, host byte order; 0: not known
};

// What one queued reply costs beyond its text (item, deque slot, hash entry).
constexpr std::size_t kItemOverhead = 96;

std::size_t CostOf(const ReplyItem& item)
{
    return item.text.size() + kItemOverhead;
}

std::size_t HashOf(std::uint32_t kind, std::string_view text)
{
    return std::hash<std::string_view>{}(text) ^ (static_cast<std::size_t>(kind) * 0x9E3779B97F4A7C15ull);
}

// A device stored without its hardware address, waiting for the look-up of it.
struct LookupItem {
    DeviceCommonInfo record;
    std::int32_t generation = 0;
};

// One look-up per device and login in a search: a device heard again (every probe is
// sent more than once) is not asked again, and never offered the same refused login
// twice; a login the user gave it meanwhile is a new look-up.
std::string LookupKey(const DeviceCommonInfo& record)
{
    std::string key =
        record.EndpointReference.empty() ? "s " + record.ONVIFServiceURI : "e " + record.EndpointReference;
    key += '\n';
    key += record.UserName;
    key += '\n';
    key += record.Password;
    return key;
}

}  // namespace

SearchLibraryApi SearchLibraryApi::Nexara()
{
    SearchLibraryApi api;
    api.initialize = [] { return Nexara_Initialize(); };
    api.destroy = [](SearchHandle handle) { return Nexara_Destroy(handle); };
    api.setReach = [](SearchHandle handle, const SearchReach& reach) {
        return Nexara_SetReach(handle, reach.targets.c_str(), reach.unicastRate);
    };
    api.start = [](SearchHandle handle, std::uint32_t kind, SearchReplyCallback callback, int timeout, void* context) {
        return Nexara_Start(handle, kind, callback, timeout, context);
    };
    api.stop = [](SearchHandle handle) { return Nexara_Stop(handle); };
    return api;
}

// Everything a worker or a pool task touches. Tasks and workers hold it by shared
// pointer, so one that outlives a stop that stopped waiting for it never touches a
// destroyed finder; with Searching clear it touches nothing else either.
class DeviceFinder::State : public IDiscoveryContext {
public:
    State(DeviceInfoDB* database, std::function<HardwareAddressAnswer(const DeviceCommonInfo&)> ask,
          std::function<std::vector<LookupLogin>()> logins, std::function<void(const DeviceCommonInfo&)> refused,
          std::function<void(const std::string&)> notice)
        : database(database), ask(std::move(ask)), logins(std::move(logins)), refused(std::move(refused)),
          notice(std::move(notice))
    {
    }

    bool Searching() const override { return searching.load(); }
    const ModelCatalog& Catalog() const override { return *catalog; }

    DiscoveryLogins NewDeviceLogins() const override
    {
        std::lock_guard guard(newDeviceLoginsLock);
        return newDeviceLogins;
    }

    void SetNewDeviceLogins(const DiscoveryLogins& given)
    {
        std::lock_guard guard(newDeviceLoginsLock);
        newDeviceLogins = given;
    }

    bool Current(std::int32_t stamp) const { return searching.load() && stamp == generation.load(); }

    bool AddIfCurrent(const DeviceCommonInfo& record, std::int32_t stamp)
    {
        return database && Current(stamp) && database->AddDevice(record);
    }

    bool UpdateIfCurrent(const DeviceCommonInfo& record, std::int32_t stamp)
    {
        return database && Current(stamp) && database->UpdateDevice(record);
    }

    bool MergeAndStore(const DeviceCommonInfo& lookup, const Merge& merge, std::int32_t stamp) override
    {
        if (!database || !Current(stamp))
            return false;
        // The database looks up, merges and stores in one step, so two replies of one
        // device (one per protocol), a check result and a command never overwrite each
        // other's fields.
        return database->MergeDevice(lookup, [&](const DeviceCommonInfo* stored) -> std::optional<DeviceCommonInfo> {
            if (!Current(stamp))
                return std::nullopt;
            return merge(stored);
        }) != MergeOutcome::NotStored;
    }

    HardwareAddressAnswer AskHardwareAddress(const DeviceCommonInfo& record, bool passwordInClear) override
    {
        if (!searching.load())
            return {};
        return ask ? ask(record) : onvif.Ask(record, passwordInClear);
    }

    bool LookUpHardwareAddress(const DeviceCommonInfo& stored, std::int32_t stamp) override
    {
        std::string key = LookupKey(stored);
        {
            std::lock_guard guard(queueLock);
            // Beyond the bounds (a flood of answers naming distinct devices) the device
            // stays stored without its hardware address; a check still reaches it.
            if (!Current(stamp) || lookups.size() >= kMaxQueuedLookups || lookedUp.size() >= kMaxLookupsPerSearch)
                return false;
            if (!lookedUp.insert(std::move(key)).second)
                return false;
            lookups.push_back(LookupItem{stored, stamp});
        }
        queueChanged.notify_all();
        return false;  // not yet: the look-up's store is an update of its own
    }

    std::vector<LookupLogin> SiteLogins() const override { return logins ? logins() : std::vector<LookupLogin>{}; }

    void NoteLookupRefused(const DeviceCommonInfo& record) override
    {
        if (refused && searching.load())
            refused(record);
    }

    bool AdmitDevice(std::uint32_t source, const std::string& identity) override
    {
        if (source == 0)
            return true;
        bool tell = false;
        {
            std::lock_guard guard(announcedLock);
            auto& devices = announced[source];
            if (devices.count(identity))
                return true;
            if (devices.size() < kMaxDevicesPerSource) {
                devices.insert(identity);
                return true;
            }
            tell = flooding.insert(source).second && flooding.size() <= kMaxFloodNotices;
        }
        if (tell)
            Notice("Ignoring devices announced by " + FormatIpv4Address(source) + " beyond the first " +
                   std::to_string(kMaxDevicesPerSource) + ": one address never answers for that many devices.");
        return false;
    }

    // Tells the user `text` once in a search.
    void Notice(const std::string& text)
    {
        {
            std::lock_guard guard(announcedLock);
            if (!searching.load() || !told.insert(text).second)
                return;
        }
        if (notice)
            notice(text);
    }

    void ClearAnnounced()
    {
        std::lock_guard guard(announcedLock);
        announced.clear();
        flooding.clear();
        told.clear();
    }

    void Process(const ReplyItem& item)
    {
        if (!searching.load())
            return;
        if (item.kind == kSearchProtocolOnvif)
            ParseWsDiscoveryReply(*this, item.text, item.generation, item.source);
        else if (item.kind == kSearchProtocolMaker)
            ParseDeviceInfoReply(*this, item.text, item.generation, item.source);
    }

    void LookUp(const LookupItem& item)
    {
        if (Current(item.generation))
            LearnHardwareAddress(*this, item.record, item.generation);
    }

    void ClearQueue()
    {
        std::lock_guard guard(queueLock);
        queue.clear();
        queued.clear();
        queuedBytes = 0;
        lookups.clear();
        lookedUp.clear();
    }

    bool Idle() const
    {
        std::lock_guard guard(queueLock);
        return queue.empty() && busy.load() == 0 && lookups.empty() && lookupsBusy.load() == 0;
    }

    DeviceInfoDB* database;
    std::shared_ptr<const ModelCatalog> catalog;  // never null after construction
    mutable std::mutex newDeviceLoginsLock;       // guards newDeviceLogins; taken by pool workers
    DiscoveryLogins newDeviceLogins;
    std::atomic<bool> searching{false};
    std::function<HardwareAddressAnswer(const DeviceCommonInfo&)> ask;
    std::function<std::vector<LookupLogin>()> logins;
    std::function<void(const DeviceCommonInfo&)> refused;
    std::function<void(const std::string&)> notice;
    OnvifHardwareAddress onvif;

    // What each source address announced in this search, and what the user was told.
    std::mutex announcedLock;
    std::unordered_map<std::uint32_t, std::unordered_set<std::string>> announced;
    std::unordered_set<std::uint32_t> flooding;
    std::unordered_set<std::string> told;

    mutable std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<ReplyItem> queue;
    std::unordered_multiset<std::size_t> queued;  // hashes of queued replies
    std::size_t queuedBytes = 0;                  // CostOf every queued reply
    std::atomic<int> busy{0};                     // replies taken but not yet parsed
    std::deque<LookupItem> lookups;               // waiting for a look-up worker
    std::unordered_set<std::string> lookedUp;     // LookupKey of every look-up of this search
    std::atomic<int> lookupsBusy{0};              // look-ups taken but not yet done
    // Counts the searches; a reply carries the count of the search it was heard in and
    // is stored only while that search is the current one.
    std::atomic<std::int32_t> generation{0};
};

struct DeviceFinder::WorkerSignal {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;

    void Finish()
    {
        {
            std::lock_guard guard(lock);
            done = true;
        }
        changed.notify_all();
    }
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, timeout, [this] { return done; });
    }
};

// Counts a reply (or a look-up) as busy from its take until its task has run or was
// discarded, and wakes the worker when a pool worker becomes free.
struct DeviceFinder::BusyToken {
    BusyToken(std::shared_ptr<State> state, std::atomic<int>& count) : state(std::move(state)), count(count)
    {
        ++count;
    }
    ~BusyToken()
    {
        {
            // Under the queue's lock: the worker tests the count under it before it
            // sleeps, so a worker freed between that test and the sleep cannot go
            // unnoticed (which would leave the queue waiting for the next poll, 100 ms).
            std::lock_guard guard(state->queueLock);
            --count;
        }
        state->queueChanged.notify_all();
    }
    BusyToken(const BusyToken&) = delete;
    BusyToken& operator=(const BusyToken&) = delete;
    std::shared_ptr<State> state;
    std::atomic<int>& count;  // a member of `state`
};

DeviceFinder::DeviceFinder(DeviceInfoDB* database) : DeviceFinder(database, DeviceFinderOptions{}) {}

DeviceFinder::DeviceFinder(DeviceInfoDB* database, DeviceFinderOptions options)
    : state_(std::make_shared<State>(database, options.askHardwareAddress, options.siteLogins, options.lookupRefused,
                                     options.notice)),
      options_(std::move(options))
{
    if (options_.library.initialize)
        handle_ = options_.library.initialize();
    if (handle_ != 0 && options_.library.setReach)
        options_.library.setReach(handle_, options_.reach);
    state_->SetNewDeviceLogins(options_.logins);
    // A missing model list leaves the catalog empty: devices are still found.
    state_->catalog = options_.catalog ? options_.catalog : ModelCatalog::LoadShared(options_.modelListPath);
}

bool DeviceFinder::Reconfigure(const SearchReach& reach, const DiscoveryLogins& logins)
{
    options_.reach = reach;
    options_.logins = logins;
    state_->SetNewDeviceLogins(logins);
    if (handle_ == 0 || !options_.library.setReach)
        return true;
    return options_.library.setReach(handle_, reach) == kNexaraOk;
}

DeviceFinder::~DeviceFinder()
{
    if (Searching())
        StopSearch();
    if (handle_ != 0 && options_.library.destroy)
        options_.library.destroy(handle_);
    handle_ = 0;
    if (worker_.joinable())
        worker_.join();
}

bool DeviceFinder::Searching() const
{
    return state_->searching.load();
}

const ModelCatalog& DeviceFinder::Catalog() const
{
    return *state_->catalog;
}

IDiscoveryContext& DeviceFinder::Context()
{
    return *state_;
}

std::int32_t DeviceFinder::SearchGeneration() const
{
    return state_->generation.load();
}

bool DeviceFinder::AddIfCurrent(const DeviceCommonInfo& record, std::int32_t generation)
{
    return state_->AddIfCurrent(record, generation);
}

bool DeviceFinder::UpdateIfCurrent(const DeviceCommonInfo& record, std::int32_t generation)
{
    return state_->UpdateIfCurrent(record, generation);
}

bool DeviceFinder::StartSearch(std::uint32_t kind)
{
    if (handle_ == 0)
        return false;
    if (!state_->searching.load()) {
        if (worker_.joinable())
            worker_.join();
        state_->ClearQueue();
        state_->ClearAnnounced();
        state_->onvif.Resume();
        ++state_->generation;
        state_->searching = true;
        signal_ = std::make_shared<WorkerSignal>();
        worker_ = std::thread([state = state_, signal = signal_, workers = options_.workerCount,
                               lookupWorkers = options_.lookupWorkerCount, drainTimeout = options_.drainTimeout] {
            ThreadPool pool;
            if (workers > 0)
                pool.Start(workers);
            else
                pool.Start();
            // Look-ups wait on devices, not on the processor: a pool of their own, so the
            // parses (and with them the storing of every device heard) never wait for one.
            ThreadPool lookupPool;
            lookupPool.Start(lookupWorkers > 0 ? lookupWorkers : kLookupWorkers);
            const int workerCount = pool.WorkerCount();
            const int lookupCount = lookupPool.WorkerCount();
            // Under the queue's lock. A look-up waits while replies wait to be stored, but
            // one always runs, so a stream of replies cannot hold every look-up back.
            const auto replyReady = [&] { return !state->queue.empty() && state->busy.load() < workerCount; };
            const auto lookupReady = [&] {
                const int running = state->lookupsBusy.load();
                return !state->lookups.empty() && running < lookupCount && (running == 0 || state->queue.empty());
            };
            while (state->searching.load()) {
                std::optional<ReplyItem> item;
                std::shared_ptr<BusyToken> token;
                std::optional<LookupItem> lookup;
                std::shared_ptr<BusyToken> lookupToken;
                {
                    // A reply leaves the queue only when a pool worker is free for it, so
                    // replies wait here, where a repeat of a waiting reply is dropped.
                    std::unique_lock guard(state->queueLock);
                    state->queueChanged.wait_for(
                        guard, kQueuePoll, [&] { return !state->searching.load() || replyReady() || lookupReady(); });
                    // The take fails once the search was stopped meanwhile.
                    if (!state->searching.load())
                        continue;
                    if (replyReady()) {
                        item = std::move(state->queue.front());
                        state->queue.pop_front();
                        state->queuedBytes -= CostOf(*item);
                        if (auto found = state->queued.find(item->hash); found != state->queued.end())
                            state->queued.erase(found);
                        token = std::make_shared<BusyToken>(state, state->busy);
                    }
                    if (lookupReady()) {
                        lookup = std::move(state->lookups.front());
                        state->lookups.pop_front();
                        lookupToken = std::make_shared<BusyToken>(state, state->lookupsBusy);
                    }
                }
                if (item)
                    pool.Submit([state, token, reply = std::move(*item)] { state->Process(reply); });
                if (lookup)
                    lookupPool.Submit([state, lookupToken, asked = std::move(*lookup)] { state->LookUp(asked); });
            }
            // Stopped: let parses and look-ups already running finish (StopSearch aborts
            // the look-ups), for a while, then end.
            const auto deadline = Clock::now() + drainTimeout;
            while ((pool.AwakeCount() > 0 || lookupPool.AwakeCount() > 0) && Clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
            pool.Stop();
            lookupPool.Stop();
            signal->Finish();
        });
    }
    return options_.library.start &&
           options_.library.start(handle_, kind, &DeviceFinder::OnSearchReply, kSearchTimeoutMs, this) == 0;
}

bool DeviceFinder::StopSearch(const DrainHook& drain)
{
    if (handle_ == 0)
        return false;
    state_->searching = false;
    state_->queueChanged.notify_all();
    if (options_.library.stop)
        options_.library.stop(handle_);
    state_->onvif.AbortAll();
    if (worker_.joinable()) {
        const auto deadline = Clock::now() + options_.stopTimeout;
        bool ended = false;
        for (;;) {
            ended = signal_->WaitFor(kStopStep);
            if (drain)
                drain();
            if (ended || Clock::now() >= deadline)
                break;
        }
        if (ended)
            worker_.join();
        else
            worker_.detach();  // holds the state by shared pointer; ends on its own
    }
    state_->ClearQueue();
    return true;
}

bool DeviceFinder::EnqueueReply(std::uint32_t kind, std::string_view text, std::int32_t generation,
                                std::uint32_t source)
{
    if (!state_->searching.load())
        return false;
    ReplyItem item{kind, std::string(text), generation, HashOf(kind, text), source};
    {
        std::lock_guard guard(state_->queueLock);
        const std::size_t cost = CostOf(item);
        const std::size_t byteBound =
            item.text.size() <= kOrdinaryReplyBytes ? kMaxQueuedBytes + kOrdinaryReserveBytes : kMaxQueuedBytes;
        if (state_->queue.size() >= kMaxQueuedReplies || state_->queuedBytes + cost > byteBound)
            return false;
        if (state_->queued.count(item.hash)) {
            for (const ReplyItem& waiting : state_->queue)
                if (waiting.hash == item.hash && waiting.kind == kind && waiting.text == item.text &&
                    waiting.source == source)
                    return false;
        }
        state_->queued.insert(item.hash);
        state_->queuedBytes += cost;
        state_->queue.push_back(std::move(item));
    }
    state_->queueChanged.notify_one();
    return true;
}

void DeviceFinder::OnSearchReply(std::uint32_t kind, const char* text, std::uint32_t source, void* context)
{
    auto* finder = static_cast<DeviceFinder*>(context);
    if (!finder || !text || !finder->Searching())
        return;
    if (kind == kSearchNotice)
        finder->state_->Notice(text);
    else
        finder->EnqueueReply(kind, text, finder->state_->generation.load(), source);
}

std::size_t DeviceFinder::QueuedReplies() const
{
    std::lock_guard guard(state_->queueLock);
    return state_->queue.size();
}

std::size_t DeviceFinder::QueuedBytes() const
{
    std::lock_guard guard(state_->queueLock);
    return state_->queuedBytes;
}

bool DeviceFinder::WaitUntilIdle(std::chrono::milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (state_->Idle())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace orvane
