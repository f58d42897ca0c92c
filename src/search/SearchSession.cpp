#include "search/SearchSession.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

#include "search/PacketTap.h"
#include "search/SearchMessages.h"
#include "platform/UdpSocket.h"
#include "search/WsDiscoveryMessages.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollStep{50};
constexpr std::chrono::milliseconds kTapStep{20};
// Repeats are remembered up to this many per search, and up to this many bytes; past
// either (a flood) they pass, and the finder's queue, bounded the same way, takes over.
constexpr std::size_t kMaxRemembered = 200000;
constexpr std::size_t kMaxRememberedBytes = std::size_t{8} << 20;
// What remembering one text costs beyond its characters (node, hash, string header).
constexpr std::size_t kEntryOverhead = 64;

// A reply as the maker's search remembers it: its length and a 64-bit hash of its bytes.
// Two different replies of one search alike in both are as unlikely as a spoofed one,
// and 200,000 of these take 8 MB where the texts of 10,000 devices' replies take 13.
struct ReplyDigest {
    std::size_t size = 0;
    std::size_t hash = 0;
    bool operator==(const ReplyDigest&) const = default;
};
struct ReplyDigestHash {
    std::size_t operator()(const ReplyDigest& digest) const { return digest.hash; }
};

class MakerSearchFilter : public IReplyFilter {
public:
    explicit MakerSearchFilter(std::string seq) : seq_(std::move(seq)) {}
    bool Accept(std::string_view datagram) override
    {
        // Every device answers each of the repeated requests with the same bytes, and
        // answers on each of its addresses a target list names. Repeats are most of a
        // big search's replies: they are known before anything is parsed.
        const ReplyDigest digest{datagram.size(), std::hash<std::string_view>{}(datagram)};
        if (seen_.count(digest))
            return false;
        const auto header = ReadSearchReplyHeader(datagram);
        // Replies to an earlier search or to a command are not this search's.
        if (!header || header->cmd != "search" || header->seq != seq_)
            return false;
        if (seen_.size() < kMaxRemembered)
            seen_.insert(digest);
        return true;
    }

private:
    std::string seq_;
    std::unordered_set<ReplyDigest, ReplyDigestHash> seen_;
};

class ProbeMatchesFilter : public IReplyFilter {
public:
    bool Accept(std::string_view datagram) override
    {
        const auto key = ReadProbeMatchesKey(datagram);
        if (!key)
            return false;
        // A message heard twice is one message; a device's answer to a retransmitted
        // probe, or to the probe for its other type, says what its first answer said.
        if (!key->messageId.empty() && messages_.count(key->messageId))
            return false;
        std::string answer = key->endpoint + '\n' + key->xaddrs;
        if (answers_.count(answer))
            return false;
        const std::size_t cost = key->messageId.size() + answer.size() + 2 * kEntryOverhead;
        if (messages_.size() < kMaxRemembered && answers_.size() < kMaxRemembered &&
            bytes_ + cost <= kMaxRememberedBytes) {
            if (!key->messageId.empty())
                messages_.insert(key->messageId);
            answers_.insert(std::move(answer));
            bytes_ += cost;
        }
        return true;
    }

private:
    std::unordered_set<std::string> messages_;
    std::unordered_set<std::string> answers_;
    std::size_t bytes_ = 0;
};

}  // namespace

std::unique_ptr<IReplyFilter> MakeMakerSearchFilter(std::string seq)
{
    return std::make_unique<MakerSearchFilter>(std::move(seq));
}

std::unique_ptr<IReplyFilter> MakeProbeMatchesFilter()
{
    return std::make_unique<ProbeMatchesFilter>();
}

struct SearchSession::Socket {
    platform::UdpSocket udp;
    PacketTap tap;
};

SearchSession::SearchSession(SearchPlan plan, std::unique_ptr<IReplyFilter> filter, SearchReplyCallback callback,
                             void* context)
    : plan_(std::move(plan)), filter_(std::move(filter)), callback_(callback), context_(context),
      socket_(std::make_unique<Socket>())
{
}

SearchSession::~SearchSession()
{
    Stop();
}

bool SearchSession::Start()
{
    if (thread_.joinable())
        return true;
    if (!socket_->udp.Open(plan_.broadcast))
        return false;
    if (plan_.tapForeignReplies)
        socket_->tap.Open(socket_->udp.LocalPort(), plan_.tapRemotePort);
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SearchSession::Stop()
{
    stop_ = true;
    if (!thread_.joinable())
        return;
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();  // called from the callback: the loop ends on its own
    else
        thread_.join();
}

void SearchSession::Run()
{
    platform::UdpSocket& socket = socket_->udp;
    PacketTap& tap = socket_->tap;
    if (!plan_.hiddenNotice.empty() && !tap.IsOpen() && callback_)
        callback_(kSearchNotice, plan_.hiddenNotice.c_str(), 0, context_);
    const Clock::time_point start = Clock::now();
    const std::size_t perRound = plan_.destinations.size() * plan_.messages.size();
    const double rate = std::max(1, plan_.rate);
    const double burst = std::max(1, plan_.burst);

    std::size_t round = perRound == 0 ? plan_.rounds.size() : 0;
    std::size_t index = 0;
    Clock::time_point previousRoundDone = start;
    Clock::time_point lastSend = start;
    double tokens = burst;
    Clock::time_point tokensAt = start;
    bool haveInterface = false;
    std::uint32_t currentInterface = 0;
    std::string datagram;

    while (!stop_.load()) {
        Clock::time_point now = Clock::now();
        Clock::time_point nextSend = Clock::time_point::max();

        // Send what is due, as far as the pace allows.
        while (round < plan_.rounds.size() && !stop_.load()) {
            const Clock::time_point roundStart = std::max(start + plan_.rounds[round], previousRoundDone);
            if (now < roundStart) {
                nextSend = roundStart;
                break;
            }
            tokens = std::min(burst, tokens + std::chrono::duration<double>(now - tokensAt).count() * rate);
            tokensAt = now;
            if (tokens < 1.0) {
                nextSend = now + std::chrono::microseconds(static_cast<long long>((1.0 - tokens) * 1e6 / rate) + 1);
                break;
            }
            tokens -= 1.0;
            const SearchDestination& destination = plan_.destinations[index / plan_.messages.size()];
            const std::string& message = plan_.messages[index % plan_.messages.size()];
            if (destination.multicast && (!haveInterface || currentInterface != destination.multicastInterface)) {
                socket.SetMulticastInterface(destination.multicastInterface);
                haveInterface = true;
                currentInterface = destination.multicastInterface;
            }
            if (destination.interfaceIndex != 0)
                socket.SendThrough(destination.interfaceIndex, destination.sourceAddress, destination.address,
                                   destination.port, message);
            else
                socket.SendTo(destination.address, destination.port, message);
            ++sent_;
            lastSend = now;
            if (++index == perRound) {
                index = 0;
                ++round;
                previousRoundDone = now;
            }
            now = Clock::now();
        }
        if (round >= plan_.rounds.size() && now - lastSend >= plan_.linger)
            break;

        auto wait = kPollStep;
        if (nextSend != Clock::time_point::max())
            wait = std::min(
                wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(nextSend - now, Clock::duration::zero())));
        // The tap is read between waits for the socket: a reply heard only there waits
        // no longer than this.
        if (tap.IsOpen())
            wait = std::min(wait, kTapStep);
        const bool readable = socket.WaitReadable(wait);
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        // Read a bounded batch so sending keeps its pace under a flood of replies. A
        // reply heard both ways is one reply: the filter drops the second.
        for (int count = 0; count < 256 && !stop_.load(); ++count) {
            if (!(readable && socket.Receive(datagram, from, fromPort)) && !tap.Receive(datagram, from, fromPort))
                break;
            // XML holds no NUL; a reply that does could not be handed over whole.
            if (datagram.empty() || datagram.find('\0') != std::string::npos)
                continue;
            if (filter_ && !filter_->Accept(datagram))
                continue;
            if (callback_)
                callback_(plan_.kind, datagram.c_str(), from, context_);
        }
    }
    socket.Close();
}

}  // namespace orvane
