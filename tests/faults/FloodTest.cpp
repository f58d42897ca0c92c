// A hostile device answers every search with a flood of large replies that all differ
// (so no filter drops them as repeats): the scanner's memory stays bounded while
// 100,000 of them arrive, and the healthy devices beside it are still found.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "FaultNetwork.h"
#include "search/SearchMessages.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

constexpr int kFloodReplies = 100000;
constexpr std::size_t kReplyPadding = 16000;

// Sends `count` replies in all, spread over the search requests it hears, each a valid
// answer to that request (same seq) with a padding that makes it unique.
class Flooder {
public:
    explicit Flooder(const std::string& address) : address_(address)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(kMakerSearchPort);
        inet_pton(AF_INET, address.c_str(), &local.sin_addr);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
        if (bound_)
            thread_ = std::thread([this] { Run(); });
    }
    ~Flooder()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Bound() const { return bound_; }
    int Sent() const { return sent_.load(); }

private:
    void Run()
    {
        const std::string padding(kReplyPadding, 'x');
        char buffer[4096];
        while (!stop_ && sent_ < kFloodReplies) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t size = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (size <= 0)
                continue;
            const std::string request(buffer, static_cast<std::size_t>(size));
            const std::size_t at = request.find("seq=\"");
            if (at == std::string::npos)
                continue;
            const std::string seq = request.substr(at + 5, request.find('"', at + 5) - at - 5);
            // A third of the flood for each of the three copies of a request.
            for (int i = 0; i < kFloodReplies / 3 + 1 && sent_ < kFloodReplies && !stop_; ++i) {
                const std::string reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><reply version=\"1\" seq=\"" +
                                          seq + "\" cmd=\"search\" status=\"ok\"><info ip=\"" + address_ +
                                          "\" mac=\"02:A7:F1:99:09:01\""
                                          " model=\"VKC-1300\" pad=\"" +
                                          std::to_string(sent_.load()) + padding + "\"/></reply>";
                ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
                ++sent_;
                if (i % 512 == 511)
                    std::this_thread::sleep_for(1ms);  // leave the receiver a little room on a small machine
            }
        }
    }

    const std::string address_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    std::thread thread_;
};

TEST(Flood, DistinctLargeRepliesKeepMemoryBoundedAndHealthyDevicesAreFound)
{
    std::vector<devsim::DeviceSpec> devices;
    for (int host = 1; host <= 6; ++host)
        devices.push_back(test::MakerDevice(test::MakerMac(153, 0, host), test::Loopback(0, host)));
    auto simulator = test::StartSimulator(devices);
    ASSERT_TRUE(simulator);
    const std::string floodAddress = test::Loopback(9, 1);
    Flooder flooder(floodAddress);
    ASSERT_TRUE(flooder.Bound()) << floodAddress << ":9760 is taken";
    std::vector<devsim::DeviceSpec> everyone = devices;
    everyone.push_back(test::MakerDevice("02:A7:F1:99:09:01", floodAddress));  // only its address
    const SearchReach targets = test::ReachOf(test::TargetsFor(everyone));

    // The peak resident size from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t residentBefore = faults::ResidentKiB();

    DeviceInfoDB database;
    DeviceFinderOptions options;
    options.modelListPath = std::string(ORVANE_SOURCE_DIR) + "/data/ModelList.xml";
    options.reach = targets;
    DeviceFinder finder(&database, options);
    ASSERT_TRUE(finder.StartSearch(kSearchProtocolMaker));
    std::size_t peakQueued = 0;
    test::WaitUntil(
        [&] {
            peakQueued = std::max(peakQueued, finder.QueuedBytes());
            return flooder.Sent() >= kFloodReplies;
        },
        120s);
    EXPECT_EQ(flooder.Sent(), kFloodReplies);
    const bool found = test::WaitUntil([&] { return database.DeviceCount() == everyone.size(); }, 30s);
    finder.StopSearch();

    for (const devsim::DeviceSpec& spec : devices) {
        DeviceCommonInfo lookup;
        lookup.SetMAC(spec.mac);
        EXPECT_TRUE(database.ContainsDevice(lookup)) << spec.mac << " was not found";
    }
    EXPECT_TRUE(found);
    EXPECT_LE(peakQueued, DeviceFinder::kMaxQueuedBytes + DeviceFinder::kOrdinaryReserveBytes);

    const std::int64_t grownMiB = (faults::PeakResidentKiB() - residentBefore) / 1024;
    std::printf("%d flood replies of %zu bytes sent; peak resident memory grew by %d MiB; the queue held at "
                "most %zu KiB\n",
                flooder.Sent(), kReplyPadding, static_cast<int>(grownMiB), peakQueued / 1024);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizers keep freed memory in quarantine: only the figure is printed.
#else
    // Filters (8 MiB each), the queue (16 MiB and its reserve) and the parses in flight.
    EXPECT_LT(grownMiB, 96);
#endif
}

}  // namespace
}  // namespace orvane
