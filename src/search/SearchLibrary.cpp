#include "search/SearchLibrary.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "search/DiscoveryTargets.h"
#include "platform/NetworkAdapters.h"
#include "search/PacketTap.h"
#include "search/ReversePathFilter.h"
#include "search/SearchMessages.h"
#include "search/SearchSession.h"
#include "platform/UdpSocket.h"
#include "search/WsDiscoveryMessages.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// The maker's protocol: three copies of a request, 0.5 s apart.
constexpr int kMakerRepeats = 3;
constexpr std::chrono::milliseconds kMakerRepeatGap{500};

// WS-Discovery's retransmission of multicast and unicast messages: two repeats, the
// first after a random 50 to 250 ms, each further one after twice the previous delay,
// at most 500 ms.
constexpr int kUdpRepeat = 2;
constexpr int kUdpMinDelayMs = 50;
constexpr int kUdpMaxDelayMs = 250;
constexpr int kUdpUpperDelayMs = 500;

// Where a search goes: the target list, or nothing but its own kind of group address.
struct ResolvedReach {
    bool targeted = false;
    DiscoveryTargets targets;
};

int ResolveReach(const SearchReach& configured, ResolvedReach& reach)
{
    if (IsBlankTargetList(configured.targets))
        return kNexaraOk;
    std::string error;
    if (!ParseDiscoveryTargets(configured.targets, reach.targets, error))
        return kNexaraBadTargets;
    reach.targeted = true;
    return kNexaraOk;
}

std::vector<std::chrono::milliseconds> WsDiscoveryRounds()
{
    static std::mutex lock;
    static std::mt19937 engine{std::random_device{}()};
    int delay = 0;
    {
        std::lock_guard guard(lock);
        delay = std::uniform_int_distribution<int>(kUdpMinDelayMs, kUdpMaxDelayMs)(engine);
    }
    std::vector<std::chrono::milliseconds> rounds{0ms};
    int at = 0;
    for (int repeat = 0; repeat < kUdpRepeat; ++repeat) {
        at += delay;
        rounds.emplace_back(at);
        delay = std::min(2 * delay, kUdpUpperDelayMs);
    }
    return rounds;
}

// What keeps the answers of devices off every adapter's subnet from a broadcast search
// (ReversePathFilter.h); empty when nothing does.
std::string HiddenRepliesNow()
{
    std::vector<std::string> adapters;
    for (const platform::Ipv4Interface& entry : platform::ListIpv4Interfaces())
        if (!entry.loopback && entry.broadcast != 0)
            adapters.push_back(entry.name);
    return HiddenRepliesNotice(ReadReversePathFilters(adapters));
}

}  // namespace

SearchLibrary::SearchLibrary() = default;

int SearchLibrary::SetReach(SearchReach reach)
{
    reach.unicastRate = reach.unicastRate <= 0 ? kDefaultUnicastRate : std::clamp(reach.unicastRate, 100, 100000);
    ResolvedReach resolved;
    const int result = ResolveReach(reach, resolved);
    std::lock_guard guard(lock_);
    reach_ = std::move(reach);
    return result;
}

SearchReach SearchLibrary::Reach() const
{
    std::lock_guard guard(lock_);
    return reach_;
}

SearchLibrary::~SearchLibrary()
{
    Stop();
}

int SearchLibrary::MakerPlan(const SearchReach& configured, std::chrono::milliseconds linger, const std::string& seq,
                             SearchPlan& plan)
{
    ResolvedReach reach;
    if (const int result = ResolveReach(configured, reach); result != kNexaraOk)
        return result;
    plan = {};
    plan.kind = kSearchProtocolMaker;
    plan.linger = linger;
    plan.rate = configured.unicastRate;
    plan.messages.push_back(BuildSearchRequest(seq));
    for (int repeat = 0; repeat < kMakerRepeats; ++repeat)
        plan.rounds.push_back(repeat * kMakerRepeatGap);
    if (reach.targeted) {
        for (std::uint32_t address : reach.targets.addresses)
            plan.destinations.push_back({address, kMakerSearchPort, false, 0});
        return kNexaraOk;
    }
    plan.broadcast = true;
    plan.destinations = BroadcastDestinations();
    // Devices at factory addresses answer by broadcast from off every subnet.
    plan.hiddenNotice = HiddenRepliesNow();
    plan.tapForeignReplies = !plan.hiddenNotice.empty();
    plan.tapRemotePort = kMakerSearchPort;
    return kNexaraOk;
}

std::vector<SearchDestination> SearchLibrary::BroadcastDestinations()
{
    // Every adapter's own subnet, and the limited broadcast out of every adapter, chosen
    // explicitly: sent plainly, 255.255.255.255 would leave by one adapter only. The
    // limited broadcast reaches devices at addresses of other subnets on the same link
    // (new cameras at their factory addresses), which answer by broadcast in turn.
    std::vector<SearchDestination> destinations;
    std::set<std::uint32_t> subnets;
    std::set<unsigned> adapters;
    for (const platform::Ipv4Interface& entry : platform::ListIpv4Interfaces()) {
        if (entry.broadcast == 0 || entry.loopback)
            continue;
        if (subnets.insert(entry.broadcast).second)
            destinations.push_back({entry.broadcast, kMakerSearchPort, false, 0, 0, 0});
        if (entry.index != 0 && adapters.insert(entry.index).second)
            destinations.push_back({kLimitedBroadcast, kMakerSearchPort, false, 0, entry.index, entry.address});
    }
    return destinations;
}

int SearchLibrary::OnvifPlan(const SearchReach& configured, std::chrono::milliseconds linger, SearchPlan& plan)
{
    ResolvedReach reach;
    if (const int result = ResolveReach(configured, reach); result != kNexaraOk)
        return result;
    plan = {};
    plan.kind = kSearchProtocolOnvif;
    plan.linger = linger;
    plan.rate = configured.unicastRate;
    plan.messages.push_back(BuildProbe(NewMessageId(), kNetworkVideoTransmitterType));
    plan.messages.push_back(BuildProbe(NewMessageId(), kDeviceType));
    plan.rounds = WsDiscoveryRounds();
    if (reach.targeted) {
        for (std::uint32_t address : reach.targets.addresses)
            plan.destinations.push_back({address, kWsDiscoveryPort, false, 0});
        return kNexaraOk;
    }
    // The group on every adapter. Loopback is included: it reaches devices served on
    // this machine and, inside a namespace whose lo carries multicast, everything.
    std::set<std::uint32_t> seen;
    for (const platform::Ipv4Interface& entry : platform::ListIpv4Interfaces())
        if ((entry.multicast || entry.loopback) && seen.insert(entry.address).second)
            plan.destinations.push_back({kWsDiscoveryGroup, kWsDiscoveryPort, true, entry.address});
    return kNexaraOk;
}

int SearchLibrary::Start(std::uint32_t selector, SearchReplyCallback callback, int timeoutMs, void* context)
{
    if (!callback || (selector & (kSearchProtocolMaker | kSearchProtocolOnvif)) == 0 ||
        (selector & ~(kSearchProtocolMaker | kSearchProtocolOnvif)) != 0)
        return kNexaraBadArgument;
    int result = kNexaraOk;
    if (selector & kSearchProtocolMaker)
        result = StartOne(kSearchProtocolMaker, callback, timeoutMs, context);
    if ((selector & kSearchProtocolOnvif) && result == kNexaraOk)
        result = StartOne(kSearchProtocolOnvif, callback, timeoutMs, context);
    return result;
}

int SearchLibrary::StartOne(std::uint32_t kind, SearchReplyCallback callback, int timeoutMs, void* context)
{
    const std::chrono::milliseconds linger{std::max(timeoutMs, 1000)};
    SearchPlan plan;
    std::unique_ptr<IReplyFilter> filter;
    int result = kNexaraOk;
    const SearchReach reach = Reach();
    if (kind == kSearchProtocolMaker) {
        const std::string seq = NewSequence();
        result = MakerPlan(reach, linger, seq, plan);
        filter = MakeMakerSearchFilter(seq);
    } else {
        result = OnvifPlan(reach, linger, plan);
        filter = MakeProbeMatchesFilter();
    }
    if (result != kNexaraOk)
        return result;
    auto session = std::make_unique<SearchSession>(std::move(plan), std::move(filter), callback, context);
    if (!session->Start())
        return kNexaraNetworkError;

    std::unique_ptr<SearchSession> previous;
    {
        std::lock_guard guard(lock_);
        auto& slot = kind == kSearchProtocolMaker ? maker_ : onvif_;
        previous = std::exchange(slot, std::move(session));
    }
    if (previous)
        previous->Stop();
    return kNexaraOk;
}

int SearchLibrary::Stop()
{
    std::unique_ptr<SearchSession> maker;
    std::unique_ptr<SearchSession> onvif;
    {
        std::lock_guard guard(lock_);
        maker = std::move(maker_);
        onvif = std::move(onvif_);
    }
    if (maker)
        maker->Stop();
    if (onvif)
        onvif->Stop();
    return kNexaraOk;
}

int SearchLibrary::AssignIp(const std::string& mac, const std::string& currentIp, const std::string& newIp,
                            const AssignNetwork& network)
{
    const std::string seq = NewSequence();
    return RunCommand(BuildAssignIpRequest(seq, mac, currentIp, newIp, network), seq, mac, currentIp);
}

int SearchLibrary::Maintenance(int code, const std::string& mac, const std::string& ip)
{
    const std::string seq = NewSequence();
    return RunCommand(BuildMaintenanceRequest(seq, code, mac, ip), seq, mac, ip);
}

int SearchLibrary::RunCommand(const std::string& request, const std::string& seq, const std::string& mac,
                              const std::string& ip)
{
    ResolvedReach reach;
    if (const int result = ResolveReach(Reach(), reach); result != kNexaraOk)
        return result;
    // To the device's address, and, when the user searches by broadcast, the way a
    // search goes as well: only the device with this hardware address acts, and one
    // whose address is on another subnet of the link still hears it (and answers by
    // broadcast).
    std::vector<SearchDestination> destinations;
    std::uint32_t address = 0;
    if (ParseIpv4Address(ip, address) && (address >> 24) != 0 && (address >> 24) < 224)
        destinations.push_back({address, kMakerSearchPort, false, 0, 0, 0});
    bool broadcast = false;
    if (!reach.targeted) {
        for (const SearchDestination& destination : BroadcastDestinations())
            if (destination.interfaceIndex != 0 || destination.address != address) {
                destinations.push_back(destination);
                broadcast = true;
            }
    }
    if (destinations.empty())
        return kNexaraBadArgument;

    platform::UdpSocket socket;
    if (!socket.Open(broadcast))
        return kNexaraNetworkError;
    // A device at a factory address answers by broadcast, from off every subnet: heard
    // through a tap where the system would drop it.
    PacketTap tap;
    if (broadcast && !HiddenRepliesNow().empty())
        tap.Open(socket.LocalPort(), kMakerSearchPort);
    const std::string wanted = HardwareAddressKey(mac);
    std::string datagram;
    for (int attempt = 0; attempt < kMakerRepeats; ++attempt) {
        bool sent = false;
        for (const SearchDestination& destination : destinations)
            sent = (destination.interfaceIndex != 0
                        ? socket.SendThrough(destination.interfaceIndex, destination.sourceAddress, destination.address,
                                             destination.port, request)
                        : socket.SendTo(destination.address, destination.port, request)) ||
                   sent;
        if (!sent)
            return kNexaraNetworkError;
        const auto deadline = std::chrono::steady_clock::now() + kMakerRepeatGap;
        for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            if (tap.IsOpen())
                wait = std::min(wait, std::chrono::milliseconds(20));
            const bool readable = socket.WaitReadable(wait);
            std::uint32_t from = 0;
            std::uint16_t fromPort = 0;
            while ((readable && socket.Receive(datagram, from, fromPort)) || tap.Receive(datagram, from, fromPort)) {
                const auto header = ReadSearchReplyHeader(datagram);
                if (!header || header->seq != seq || HardwareAddressKey(header->mac) != wanted)
                    continue;
                return header->status == "ok" ? kNexaraOk : kNexaraRefused;
            }
        }
    }
    return kNexaraNoReply;
}

}  // namespace orvane
