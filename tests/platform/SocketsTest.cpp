#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/NetworkAdapters.h"
#include "platform/SocketHeaders.h"
#include "platform/Sockets.h"
#include "platform/UdpSocket.h"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1

bool ReceiveWithin(UdpSocket& socket, std::string& data, std::uint32_t& from, std::uint16_t& port)
{
    return socket.WaitReadable(5s) && socket.Receive(data, from, port);
}

// Datagrams both ways on loopback, plain and through a chosen adapter and source
// address; a port-unreachable answer to an earlier send (Windows reports it as a reset
// of the socket) does not stop the socket from receiving.
TEST(UdpSocket, SendsReceivesAndKeepsWorkingAfterAPortUnreachable)
{
    UdpSocket a, b;
    ASSERT_TRUE(a.Open(false));
    ASSERT_TRUE(b.Open(true));
    ASSERT_NE(a.LocalPort(), 0);

    // Nobody listens there: the system answers with a port-unreachable.
    UdpSocket closed;
    ASSERT_TRUE(closed.Open(false));
    const std::uint16_t nobody = closed.LocalPort();
    closed.Close();
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_TRUE(b.SendTo(kLoopback, nobody, "lost"));
    std::this_thread::sleep_for(50ms);

    std::string data;
    std::uint32_t from = 0;
    std::uint16_t port = 0;
    EXPECT_FALSE(b.Receive(data, from, port)) << "nothing waits, and a read must not block";

    ASSERT_TRUE(a.SendTo(kLoopback, b.LocalPort(), "hello"));
    ASSERT_TRUE(ReceiveWithin(b, data, from, port));
    EXPECT_EQ(data, "hello");
    EXPECT_EQ(from, kLoopback);
    EXPECT_EQ(port, a.LocalPort());

    unsigned loopbackIndex = 0;
    for (const Ipv4Interface& adapter : ListIpv4Interfaces())
        if (adapter.address == kLoopback)
            loopbackIndex = adapter.index;
    ASSERT_NE(loopbackIndex, 0u) << "the loopback adapter is not listed";
    ASSERT_TRUE(b.SendThrough(loopbackIndex, kLoopback, kLoopback, a.LocalPort(), std::string(1200, 'x')));
    ASSERT_TRUE(ReceiveWithin(a, data, from, port));
    EXPECT_EQ(data, std::string(1200, 'x'));
    EXPECT_EQ(port, b.LocalPort());
    EXPECT_TRUE(a.SetMulticastInterface(kLoopback));
}

TEST(NetworkAdapters, ListLoopbackWithoutABroadcastAddress)
{
    bool found = false;
    for (const Ipv4Interface& adapter : ListIpv4Interfaces()) {
        if (adapter.address != kLoopback)
            continue;
        found = true;
        EXPECT_TRUE(adapter.loopback);
        EXPECT_EQ(adapter.broadcast, 0u);
        EXPECT_FALSE(adapter.name.empty());
    }
    EXPECT_TRUE(found);
}

// A receive time-out given in milliseconds ends a read from a peer that never answers
// (a time-out misread by the system would leave the read waiting for ever); a refused
// connect and a closed peer are told apart from it.
TEST(Sockets, TimeoutsEndReadsAndConnectsReportRefusals)
{
    const NativeSocket listener = OpenSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(listener, kInvalidSocket);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopback);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const NativeSocket client = OpenSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_NE(client, kInvalidSocket);
    ASSERT_TRUE(SetBlocking(client, false));
    const ConnectStart start = Connect(client, &address, sizeof address);
    ASSERT_NE(start, ConnectStart::Failed);
    if (start == ConnectStart::InProgress) {
        ASSERT_EQ(WaitConnected(client, 5000), Readiness::Ready);
    }
    EXPECT_EQ(PendingError(client), 0);
    ASSERT_TRUE(SetBlocking(client, true));
    ASSERT_TRUE(SetTimeouts(client, 200));
    EXPECT_EQ(WaitReadable(client, 10), Readiness::TimedOut);

    auto read = std::async(std::launch::async, [client] {
        char byte = 0;
        const long n = ReceiveSome(client, &byte, 1);
        return n < 0 && LastErrorWasTimeout();
    });
    ASSERT_EQ(read.wait_for(20s), std::future_status::ready) << "the receive time-out did not end the read";
    EXPECT_TRUE(read.get());
    EXPECT_EQ(SendSome(client, "ab", 2), 2);
    CloseSocket(client);

    // Nobody listens any more: the connect is refused, now or once it ends.
    CloseSocket(listener);
    const NativeSocket refused = OpenSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_TRUE(SetBlocking(refused, false));
    const ConnectStart again = Connect(refused, &address, sizeof address);
    if (again == ConnectStart::InProgress) {
        EXPECT_EQ(WaitConnected(refused, 5000), Readiness::Ready);
        EXPECT_NE(PendingError(refused), 0);
    } else {
        EXPECT_EQ(again, ConnectStart::Failed);
    }
    CloseSocket(refused);
}

}  // namespace
}  // namespace orvane::platform
