/*
 * Runs a set of simulated network devices on one asio io thread. Each device holds sockets on its
 * addresses and answers the search protocol, WS-Discovery probes and HTTP (setup pages, family web
 * pages and ONVIF), shaped by its configured faults. Simulator forwards every call to Impl, whose
 * Run executes it on the io thread and waits for the result. Datagrams go from OnDatagram to
 * OnSearch or OnProbe and then to Send; connections go from OnAccept through HttpSessions to
 * OnHttp. Address changes pass through Reconfigure, which keeps the sockets, the address index and
 * the move hook in step.
 */
#include "devsim/Simulator.h"

#include "devsim/ControlApi.h"
#include "devsim/HttpServer.h"
#include "devsim/OnvifService.h"
#include "devsim/SearchProtocol.h"
#include "devsim/SetupPages.h"
#include "devsim/SocketSet.h"
#include "devsim/TlsIdentity.h"
#include "devsim/WebInterface.h"
#include "devsim/WsDiscovery.h"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

namespace orvane::devsim {
namespace {

// Probes a device remembers, to answer a repeated copy once (a search repeats each
// probe twice within about a second).
constexpr std::size_t kRecentProbeIds = 16;

using nlohmann::json;

// Wall-clock milliseconds since the Unix epoch, used for times reported to clients.
std::int64_t UnixMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Monotonic milliseconds, used for offline windows and device age; clock changes do not affect
// them.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsMulticast(std::uint32_t address)
{
    return (address >> 28) == 14;
}

// Restarting differs from Offline only in the state that is reported; a device in either state
// answers nothing.
enum class Presence { Online, Offline, Restarting };

// The combined effect of a device's active faults for one service on one address. EffectFor builds
// it, and each handler reads the parts it needs.
struct FaultEffect {
    bool silent = false, hang = false, reset = false, garbage = false, http500 = false, malformedXml = false;
    int delayMs = 0;
    int portLie = 0;
    int trickleMs = 0;
    int floodCount = 0;
    bool floodNewMacs = false;
    bool endlessBody = false, endlessHeader = false, oddHeaders = false, badLength = false, chunkOverflow = false,
         tlsStall = false;
};

// One answered command, kept so that a repeat with the same source, port, seq and cmd gets the
// same reply again.
struct RecentCommand {
    std::uint32_t source = 0;
    std::uint16_t port = 0;
    std::string seq, cmd, reply;
};

// A device while it runs: spec describes what it is, and settings hold its current configuration,
// which starts as spec.factory.
struct RuntimeDevice {
    DeviceSpec spec;
    DeviceSettings settings;
    // The steady time at which the device was added; fault windows are measured from it.
    std::int64_t addedSteadyMs = 0;
    // The device answers nothing while steady time is below this value; restarting only changes
    // how that is reported.
    std::int64_t offlineUntilSteadyMs = 0;
    bool restarting = false;
    DeviceCounters counters;
    // Unix milliseconds of the latest and the first reply actually sent; zero means none has been
    // sent yet.
    std::int64_t lastSearchReplyMs = 0, lastWsdReplyMs = 0;
    std::int64_t firstSearchReplyMs = 0, firstWsdReplyMs = 0;
    int reboots = 0, resets = 0, factoryDefaults = 0, moves = 0;
    // The sockets the device holds, released when it is removed or reconfigured.
    std::vector<SocketSet::Key> keys;
    // Holds at most 8 recent commands, dropping the oldest first.
    std::deque<RecentCommand> recent;
    std::string endpoint;
    // Rises with every ProbeMatches the device sends, flood copies included.
    std::uint32_t wsdMessageNumber = 0;
    std::deque<std::string> recentProbeIds;  // the last probes answered, to answer repeats once
};

std::vector<std::uint32_t> AddressesOf(const DeviceSettings& settings)
{
    std::vector<std::uint32_t> out;
    // Empty or unreadable addresses are skipped, so a device with only a wired address yields one
    // entry.
    for (const std::string* text : {&settings.ip, &settings.wirelessIp, &settings.zeroConfIp})
        if (const auto address = ParseIpv4(*text))
            out.push_back(*address);
    return out;
}

// Returns true, with the reason in error, when this process's network namespace link equals that
// of PID 1, which means it runs in the host's namespace.
bool InsideHostNamespace(std::string& error)
{
    char self[128] = {}, init[128] = {};
    const ssize_t a = readlink("/proc/self/ns/net", self, sizeof self - 1);
    const ssize_t b = readlink("/proc/1/ns/net", init, sizeof init - 1);
    // If either link cannot be read, the result is false, so a start this check cannot decide is
    // not blocked.
    if (a > 0 && b > 0 &&
        std::string(self, static_cast<std::size_t>(a)) == std::string(init, static_cast<std::size_t>(b))) {
        error = "--netns-ok was given, but this process shares the network namespace of PID 1 (" +
                std::string(self, static_cast<std::size_t>(a)) +
                "); start it inside a private namespace (unshare -rn, ip netns exec) or drop --netns-ok";
        return true;
    }
    return false;
}

// Makes sure at least `needed` descriptors can be open. Returns false only when the hard limit is
// below that and cannot be raised.
bool RaiseDescriptorLimit(std::size_t needed, std::string& error)
{
    rlimit limit{};
    // Without the current limits there is nothing to decide, so the start goes on.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    if (limit.rlim_cur >= needed)
        return true;
    rlimit wanted = limit;
    wanted.rlim_cur = needed;
    if (wanted.rlim_max < needed)
        wanted.rlim_max = needed;  // only root may raise the hard limit
    // Raising the hard limit as well succeeds only with enough privilege.
    if (setrlimit(RLIMIT_NOFILE, &wanted) == 0)
        return true;
    // Otherwise the soft limit is raised as far as the hard limit allows, which is enough when the
    // hard limit already covers the need.
    wanted = limit;
    wanted.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &wanted);
    if (limit.rlim_max >= needed)
        return true;
    error = "this network needs about " + std::to_string(needed) + " sockets but the descriptor limit is " +
            std::to_string(limit.rlim_max) + "; raise it (ulimit -n) or use --bind wildcard";
    return false;
}

}  // namespace

// Holds all simulator state. Once Start has succeeded, members are reached from other threads only
// through Run.
class Simulator::Impl {
public:
    // The generator is seeded from the system's random device, so reply delays differ from run to
    // run.
    Impl(Simulator& owner, SimulatorOptions options)
        : owner_(owner), options_(std::move(options)), random_(std::random_device{}())
    {
    }

    ~Impl()
    {
        try {
            Stop();
        } catch (...) {
            // A stop that fails (a thread that cannot be joined) leaves nothing to mend here.
        }
    }

    // Runs `work` on the io thread and waits for its result; inline when called from that
    // thread or while the io thread is not running.
    template <class Work>
    auto Run(Work work) -> decltype(work())
    {
        using Result = decltype(work());
        // Runs inline on the io thread, because posting there and then waiting would wait on
        // itself forever. It also runs inline before Start and after Stop, when no thread would
        // run the posted work.
        if (!running_ || std::this_thread::get_id() == ioThread_)
            return work();
        std::promise<Result> promise;
        auto future = promise.get_future();
        // Capturing by reference is enough here, because this call blocks in future.get until the
        // posted work has set the promise.
        asio::post(io_, [&] {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise.set_value();
            } else {
                promise.set_value(work());
            }
        });
        return future.get();
    }

    bool Start(const std::vector<DeviceSpec>& devices, std::string& error)
    {
        // started_ stays set even when Start fails, so a simulator is started at most once.
        if (running_ || started_) {
            error = "the simulator was already started";
            return false;
        }
        started_ = true;
        // With --netns-ok the process must really be in a private namespace, because it then
        // serves any address and joins multicast groups.
        if (options_.netnsOk && InsideHostNamespace(error))
            return false;
        // Auto mode chooses wildcard sockets only inside a private namespace; outside one, each
        // device binds its own loopback addresses.
        wildcard_ = options_.bind == BindMode::Wildcard || (options_.bind == BindMode::Auto && options_.netnsOk);
        tls_ = MakeSelfSignedTlsContext(error);
        if (!tls_)
            return false;
        // Broadcast addresses are needed only inside a namespace, the only place where group
        // datagrams are accepted.
        if (options_.netnsOk)
            CollectBroadcastAddresses();
        SocketSet::Options socketOptions;
        // Outside a namespace, wildcard sockets are tied to loopback and no multicast group is
        // joined.
        socketOptions.tieWildcardToLoopback = !options_.netnsOk;
        socketOptions.joinMulticast = options_.netnsOk;
        socketOptions.multicastPort = options_.wsdPort;
        // Datagrams and accepted connections come back through OnDatagram and OnAccept, which run
        // on the io thread.
        sockets_ = std::make_unique<SocketSet>(
            io_, socketOptions, [this](const SocketSet::Datagram& datagram) { OnDatagram(datagram); },
            [this](asio::ip::tcp::socket socket) { OnAccept(std::move(socket)); });
        HttpSessions::Limits limits;
        limits.idleTimeoutMs = options_.idleTimeoutMs;
        // Device HTTP uses the TLS context built above and the configured idle timeout, and OnHttp
        // answers each request.
        deviceSessions_ = std::make_unique<HttpSessions>(
            io_, tls_.get(),
            [this](const HttpRequest& request, const ConnectionInfo& info) { return OnHttp(request, info); }, limits);

        // The socket estimate is, per device, its factory addresses times its enabled services, or
        // none when wildcard sockets are shared. For example, 100 devices with one address and all
        // four services need 400, and 1024 spare are added on top.
        std::size_t sockets = 0;
        for (const DeviceSpec& spec : devices) {
            const std::size_t addresses = AddressesOf(spec.factory).size();
            sockets += wildcard_ ? 0 : addresses * (spec.search + spec.wsd + spec.factory.http + spec.factory.https);
        }
        if (!RaiseDescriptorLimit(sockets + 1024, error))
            return Abandon();

        // Devices are added on this thread, since the io thread does not run yet.
        for (const DeviceSpec& spec : devices) {
            std::string deviceError;
            if (!AddDeviceNow(spec, deviceError)) {
                error = "device " + spec.mac + ": " + deviceError;
                return Abandon();
            }
        }
        if (options_.controlPort >= 0 && !StartControl(error))
            return Abandon();

        // The io thread starts last, so nothing handles traffic until every device and the control
        // channel exist.
        startedMs_ = UnixMs();
        // The work guard keeps io_.run from returning while there are no pending handlers.
        work_.emplace(asio::make_work_guard(io_));
        std::promise<void> go;
        // The thread waits for go, so ioThread_ and running_ are set before any handler runs.
        // Without that, a handler calling Run would not be recognised as being on the io thread.
        thread_ = std::thread([this, ready = go.get_future()]() mutable {
            ready.wait();
            io_.run();
        });
        ioThread_ = thread_.get_id();
        running_ = true;
        go.set_value();
        return true;
    }

    void Stop()
    {
        if (!running_)
            return;
        // Sockets, sessions and timers are closed on the io thread, where their handlers run;
        // cancelled timers drop the replies they were holding.
        Run([this] {
            if (controlAcceptor_) {
                asio::error_code ignored;
                controlAcceptor_->close(ignored);
            }
            if (controlSessions_)
                controlSessions_->CloseAll();
            deviceSessions_->CloseAll();
            sockets_->CloseAll();
            for (auto& timer : timers_)
                timer->cancel();
        });
        // Dropping the guard and stopping the context lets run return, so the thread can be
        // joined.
        work_.reset();
        io_.stop();
        thread_.join();
        // From here on, Run executes its work inline on the caller's thread.
        running_ = false;
    }

    bool Running() const { return running_; }
    std::uint16_t ControlPort() const { return controlPort_; }

    // ---- control operations (io thread) ----

    RuntimeDevice* Find(const std::string& id)
    {
        // An id that is not a readable hardware address finds nothing.
        const auto mac = NormalizeMac(id);
        if (!mac)
            return nullptr;
        // The key is the normalised address without colons. It finds a device only where it equals
        // the spec.Id() under which AddDeviceNow stored that device.
        std::string key;
        for (char c : *mac)
            if (c != ':')
                key += c;
        const auto found = devices_.find(key);
        return found == devices_.end() ? nullptr : found->second.get();
    }

    DeviceStatus StatusOf(const RuntimeDevice& device) const
    {
        DeviceStatus status;
        status.spec = device.spec;
        status.settings = device.settings;
        // The state is evaluated at the moment of the call, so fault-driven offline windows are
        // included.
        switch (PresenceOf(device, SteadyMs())) {
        case Presence::Online: status.state = "online"; break;
        case Presence::Offline: status.state = "offline"; break;
        case Presence::Restarting: status.state = "restarting"; break;
        }
        status.counters = device.counters;
        status.lastSearchReplyMs = device.lastSearchReplyMs;
        status.lastWsdReplyMs = device.lastWsdReplyMs;
        status.firstSearchReplyMs = device.firstSearchReplyMs;
        status.firstWsdReplyMs = device.firstWsdReplyMs;
        status.reboots = device.reboots;
        status.resets = device.resets;
        status.factoryDefaults = device.factoryDefaults;
        status.moves = device.moves;
        return status;
    }

    std::vector<DeviceStatus> AllStatus() const
    {
        std::vector<DeviceStatus> out;
        out.reserve(devices_.size());
        for (const auto& [id, device] : devices_)
            out.push_back(StatusOf(*device));
        return out;
    }

    SimulatorStats StatsNow() const
    {
        SimulatorStats stats;
        const std::int64_t now = SteadyMs();
        stats.devices = devices_.size();
        for (const auto& [id, device] : devices_) {
            // A device counts as online only if it would answer at this moment.
            if (PresenceOf(*device, now) == Presence::Online)
                ++stats.online;
            stats.totals.search += device->counters.search;
            stats.totals.wsd += device->counters.wsd;
            stats.totals.web += device->counters.web;
            stats.totals.onvif += device->counters.onvif;
        }
        // These are zero while the socket set or the sessions do not exist, as before Start.
        stats.sockets = sockets_ ? sockets_->Count() : 0;
        stats.connections = deviceSessions_ ? deviceSessions_->Active() : 0;
        stats.lastSearchReplyMs = lastSearchReplyMs_;
        stats.lastWsdReplyMs = lastWsdReplyMs_;
        stats.startedMs = startedMs_;
        return stats;
    }

    bool AddDeviceNow(const DeviceSpec& spec, std::string& error)
    {
        if (!sockets_) {
            error = "the simulator is not started";
            return false;
        }
        // Devices are keyed by spec.Id(), so a second device with the same id is refused.
        const std::string id = spec.Id();
        if (devices_.count(id)) {
            error = "a device with hardware address " + spec.mac + " already exists";
            return false;
        }
        auto device = std::make_unique<RuntimeDevice>();
        device->spec = spec;
        // A new device starts with its factory settings.
        device->settings = spec.factory;
        device->addedSteadyMs = SteadyMs();
        // Maker devices get an endpoint built from the hardware address; other devices get one
        // derived from the id.
        device->endpoint = spec.kind == DeviceKind::Maker ? EndpointWithHardwareAddress(id) : EndpointFromSeed(id);
        // Reconfigure binds the sockets. If it fails, the device is not added and holds nothing.
        if (!Reconfigure(*device, spec, spec.factory, error))
            return false;
        devices_.emplace(id, std::move(device));
        return true;
    }

    bool RemoveDeviceNow(const std::string& id, std::string& error)
    {
        RuntimeDevice* device = Find(id);
        if (!device)
            return NotFound(id, error);
        // The address index entries are removed first, so late replies and connections for this
        // device find no owner and are dropped.
        Unindex(*device);
        for (const auto& key : device->keys)
            sockets_->Release(key);
        // The device is erased by its spec.Id(), which may differ from the id text the caller
        // gave.
        devices_.erase(device->spec.Id());
        return true;
    }

    bool ModifyNow(const std::string& id, const json& patch, std::string& error)
    {
        RuntimeDevice* device = Find(id);
        if (!device)
            return NotFound(id, error);
        if (!patch.is_object()) {
            error = "the change must be a JSON object";
            return false;
        }
        // Settings change the device now; every other field changes what it is (factory settings stay).
        static const std::set<std::string> settingKeys = [] {
            std::set<std::string> keys;
            const json defaults = SettingsToJson(DeviceSettings{});  // items() must not outlive it
            for (const auto& [key, value] : defaults.items())
                keys.insert(key);
            return keys;
        }();
        // Patch keys that appear in a default settings JSON are settings; every other key is a
        // spec property and is collected here.
        json propertyPatch = json::object();
        for (const auto& [key, value] : patch.items()) {
            // A "mac" key is allowed only when it names the same address; a non-string or
            // unreadable value is refused as well.
            if (key == "mac" && NormalizeMac(value.is_string() ? value.get<std::string>() : "") != device->spec.mac) {
                error = "the hardware address identifies a device and cannot change";
                return false;
            }
            if (!settingKeys.count(key))
                propertyPatch[key] = value;
        }
        // Both halves are applied to copies, and the device changes only inside Reconfigure, so a
        // refused patch leaves it as it was.
        DeviceSettings settings = device->settings;
        if (!ApplySettingsPatch(settings, patch, error))
            return false;
        DeviceSpec spec = device->spec;
        if (!propertyPatch.empty()) {
            // Properties are merged into the spec's current JSON and parsed again with no
            // defaults, so the result passes the same checks as a scenario entry.
            json merged = DeviceSpecToJson(device->spec);
            for (const auto& [key, value] : propertyPatch.items())
                merged[key] = value;
            auto parsed = DeviceSpecFromJson(merged, json(), error);
            if (!parsed)
                return false;
            spec = *parsed;
        }
        return Reconfigure(*device, spec, settings, error);
    }

    bool RestartNow(const std::string& id, std::optional<int> offlineMs, std::string& error)
    {
        RuntimeDevice* device = Find(id);
        if (!device)
            return NotFound(id, error);
        Reboot(*device, offlineMs);
        return true;
    }

    bool ResetNow(const std::string& id, bool factory, std::string& error)
    {
        RuntimeDevice* device = Find(id);
        if (!device)
            return NotFound(id, error);
        return factory ? RestoreFactory(*device, error) : RestoreSettings(*device);
    }

    bool OfflineNow(const std::string& id, int offlineMs, std::string& error)
    {
        RuntimeDevice* device = Find(id);
        if (!device)
            return NotFound(id, error);
        // offlineMs is added to the current steady time, so 5000 keeps the device silent for five
        // seconds.
        device->offlineUntilSteadyMs = SteadyMs() + offlineMs;
        // The device is reported as offline rather than restarting, and no reboot is counted.
        device->restarting = false;
        return true;
    }

    void ResetCountersNow()
    {
        // Only the counters are cleared; reply times, reboots and moves stay.
        for (auto& [id, device] : devices_)
            device->counters = {};
    }

private:
    // Undoes a failed Start by closing every socket and forgetting all devices. It always returns
    // false, so callers can return its result directly.
    bool Abandon()
    {
        if (sockets_)
            sockets_->CloseAll();
        devices_.clear();
        byAddress_.clear();
        return false;
    }

    static bool NotFound(const std::string& id, std::string& error)
    {
        error = "no device " + id;
        return false;
    }

    void CollectBroadcastAddresses()
    {
        // The limited broadcast address is always treated as a group address.
        broadcast_.insert(0xFFFFFFFFu);
        broadcast_.insert(0x7FFFFFFFu);  // 127.255.255.255: lo carries no broadcast flag, yet delivers it
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0)
            return;
        // Adds the broadcast address of each IPv4 interface, so a datagram sent to a subnet
        // broadcast reaches every device.
        for (ifaddrs* item = list; item; item = item->ifa_next)
            if (item->ifa_broadaddr && (item->ifa_flags & IFF_BROADCAST) && item->ifa_broadaddr->sa_family == AF_INET)
                broadcast_.insert(ntohl(reinterpret_cast<sockaddr_in*>(item->ifa_broadaddr)->sin_addr.s_addr));
        freeifaddrs(list);
    }

    bool StartControl(std::string& error)
    {
        controlSessions_ = std::make_unique<HttpSessions>(
            io_, nullptr,
            [this](const HttpRequest& request, const ConnectionInfo&) {
                HttpReply reply;
                // The control API calls back into the Simulator; on the io thread, its Run
                // executes inline.
                reply.response = HandleControlRequest(request, owner_);
                return reply;
            },
            HttpSessions::Limits{});
        controlAcceptor_ = std::make_unique<asio::ip::tcp::acceptor>(io_);
        asio::error_code code;
        // The control channel listens on loopback only. Port 0 lets the system choose the port,
        // which is read back below.
        const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(),
                                               static_cast<std::uint16_t>(options_.controlPort));
        controlAcceptor_->open(endpoint.protocol(), code);
        // Each step runs only if the earlier ones succeeded, so the error reported is the first
        // one.
        if (!code)
            controlAcceptor_->set_option(asio::socket_base::reuse_address(true), code);
        if (!code)
            controlAcceptor_->bind(endpoint, code);
        if (!code)
            controlAcceptor_->listen(64, code);
        if (code) {
            error = "cannot open the control channel on 127.0.0.1:" + std::to_string(options_.controlPort) + ": " +
                    code.message();
            return false;
        }
        // With port 0, the port the system chose is what ControlPort reports.
        controlPort_ = controlAcceptor_->local_endpoint().port();
        AcceptControl();
        return true;
    }

    void AcceptControl()
    {
        // Each accept schedules the next one. An accept aborted by Stop, or one finishing after
        // the acceptor was closed, ends the loop.
        controlAcceptor_->async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (error == asio::error::operation_aborted || !controlAcceptor_->is_open())
                return;
            if (!error)
                controlSessions_->StartPlain(std::move(socket), ConnectionInfo{});
            AcceptControl();
        });
    }

    // ---- device state ----

    Presence PresenceOf(const RuntimeDevice& device, std::int64_t now) const
    {
        // A restart or SetOffline window takes precedence over faults.
        if (device.offlineUntilSteadyMs > now)
            return device.restarting ? Presence::Restarting : Presence::Offline;
        const std::int64_t age = now - device.addedSteadyMs;
        // An Offline fault applies from startMs until startMs + durationMs after the device was
        // added; a duration of 0 means it never ends. For example, startMs 5000 with durationMs
        // 2000 silences the device from 5 s to 7 s.
        for (const Fault& fault : device.spec.faults)
            if (fault.kind == FaultKind::Offline && age >= fault.startMs &&
                (fault.durationMs == 0 || age < static_cast<std::int64_t>(fault.startMs) + fault.durationMs))
                return Presence::Offline;
        return Presence::Online;
    }

    // Which of the device's addresses `address` is (0 when none).
    static unsigned AddressBit(const RuntimeDevice& device, std::uint32_t address)
    {
        // Checks the wired, then the wireless, then the zero-conf address, and the first match
        // wins.
        const DeviceSettings& s = device.settings;
        if (ParseIpv4(s.ip) == address)
            return kAddressIp;
        if (ParseIpv4(s.wirelessIp) == address)
            return kAddressWireless;
        if (ParseIpv4(s.zeroConfIp) == address)
            return kAddressZeroConf;
        return 0;
    }

    // The faults of `service` for traffic that reached the device on `address`.
    static FaultEffect EffectFor(const RuntimeDevice& device, unsigned service, std::uint32_t address)
    {
        FaultEffect effect;
        const unsigned reached = AddressBit(device, address);
        for (const Fault& fault : device.spec.faults) {
            // A fault applies only to the services in its mask and, unless it covers all
            // addresses, only to the address the traffic reached.
            if (!(fault.services & service))
                continue;
            if (fault.addresses != kAddressAll && !(fault.addresses & reached))
                continue;
            switch (fault.kind) {
            case FaultKind::Silent: effect.silent = true; break;
            case FaultKind::Hang: effect.hang = true; break;
            // Delays and port offsets from several faults add up; for Trickle, the last fault
            // listed wins.
            case FaultKind::Slow: effect.delayMs += fault.delayMs; break;
            case FaultKind::Reset: effect.reset = true; break;
            case FaultKind::MalformedXml: effect.malformedXml = true; break;
            case FaultKind::MalformedHttp: effect.garbage = true; break;
            case FaultKind::Http500: effect.http500 = true; break;
            case FaultKind::WrongPorts: effect.portLie += fault.portOffset; break;
            // Offline faults act through PresenceOf, not on replies.
            case FaultKind::Offline: break;
            case FaultKind::Trickle: effect.trickleMs = fault.intervalMs; break;
            case FaultKind::EndlessBody: effect.endlessBody = true; break;
            case FaultKind::EndlessHeader: effect.endlessHeader = true; break;
            case FaultKind::OddHeaders: effect.oddHeaders = true; break;
            case FaultKind::BadLength: effect.badLength = true; break;
            case FaultKind::ChunkOverflow: effect.chunkOverflow = true; break;
            case FaultKind::TlsStall: effect.tlsStall = true; break;
            case FaultKind::Flood:
                // Of several floods the largest count is used, and new addresses are invented if
                // any of them asks for that.
                effect.floodCount = std::max(effect.floodCount, fault.count);
                effect.floodNewMacs = effect.floodNewMacs || fault.newMacs;
                break;
            }
        }
        return effect;
    }

    std::vector<SocketSet::Key> KeysFor(const DeviceSpec& spec, const DeviceSettings& settings) const
    {
        std::set<SocketSet::Key> keys;
        std::vector<std::uint32_t> addresses = AddressesOf(settings);
        // Wildcard mode uses the single address 0 for every device, so devices share sockets.
        if (wildcard_)
            addresses = {0};
        for (std::uint32_t address : addresses) {
            // The search and WS-Discovery ports come from the options and are the same for every
            // device; the HTTP and HTTPS ports come from the device's settings.
            if (spec.search)
                keys.insert({address, options_.searchPort, SocketSet::Proto::Udp});
            if (spec.wsd)
                keys.insert({address, options_.wsdPort, SocketSet::Proto::Udp});
            if (settings.http)
                keys.insert({address, static_cast<std::uint16_t>(settings.httpPort), SocketSet::Proto::Tcp});
            if (settings.https)
                keys.insert({address, static_cast<std::uint16_t>(settings.httpsPort), SocketSet::Proto::Tcp});
        }
        // The set removes duplicates, such as HTTP and HTTPS on one port, and yields the keys in
        // sorted order.
        return {keys.begin(), keys.end()};
    }

    // Why `text` cannot become an address of `device` (empty when it can).
    std::string AddressProblem(const RuntimeDevice* device, const std::string& text) const
    {
        const auto address = ParseIpv4(text);
        if (!address)
            return text + " is not a dotted IPv4 address";
        // The unspecified address, the limited broadcast, multicast addresses and the collected
        // broadcast addresses are all refused.
        if (*address == 0 || *address == 0xFFFFFFFFu || IsMulticast(*address) || broadcast_.count(*address))
            return text + " cannot be a device address";
        if (!options_.netnsOk && !IsLoopback(*address))
            return text + " is not a loopback address: the simulator serves 127.0.0.0/8 only unless it runs inside a "
                          "private network namespace (--netns-ok)";
        const auto owner = byAddress_.find(*address);
        // An address held by another device is refused; one the device already holds itself is
        // accepted.
        if (owner != byAddress_.end() && owner->second != device)
            return text + " is in use by another device";
        return {};
    }

    bool Reconfigure(RuntimeDevice& device, const DeviceSpec& spec, const DeviceSettings& settings, std::string& error)
    {
        std::set<std::uint32_t> own;
        // Each non-empty address must be usable and must differ from the device's other addresses.
        for (const std::string* text : {&settings.ip, &settings.wirelessIp, &settings.zeroConfIp}) {
            if (text->empty())
                continue;
            if (std::string problem = AddressProblem(&device, *text); !problem.empty()) {
                error = problem;
                return false;
            }
            if (!own.insert(*ParseIpv4(*text)).second) {
                error = "a device's addresses must differ from one another";
                return false;
            }
        }
        // The wired address is required; the others may be empty.
        if (settings.ip.empty()) {
            error = "\"ip\" is required";
            return false;
        }
        const std::vector<SocketSet::Key> keys = KeysFor(spec, settings);
        std::vector<SocketSet::Key> acquired;
        // New sockets are acquired before the old ones are released. On failure only the new ones
        // are released, so the device stays on its old sockets and settings.
        for (const SocketSet::Key& key : keys) {
            if (!sockets_->Acquire(key, error)) {
                for (const SocketSet::Key& done : acquired)
                    sockets_->Release(done);
                // A permission error on a port below 1024 gets a note listing the ways to run that
                // allow such ports.
                if (key.port < 1024 && error.find("ermission") != std::string::npos)
                    error += " (ports below 1024 need root; run as root, inside unshare -rn with --netns-ok, or with "
                             "--low-port-shift)";
                return false;
            }
            acquired.push_back(key);
        }
        for (const SocketSet::Key& key : device.keys)
            sockets_->Release(key);
        // The old addresses leave the index before the new ones enter, so an address the device
        // keeps is indexed again.
        Unindex(device);
        const DeviceSettings before = device.settings;
        // The spec, the settings and the socket keys switch together.
        device.spec = spec;
        device.settings = settings;
        device.keys = keys;
        for (std::uint32_t address : AddressesOf(settings))
            byAddress_[address] = &device;
        // The hook runs only when a device that already had a wired address changes it or its
        // mask. A newly added device starts on its factory settings and runs no hook.
        if (!before.ip.empty() && (before.ip != settings.ip || before.netmask != settings.netmask))
            RunMoveHook(before.ip, settings.ip, settings.netmask);
        return true;
    }

    // Tells the namespace that a device's wired address changed (see SimulatorOptions::moveHook).
    // Runs on the io thread and waits: the device answers on its new address right after.
    void RunMoveHook(const std::string& oldIp, const std::string& newIp, const std::string& netmask)
    {
        if (!options_.netnsOk || options_.moveHook.empty())
            return;
        const auto mask = ParseIpv4(netmask);
        int prefix = 0;
        for (std::uint32_t bits = mask.value_or(0); bits & 0x80000000u; bits <<= 1)
            ++prefix;
        std::vector<std::string> arguments{options_.moveHook, oldIp, newIp, std::to_string(prefix)};
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        // A hook that cannot be spawned is skipped, and the move still stands.
        if (posix_spawn(&child, options_.moveHook.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return;
        int status = 0;
        // Waits for the hook to end, restarting the wait when a signal interrupts it; the exit
        // status is not checked.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    void Unindex(const RuntimeDevice& device)
    {
        for (std::uint32_t address : AddressesOf(device.settings)) {
            const auto found = byAddress_.find(address);
            // Only entries still pointing to this device are removed, so an address already taken
            // by another device stays indexed for that device.
            if (found != byAddress_.end() && found->second == &device)
                byAddress_.erase(found);
        }
    }

    void Reboot(RuntimeDevice& device, std::optional<int> offlineMs = std::nullopt)
    {
        // The offline time is the given value, else the device's restartMs, else the simulator's;
        // each restart counts one reboot.
        const int ms = offlineMs.value_or(device.spec.restartMs.value_or(options_.restartMs));
        device.offlineUntilSteadyMs = SteadyMs() + ms;
        device.restarting = true;
        ++device.reboots;
    }

    // Reset: every setting except the network and the login goes back to the factory's, then a restart.
    bool RestoreSettings(RuntimeDevice& device)
    {
        // Only the host name and the camera name go back to factory values; everything else stays.
        device.settings.hostName = device.spec.factory.hostName;
        device.settings.camName = device.spec.factory.camName;
        ++device.resets;
        Reboot(device);
        return true;
    }

    // Factory default: everything, addresses and login included, then a restart.
    bool RestoreFactory(RuntimeDevice& device, std::string& error)
    {
        // Fails, for example, when another device now holds one of the factory addresses; then
        // nothing is counted and no restart happens.
        if (!Reconfigure(device, device.spec, device.spec.factory, error))
            return false;
        ++device.factoryDefaults;
        Reboot(device);
        return true;
    }

    bool MoveTo(RuntimeDevice& device, const std::string& address, int prefixLength)
    {
        DeviceSettings settings = device.settings;
        settings.ip = address;
        settings.dhcp = false;
        // A prefix outside 1 to 32 keeps the current mask. A prefix of 24 gives ~(0xFFFFFFFF >>
        // 24) = 0xFFFFFF00, that is 255.255.255.0. A prefix of 32 is handled apart because
        // shifting a 32-bit value by 32 is undefined.
        if (prefixLength > 0 && prefixLength <= 32)
            settings.netmask = FormatIpv4(prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength));
        std::string error;
        // A failed move is dropped without a reason, and the device stays where it was.
        if (!Reconfigure(device, device.spec, settings, error))
            return false;
        ++device.moves;
        return true;
    }

    RuntimeDevice* ByAddress(std::uint32_t address) const
    {
        const auto found = byAddress_.find(address);
        return found == byAddress_.end() ? nullptr : found->second;
    }

    // ---- UDP ----

    enum class ReplyKind { Search, Wsd, Command };

    void Send(const std::string& id, std::uint32_t from, std::uint16_t port, std::uint32_t to, std::uint16_t toPort,
              std::string data, int delayMs, ReplyKind kind, std::function<void(RuntimeDevice&)> after = nullptr)
    {
        // The device is looked up again by id when the reply leaves, because a delayed reply may
        // outlive the device.
        auto deliver = [this, id, from, port, to, toPort, data = std::move(data), kind, after = std::move(after)] {
            auto found = devices_.find(id);
            if (found == devices_.end())
                return;
            RuntimeDevice& device = *found->second;
            if (ByAddress(from) != &device)
                return;  // moved or removed while the reply waited
            // Reply times are recorded only for datagrams the socket set actually sent.
            if (sockets_->Send(from, port, to, toPort, data)) {
                const std::int64_t now = UnixMs();
                if (kind == ReplyKind::Search) {
                    // Each reply updates both the device's time and the simulator-wide time for
                    // its kind.
                    lastSearchReplyMs_ = device.lastSearchReplyMs = now;
                    if (device.firstSearchReplyMs == 0)
                        device.firstSearchReplyMs = now;
                }
                if (kind == ReplyKind::Wsd) {
                    lastWsdReplyMs_ = device.lastWsdReplyMs = now;
                    if (device.firstWsdReplyMs == 0)
                        device.firstWsdReplyMs = now;
                }
            }
            // The follow-up action runs only while the device still holds from, whether or not the
            // send succeeded, so a move or restart happens after its answer has left.
            if (after)
                after(device);
        };
        // Without a delay the reply goes out at once, inside the current handler.
        if (delayMs <= 0)
            return deliver();
        auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(delayMs));
        // Pending timers are kept so that Stop can cancel them; a cancelled wait reports an error
        // and sends nothing.
        timers_.insert(timer);
        timer->async_wait([this, timer, deliver = std::move(deliver)](const asio::error_code& error) {
            timers_.erase(timer);
            if (!error)
                deliver();
        });
    }

    // Returns a value from 0 to bound inclusive, so bound 200 gives 0 to 200; a bound of 0 or less
    // gives 0.
    int Random(int bound) { return bound <= 0 ? 0 : static_cast<int>(random_() % static_cast<unsigned>(bound + 1)); }

    void OnDatagram(const SocketSet::Datagram& datagram)
    {
        // Group datagrams are multicast or broadcast and go to every device; others go only to the
        // owner of the destination address.
        const bool group = IsMulticast(datagram.destination) || broadcast_.count(datagram.destination) != 0;
        // Outside a private namespace, only unicast from and to loopback is served, and group
        // datagrams are ignored.
        if (!options_.netnsOk && (!IsLoopback(datagram.source) || !IsLoopback(datagram.destination) || group))
            return;
        std::vector<RuntimeDevice*> targets;
        if (group) {
            for (auto& [id, device] : devices_)
                targets.push_back(device.get());
        } else if (RuntimeDevice* device = ByAddress(datagram.destination)) {
            targets.push_back(device);
        }
        const std::int64_t now = SteadyMs();
        // Offline and restarting devices neither count traffic nor answer it.
        std::erase_if(targets, [&](RuntimeDevice* device) { return PresenceOf(*device, now) != Presence::Online; });
        if (targets.empty())
            return;
        // The local port selects the protocol; a datagram on any other port is ignored.
        if (datagram.localPort == options_.searchPort)
            OnSearch(datagram, group, targets);
        else if (datagram.localPort == options_.wsdPort)
            OnProbe(datagram, group, targets);
    }

    static InfoRecord InfoFor(const RuntimeDevice& device, int portLie)
    {
        const DeviceSettings& s = device.settings;
        InfoRecord info;
        info.ip = s.ip;
        info.linkLocalIp = s.zeroConfIp;
        info.wirelessIp = s.wirelessIp;
        info.name = s.hostName;
        info.camName = s.camName;
        info.mac = device.spec.mac;
        info.model = device.spec.model;
        info.fw = device.spec.firmware;
        info.customerModel = device.spec.customerModel;
        info.customer = device.spec.customer;
        // Reported ports include the wrong-ports offset.
        info.videoPort = s.videoPort + portLie;
        info.httpPort = s.httpPort + portLie;
        info.httpsPort = s.httpsPort + portLie;
        // ssl is 2 when both are on, 1 for HTTPS only, 0 for HTTP only, and 3 when neither is on.
        info.ssl = s.http && s.https ? 2 : s.https ? 1 : s.http ? 0 : 3;
        return info;
    }

    void OnSearch(const SocketSet::Datagram& datagram, bool group, const std::vector<RuntimeDevice*>& targets)
    {
        // Counted before parsing, so invalid datagrams count too; a device without search adds 0.
        for (RuntimeDevice* device : targets)
            device->counters.search += device->spec.search;
        const auto request = ParseSearchRequest(datagram.data);
        if (!request)
            return;
        for (RuntimeDevice* device : targets) {
            if (!device->spec.search)
                continue;
            // Only assign_ip and maintenance are commands addressed to a single device.
            const bool command = request->cmd == "assign_ip" || request->cmd == "maintenance";
            // Commands name their device by hardware address, so only the device whose address
            // matches acts on one.
            if (command && request->mac != device->spec.mac)
                continue;  // meant for another device
            // A group request is answered from the device's wired address, and a unicast request
            // from the address it reached. Reconfigure has already checked that the wired address
            // is readable.
            const std::uint32_t from = group ? *ParseIpv4(device->settings.ip) : datagram.destination;
            const FaultEffect effect = EffectFor(*device, kServiceSearch, from);
            // Silent, hang and reset faults all mean no UDP reply is sent.
            if (effect.silent || effect.hang || effect.reset)
                continue;
            const std::string id = device->spec.Id();
            // The reply destination is worked out once per device and used for search and command
            // replies alike.
            const std::uint32_t to = ReplyDestination(*device, datagram, group);
            if (request->cmd == "search") {
                std::string reply = BuildSearchReply(request->seq, InfoFor(*device, effect.portLie));
                // Cutting the reply in half leaves unclosed XML.
                if (effect.malformedXml)
                    reply.resize(reply.size() / 2);
                // A flooding device says the same thing over and over, or, as a host
                // inventing devices, names a new hardware address every time.
                for (int copy = 1; copy < effect.floodCount; ++copy) {
                    // With floodCount 3, the loop sends copies 1 and 2 and the reply below is the
                    // third; a count of 0 or 1 sends only that final reply.
                    if (!effect.floodNewMacs) {
                        Send(id, from, options_.searchPort, to, datagram.sourcePort, reply, effect.delayMs,
                             ReplyKind::Search);
                        continue;
                    }
                    InfoRecord invented = InfoFor(*device, effect.portLie);
                    char tail[10];
                    // Copy numbers become the last three octets, such as :00:00:01 and :00:00:02,
                    // appended to the first eight characters of the device's address.
                    std::snprintf(tail, sizeof tail, ":%02X:%02X:%02X", (copy >> 16) & 0xff, (copy >> 8) & 0xff,
                                  copy & 0xff);
                    invented.mac = device->spec.mac.substr(0, 8) + tail;
                    Send(id, from, options_.searchPort, to, datagram.sourcePort,
                         BuildSearchReply(request->seq, invented), effect.delayMs, ReplyKind::Search);
                }
                // Only this final reply gets the random spread for group requests, so many devices
                // do not all answer at the same moment.
                Send(id, from, options_.searchPort, to, datagram.sourcePort, std::move(reply),
                     effect.delayMs + (group ? Random(options_.searchDelayMs) : 0), ReplyKind::Search);
            } else if (command) {
                OnCommand(*device, *request, datagram, from, to, effect);
            } else if (!group) {
                // Unknown commands are answered only when sent to the device directly, and always
                // to the sender, never by broadcast.
                Send(id, from, options_.searchPort, datagram.source, datagram.sourcePort,
                     BuildCommandReply(*request, "error", "unknown command", device->spec.mac, device->settings.ip),
                     effect.delayMs, ReplyKind::Command);
            }
        }
    }

    // Where a reply goes: to the requester, unless the request came by broadcast from an
    // address outside the device's subnet (a device at its factory address, a laptop on
    // another subnet of the same link): no route leads back there, so the device answers
    // by broadcast on the link, to the requester's port.
    static std::uint32_t ReplyDestination(const RuntimeDevice& device, const SocketSet::Datagram& datagram, bool group)
    {
        // A unicast request is always answered to its sender.
        if (!group)
            return datagram.source;
        const auto own = ParseIpv4(device.settings.ip);
        const auto mask = ParseIpv4(device.settings.netmask);
        if (!own || !mask)
            return datagram.source;
        return (datagram.source & *mask) == (*own & *mask) ? datagram.source : 0xFFFFFFFFu;
    }

    void OnCommand(RuntimeDevice& device, const SearchRequest& request, const SocketSet::Datagram& datagram,
                   std::uint32_t from, std::uint32_t to, const FaultEffect& effect)
    {
        const std::string id = device.spec.Id();
        // A client repeats a command until it hears the reply: answer again, act once.
        for (const RecentCommand& recent : device.recent)
            if (recent.source == datagram.source && recent.port == datagram.sourcePort && recent.seq == request.seq &&
                recent.cmd == request.cmd) {
                // The stored reply is sent again unchanged, and its action is not repeated.
                Send(id, from, options_.searchPort, to, datagram.sourcePort, recent.reply, effect.delayMs,
                     ReplyKind::Command);
                return;
            }
        std::string reply;
        std::function<void(RuntimeDevice&)> after;
        if (request.cmd == "assign_ip") {
            // Keeping the current address needs no address check.
            std::string problem = request.newIp == device.settings.ip ? "" : AddressProblem(&device, request.newIp);
            // An empty netmask is read as 0, which passes the check below because ~0 + 1 wraps to
            // 0. A given mask must be a run of ones followed by zeros.
            const auto mask = request.netmask.empty() ? std::optional<std::uint32_t>(0) : ParseIpv4(request.netmask);
            if (problem.empty() && (!mask || (~*mask & (~*mask + 1)) != 0))
                problem = request.netmask + " is not a netmask";
            if (problem.empty() && !request.gateway.empty() && !ParseIpv4(request.gateway))
                problem = request.gateway + " is not a dotted IPv4 address";
            if (!problem.empty()) {
                reply = BuildCommandReply(request, "error", problem, device.spec.mac, device.settings.ip);
            } else {
                // The reply names the address the device will have: its current one under DHCP,
                // otherwise the new one.
                reply = BuildCommandReply(request, "ok", "", device.spec.mac,
                                          request.dhcp ? device.settings.ip : request.newIp);
                // The request is copied into the action, which may run after this call has
                // returned when the reply is delayed.
                const SearchRequest change = request;
                // The action runs after the reply has left, so the reply still goes out from the
                // old address.
                after = [this, change](RuntimeDevice& target) {
                    DeviceSettings settings = target.settings;
                    if (!change.dhcp)
                        settings.ip = change.newIp;
                    if (!change.netmask.empty())
                        settings.netmask = change.netmask;
                    if (!change.gateway.empty())
                        settings.gateway = change.gateway;
                    settings.dhcp = change.dhcp;
                    // A change of address or mask goes through Reconfigure and counts as a move;
                    // otherwise only the gateway and the DHCP flag change in place.
                    if (settings.ip != target.settings.ip || settings.netmask != target.settings.netmask) {
                        std::string ignored;
                        if (Reconfigure(target, target.spec, settings, ignored))
                            ++target.moves;
                    } else {
                        target.settings = settings;
                    }
                };
            }
        } else if (request.code == 1006 || request.code == 1010 || request.code == 1012) {
            // Codes 1006, 1010 and 1012 are accepted. After the reply, 1006 reboots, 1010 restores
            // the settings and 1012 restores the factory settings.
            reply = BuildCommandReply(request, "ok", "", device.spec.mac, device.settings.ip);
            const int code = request.code;
            after = [this, code](RuntimeDevice& target) {
                std::string ignored;
                if (code == 1006)
                    Reboot(target);
                if (code == 1010)
                    RestoreSettings(target);
                if (code == 1012)
                    RestoreFactory(target, ignored);
            };
        } else {
            // Any other maintenance code gets an error reply and does nothing.
            reply = BuildCommandReply(request, "error", "unknown code", device.spec.mac, device.settings.ip);
        }
        // Errors are remembered too, so a repeated request gets the same error.
        device.recent.push_back({datagram.source, datagram.sourcePort, request.seq, request.cmd, reply});
        if (device.recent.size() > 8)
            device.recent.pop_front();
        Send(id, from, options_.searchPort, to, datagram.sourcePort, std::move(reply), effect.delayMs,
             ReplyKind::Command, std::move(after));
    }

    static std::vector<std::string> ScopesFor(const RuntimeDevice& device)
    {
        const DeviceSpec& spec = device.spec;
        std::string mac;
        // The MAC scope uses lower case.
        for (char c : spec.mac)
            mac += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The name scope is the camera name, or the manufacturer and model when no camera name is
        // set.
        const std::string name =
            device.settings.camName.empty() ? spec.manufacturer + " " + spec.model : device.settings.camName;
        // The type and profile scopes are always present.
        std::vector<std::string> scopes{
            "onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/Profile/Streaming",
            "onvif://www.onvif.org/hardware/" + EscapeScopeSegment(spec.model),
            "onvif://www.onvif.org/name/" + EscapeScopeSegment(name),
            "onvif://www.onvif.org/location/" + EscapeScopeSegment(spec.location.empty() ? "unknown" : spec.location)};
        // The MAC scope is added only for devices set to publish it.
        if (spec.wsdMacScope)
            scopes.push_back("onvif://www.onvif.org/MAC/" + mac);
        return scopes;
    }

    static std::string ServiceAddress(bool tls, const std::string& host, int port)
    {
        const bool standard = (tls && port == 443) || (!tls && port == 80);
        return std::string(tls ? "https://" : "http://") + host + (standard ? "" : ":" + std::to_string(port)) +
               "/onvif/device_service";
    }

    void OnProbe(const SocketSet::Datagram& datagram, bool group, const std::vector<RuntimeDevice*>& targets)
    {
        // Counted before parsing, as for search.
        for (RuntimeDevice* device : targets)
            device->counters.wsd += device->spec.wsd;
        const auto probe = ParseProbe(datagram.data);
        if (!probe)
            return;
        for (RuntimeDevice* device : targets) {
            if (!device->spec.wsd)
                continue;
            const FaultEffect effect =
                EffectFor(*device, kServiceWsd, group ? *ParseIpv4(device->settings.ip) : datagram.destination);
            if (effect.silent || effect.hang || effect.reset)
                continue;
            const std::vector<std::string> scopes = ScopesFor(*device);
            // Probes whose types or scopes do not match this device get no answer.
            if (!ProbeMatches(*probe, DeviceTypes(), scopes))
                continue;
            // Devices that answer repeats skip this check, and so do probes without a message id.
            if (!device->spec.wsdAnswersRepeats && !probe->messageId.empty()) {
                // Per address: a probe sent to each of a device's addresses is answered on each.
                const std::string key = probe->messageId + "@" + FormatIpv4(group ? 0 : datagram.destination);
                // The list keeps at most kRecentProbeIds keys and forgets the oldest, so a probe
                // repeated after 16 others is answered again.
                auto& recent = device->recentProbeIds;
                if (std::find(recent.begin(), recent.end(), key) != recent.end())
                    continue;
                recent.push_back(key);
                if (recent.size() > kRecentProbeIds)
                    recent.pop_front();
            }
            const std::uint32_t from = group ? *ParseIpv4(device->settings.ip) : datagram.destination;
            const std::string host = FormatIpv4(from);
            ProbeMatchInfo info;
            info.relatesTo = probe->messageId;
            info.endpointAddress = device->endpoint;
            info.scopes = scopes;
            // Addresses from wsdXaddrsBefore come first, followed by the device's own service
            // addresses.
            info.xaddrs = device->spec.wsdXaddrsBefore;
            if (device->settings.http)
                info.xaddrs.push_back(ServiceAddress(false, host, device->settings.httpPort + effect.portLie));
            if (device->settings.https)
                info.xaddrs.push_back(ServiceAddress(true, host, device->settings.httpsPort + effect.portLie));
            // The instance id is the start time in seconds, the same for every device in this run.
            info.instanceId = static_cast<std::uint32_t>(startedMs_ / 1000);
            // Message numbers rise by one with every ProbeMatches this device sends.
            info.messageNumber = ++device->wsdMessageNumber;
            std::string reply = BuildProbeMatches(info);
            if (effect.malformedXml)
                reply.resize(reply.size() / 2);
            // A flooding device: duplicates of the answer, answers with a new message number,
            // and answers whose service addresses moved (another port every time).
            for (int copy = 1; copy < effect.floodCount; ++copy) {
                // Every third copy (3, 6, and so on) is the unchanged reply. The other copies get
                // a new message number, and copies 2, 5, 8 and so on also replace all service
                // addresses with HTTP ones on port 20000 + copy.
                ProbeMatchInfo variant = info;
                variant.messageNumber = ++device->wsdMessageNumber;
                if (copy % 3 == 2)
                    for (std::string& xaddr : variant.xaddrs)
                        xaddr = ServiceAddress(false, host, 20000 + copy % 40000);
                // Flood copies are sent without any delay.
                Send(device->spec.Id(), from, options_.wsdPort, datagram.source, datagram.sourcePort,
                     copy % 3 == 0 ? reply : BuildProbeMatches(variant), 0, ReplyKind::Wsd);
            }
            // The device's reply delay, or else the simulator's, caps a random spread, and fault
            // delays are added to it.
            const int bound = device->spec.replyDelayMs.value_or(options_.replyDelayMs);
            const int delay = Random(bound) + effect.delayMs;
            // A device that answers a probe once sends that answer twice, the copy 50 to 250 ms
            // later, as SOAP-over-UDP does with unicast messages: a lost datagram is not fatal.
            if (!device->spec.wsdAnswersRepeats)
                Send(device->spec.Id(), from, options_.wsdPort, datagram.source, datagram.sourcePort, reply,
                     delay + 50 + Random(200), ReplyKind::Wsd);
            // This is the reply proper; a device that answers repeats sends only this one.
            Send(device->spec.Id(), from, options_.wsdPort, datagram.source, datagram.sourcePort, std::move(reply),
                 delay, ReplyKind::Wsd);
        }
    }

    // ---- TCP ----

    void OnAccept(asio::ip::tcp::socket socket)
    {
        asio::error_code code;
        // Connections whose endpoints cannot be read, or are not IPv4, are reset.
        const auto local = socket.local_endpoint(code);
        const auto remote = code ? asio::ip::tcp::endpoint() : socket.remote_endpoint(code);
        if (code || !local.address().is_v4())
            return ResetSocket(socket);
        const std::uint32_t address = local.address().to_v4().to_uint();
        const std::uint32_t peer = remote.address().is_v4() ? remote.address().to_v4().to_uint() : 0;
        // Outside a namespace, only connections from loopback to loopback are served.
        if (!options_.netnsOk && (!IsLoopback(address) || !IsLoopback(peer)))
            return ResetSocket(socket);
        RuntimeDevice* device = ByAddress(address);
        // Connections to addresses without an online device are reset.
        if (!device || PresenceOf(*device, SteadyMs()) != Presence::Online)
            return ResetSocket(socket);
        const bool webSilent = EffectFor(*device, kServiceWeb, address).silent;
        const bool onvifSilent = !device->spec.onvif || EffectFor(*device, kServiceOnvif, address).silent;
        // The connection is reset only when no service would answer, meaning web is silent and
        // ONVIF is absent or silent. If just one is silent, the connection is accepted and OnHttp
        // hangs that service's requests.
        if (webSilent && onvifSilent)
            return ResetSocket(socket);
        ConnectionInfo info;
        // The device id travels with the connection, so OnHttp can find the device again.
        info.deviceId = device->spec.Id();
        info.localAddress = address;
        info.localPort = local.port();
        const DeviceSettings& s = device->settings;
        // The HTTP port is checked first, so if both use the same port it serves plain HTTP.
        if (s.http && local.port() == s.httpPort)
            return deviceSessions_->StartPlain(std::move(socket), info);
        info.tls = true;
        // TLS stalls if either service asks for a stall.
        info.stallTls = EffectFor(*device, kServiceWeb, address).tlsStall ||
                        (device->spec.onvif && EffectFor(*device, kServiceOnvif, address).tlsStall);
        if (s.https && local.port() == s.httpsPort)
            return deviceSessions_->StartTls(std::move(socket), info);
        // A port that matches neither enabled setting is reset.
        ResetSocket(socket);
    }

    // The pages of the hand-off components (settings, picture, firmware). A reply of kind
    // CloseSilently means the request is not for one of them.
    HttpReply OnSetupPage(RuntimeDevice& device, const HttpRequest& request, const FaultEffect& effect)
    {
        HttpReply reply;
        // The context refers to the live device, so the page sees its current settings and login.
        SetupPagesContext context{device.spec, device.settings};
        context.portLie = effect.portLie;
        context.hostNowMs = UnixMs();
        // New addresses are checked against the other devices.
        context.checkAddress = [this, &device](const std::string& address) { return AddressProblem(&device, address); };
        SetupOutcome outcome = HandleSetupRequest(request, context);
        if (!outcome.handled) {
            reply.kind = HttpReply::Kind::CloseSilently;
            return reply;
        }
        reply.delayMs = effect.delayMs;
        reply.response = std::move(outcome.response);
        if (outcome.action == SetupAction::None)
            return reply;
        if (outcome.action == SetupAction::ApplySettings) {
            // Everything but a new address takes effect before the answer leaves; the device
            // moves only once it has answered on its old address.
            const std::string address = outcome.settings.ip;
            // Only the address change waits; the rest of the settings is stored now, on the old
            // address.
            outcome.settings.ip = device.settings.ip;
            device.settings = outcome.settings;
            // If the address stays the same, nothing more happens and the connection stays open.
            if (address == device.settings.ip)
                return reply;
            outcome.settings.ip = address;
        }
        // Replies that lead to a move or a restart close the connection, and the action runs after
        // the reply has been written.
        reply.close = true;
        const std::string id = device.spec.Id();
        reply.after = [this, id, action = outcome.action, settings = outcome.settings, firmware = outcome.firmware] {
            // The device is looked up again in case it was removed before the reply left.
            auto target = devices_.find(id);
            if (target == devices_.end())
                return;
            RuntimeDevice& d = *target->second;
            if (action == SetupAction::Upgrade) {
                // The new firmware version is kept across the reboot.
                d.spec.firmware = firmware;
                Reboot(d);
                return;
            }
            std::string ignored;
            // A failed move leaves the device on its old address; the other settings were already
            // applied.
            if (Reconfigure(d, d.spec, settings, ignored))
                ++d.moves;
        };
        return reply;
    }

    // Replies that break HTTP's framing, for the faults that ask for one (kind Respond when none does).
    static HttpReply BrokenHttp(const FaultEffect& effect)
    {
        HttpReply reply;
        std::string head;
        // more is called for each later piece n of 1 or more; by default it returns nothing.
        std::function<std::string(std::size_t)> more = [](std::size_t) { return std::string(); };
        if (effect.endlessBody) {
            head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
            // Sends 64 KiB of body per piece with no length, for as long as the reader keeps
            // taking it.
            more = [](std::size_t) { return std::string(std::size_t{64} * 1024, 'x'); };
        } else if (effect.endlessHeader) {
            head = "HTTP/1.1 200 OK\r\nX-Filler: ";
            // Sends a header line that never ends, 64 KiB per piece.
            more = [](std::size_t) { return std::string(std::size_t{64} * 1024, 'a'); };
        } else if (effect.oddHeaders) {
            head =
                "HTTP/1.1 200 OK\r\nno colon on this line\r\n: empty name\r\nContent-Length: 99999999999999999999\r\n"
                "Content-Length: -5\r\nX-Nul: a" +
                std::string(1, '\0') + "b\r\nX-Long: " + std::string(8192, 'L') + "\r\n\r\n\n\r\nres=ok\n";
        } else if (effect.badLength) {
            head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\nres=ok\n";
            // The body is far shorter than announced, and the connection then hangs.
            reply.hangAfterStream = true;
        } else if (effect.chunkOverflow) {
            head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFF0\r\nres=ok\r\n"
                   "FFFFFFFFFFFFFFFFFFFFFFFF\r\nres=ok\r\n0\r\n\r\n";
        } else {
            return reply;
        }
        reply.kind = HttpReply::Kind::Stream;
        // Piece 0 is the head; every later piece comes from more.
        reply.stream = [head, more](std::size_t n) { return n == 0 ? head : more(n); };
        return reply;
    }

    HttpReply OnHttp(const HttpRequest& request, const ConnectionInfo& info)
    {
        HttpReply reply;
        const auto found = devices_.find(info.deviceId);
        // A connection whose address has moved to another device, or whose device was removed, is
        // reset.
        if (found == devices_.end() || ByAddress(info.localAddress) != found->second.get()) {
            reply.kind = HttpReply::Kind::Reset;
            return reply;
        }
        RuntimeDevice& device = *found->second;
        if (PresenceOf(device, SteadyMs()) != Presence::Online) {
            reply.kind = HttpReply::Kind::Reset;
            return reply;
        }
        // Only devices with ONVIF treat /onvif/ paths as ONVIF; on other devices these paths count
        // as web.
        const bool onvif = device.spec.onvif && request.path.rfind("/onvif/", 0) == 0;
        ++(onvif ? device.counters.onvif : device.counters.web);
        const FaultEffect effect = EffectFor(device, onvif ? kServiceOnvif : kServiceWeb, info.localAddress);
        reply.delayMs = effect.delayMs;
        // The order of these checks sets priority: silence and hangs come before resets, resets
        // before garbage, then framing faults, then HTTP 500.
        if (effect.silent || effect.hang) {
            reply.kind = HttpReply::Kind::Hang;
            return reply;
        }
        if (effect.reset) {
            reply.kind = HttpReply::Kind::Reset;
            return reply;
        }
        if (effect.garbage) {
            reply.kind = HttpReply::Kind::Garbage;
            return reply;
        }
        if (HttpReply broken = BrokenHttp(effect); broken.kind == HttpReply::Kind::Stream) {
            broken.delayMs = effect.delayMs;
            return broken;
        }
        // Trickle applies to the normal replies below, the 500 reply included.
        reply.trickleMs = effect.trickleMs;
        if (effect.http500) {
            reply.response.status = 500;
            reply.response.SetHeader("Content-Type", "text/plain");
            reply.response.body = "500 Internal Server Error\n";
            return reply;
        }
        if (!onvif) {
            // The setup pages answer first, and any path they do not handle goes to the family web
            // pages.
            if (HttpReply setup = OnSetupPage(device, request, effect); setup.kind != HttpReply::Kind::CloseSilently)
                return setup;
            WebContext context{device.spec, device.settings, effect.portLie, &digest_, UnixMs()};
            reply.response = HandleWebRequest(request, context);
            return reply;
        }
        OnvifContext context{device.spec, device.settings};
        // ONVIF replies name the host and port the client actually reached.
        context.host = FormatIpv4(info.localAddress);
        context.port = info.localPort;
        context.tls = info.tls;
        context.portLie = effect.portLie;
        context.hostNowMs = UnixMs();
        context.digest = &digest_;
        context.checkAddress = [this, &device](const std::string& address) {
            // The device's own current address is accepted without a check.
            return address == device.settings.ip ? std::string() : AddressProblem(&device, address);
        };
        OnvifOutcome outcome = HandleOnvifRequest(request, context);
        reply.response = std::move(outcome.response);
        if (outcome.action == OnvifAction::SetHostname) {  // nothing to wait for: the name changes at once
            device.settings.hostName = outcome.hostName;
            outcome.action = OnvifAction::None;
        }
        if (outcome.action == OnvifAction::SetGateway) {  // nor for the gateway: the address stays
            device.settings.gateway = outcome.gateway;
            outcome.action = OnvifAction::None;
        }
        // Cutting the body in half leaves unclosed XML, while actions decided from the request
        // still run.
        if (effect.malformedXml)
            reply.response.body.resize(reply.response.body.size() / 2);
        if (outcome.action != OnvifAction::None) {
            // Any remaining action closes the connection and runs after the reply has left.
            reply.close = true;
            const std::string id = device.spec.Id();
            reply.after = [this, id, action = outcome.action, address = outcome.address, prefix = outcome.prefixLength,
                           hostName = outcome.hostName] {
                auto target = devices_.find(id);
                if (target == devices_.end())
                    return;
                RuntimeDevice& d = *target->second;
                std::string ignored;
                switch (action) {
                case OnvifAction::Reboot: Reboot(d); break;
                case OnvifAction::Reset: RestoreSettings(d); break;
                case OnvifAction::FactoryDefault: RestoreFactory(d, ignored); break;
                case OnvifAction::SetAddress:
                    // Setting the current address again only turns DHCP off.
                    if (address != d.settings.ip)
                        MoveTo(d, address, prefix);
                    else
                        d.settings.dhcp = false;
                    break;
                case OnvifAction::SetDhcp: d.settings.dhcp = true; break;
                case OnvifAction::SetHostname: d.settings.hostName = hostName; break;
                // The gateway was stored when the request was read.
                case OnvifAction::SetGateway:
                case OnvifAction::None: break;
                }
            };
        }
        return reply;
    }

    Simulator& owner_;
    SimulatorOptions options_;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread thread_;
    // Atomic because Run reads it from caller threads.
    std::atomic<bool> running_{false};
    bool started_ = false;
    // Set once in Start, before the thread runs any handler.
    std::thread::id ioThread_;
    bool wildcard_ = false;
    std::unique_ptr<asio::ssl::context> tls_;
    std::unique_ptr<SocketSet> sockets_;
    std::unique_ptr<HttpSessions> deviceSessions_;
    std::unique_ptr<HttpSessions> controlSessions_;
    std::unique_ptr<asio::ip::tcp::acceptor> controlAcceptor_;
    std::uint16_t controlPort_ = 0;
    // Devices keyed by spec.Id(). The map is ordered, so status lists come out sorted by id.
    std::map<std::string, std::unique_ptr<RuntimeDevice>> devices_;
    // Maps every address of every device to its owner, and decides which device a datagram, a
    // connection or a delayed reply belongs to.
    std::unordered_map<std::uint32_t, RuntimeDevice*> byAddress_;
    // Broadcast addresses treated as group destinations; the set stays empty outside a namespace.
    std::set<std::uint32_t> broadcast_;
    // Delayed replies still waiting to be sent, kept so that Stop can cancel them.
    std::set<std::shared_ptr<asio::steady_timer>> timers_;
    DigestAuthority digest_;
    std::mt19937 random_;
    std::int64_t startedMs_ = 0;
    // Unix milliseconds of the latest reply of each kind from any device.
    std::int64_t lastSearchReplyMs_ = 0, lastWsdReplyMs_ = 0;
};

// Impl keeps a reference to this Simulator for the control API.
Simulator::Simulator(const SimulatorOptions& options) : impl_(std::make_unique<Impl>(*this, options)) {}
Simulator::~Simulator()
{
    try {
        impl_->Stop();
    } catch (...) {
        // As Impl's destructor.
    }
}

bool Simulator::Start(const std::vector<DeviceSpec>& devices, std::string& error)
{
    return impl_->Start(devices, error);
}
void Simulator::Stop()
{
    impl_->Stop();
}
bool Simulator::Running() const
{
    return impl_->Running();
}
std::uint16_t Simulator::ControlPort() const
{
    return impl_->ControlPort();
}

// Each query and change runs on the io thread and waits for its result.
std::vector<DeviceStatus> Simulator::Devices() const
{
    return impl_->Run([this] { return impl_->AllStatus(); });
}

std::optional<DeviceStatus> Simulator::Device(const std::string& id) const
{
    return impl_->Run([&]() -> std::optional<DeviceStatus> {
        const auto* device = impl_->Find(id);
        if (!device)
            return std::nullopt;
        return impl_->StatusOf(*device);
    });
}

SimulatorStats Simulator::Stats() const
{
    return impl_->Run([this] { return impl_->StatsNow(); });
}

bool Simulator::AddDevice(const DeviceSpec& spec, std::string& error)
{
    return impl_->Run([&] { return impl_->AddDeviceNow(spec, error); });
}
bool Simulator::RemoveDevice(const std::string& id, std::string& error)
{
    return impl_->Run([&] { return impl_->RemoveDeviceNow(id, error); });
}
bool Simulator::ModifyDevice(const std::string& id, const json& patch, std::string& error)
{
    return impl_->Run([&] { return impl_->ModifyNow(id, patch, error); });
}
bool Simulator::Restart(const std::string& id, std::optional<int> offlineMs, std::string& error)
{
    return impl_->Run([&] { return impl_->RestartNow(id, offlineMs, error); });
}
bool Simulator::Reset(const std::string& id, std::string& error)
{
    // Reset keeps the network and login settings, while FactoryDefault below restores everything.
    return impl_->Run([&] { return impl_->ResetNow(id, false, error); });
}
bool Simulator::FactoryDefault(const std::string& id, std::string& error)
{
    return impl_->Run([&] { return impl_->ResetNow(id, true, error); });
}
bool Simulator::SetOffline(const std::string& id, int offlineMs, std::string& error)
{
    return impl_->Run([&] { return impl_->OfflineNow(id, offlineMs, error); });
}
void Simulator::ResetCounters()
{
    impl_->Run([this] { impl_->ResetCountersNow(); });
}

json StatusToJson(const DeviceStatus& status)
{
    const DeviceSpec& spec = status.spec;
    // Starts from the current settings and adds the spec's fields, the state, the counters and the
    // reply times next to them; the factory settings go under "factory".
    json out = SettingsToJson(status.settings);
    out["id"] = spec.Id();
    out["mac"] = spec.mac;
    out["kind"] = ToString(spec.kind);
    out["family"] = spec.family;
    out["model"] = spec.model;
    out["customer_model"] = spec.customerModel;
    out["customer"] = spec.customer;
    out["camera_type"] = spec.cameraType;
    out["manufacturer"] = spec.manufacturer;
    out["firmware"] = spec.firmware;
    out["search"] = spec.search;
    out["wsd"] = spec.wsd;
    out["onvif"] = spec.onvif;
    out["onvif_auth"] = ToString(spec.onvifAuth);
    out["web_auth"] = ToString(spec.webAuth);
    out["clock_skew_s"] = spec.clockSkewS;
    json faults = json::array();
    for (const Fault& fault : spec.faults)
        faults.push_back(FaultToJson(fault));
    out["faults"] = faults;
    out["state"] = status.state;
    out["counters"] = {{"search", status.counters.search},
                       {"wsd", status.counters.wsd},
                       {"web", status.counters.web},
                       {"onvif", status.counters.onvif}};
    out["last_search_reply_unix_ms"] = status.lastSearchReplyMs;
    out["last_wsd_reply_unix_ms"] = status.lastWsdReplyMs;
    out["first_search_reply_unix_ms"] = status.firstSearchReplyMs;
    out["first_wsd_reply_unix_ms"] = status.firstWsdReplyMs;
    out["reboots"] = status.reboots;
    out["resets"] = status.resets;
    out["factory_defaults"] = status.factoryDefaults;
    out["moves"] = status.moves;
    out["factory"] = SettingsToJson(spec.factory);
    return out;
}

json StatsToJson(const SimulatorStats& stats)
{
    // Totals over all devices, in the shape the control API reports.
    return {{"devices", stats.devices},
            {"online", stats.online},
            {"sockets", stats.sockets},
            {"connections", stats.connections},
            {"counters",
             {{"search", stats.totals.search},
              {"wsd", stats.totals.wsd},
              {"web", stats.totals.web},
              {"onvif", stats.totals.onvif}}},
            {"last_search_reply_unix_ms", stats.lastSearchReplyMs},
            {"last_wsd_reply_unix_ms", stats.lastWsdReplyMs},
            {"started_unix_ms", stats.startedMs}};
}

}  // namespace orvane::devsim
