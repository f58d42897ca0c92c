// The client over real HTTP on loopback: aborting a call that the device never answers,
// and a service that is not there.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/COnvifManage.h"

namespace orvane {
namespace {

// Accepts connections on 127.0.0.1 and reads them, but never answers: a hung device.
class HangingServer {
public:
    // The zero-filled address has port 0, so the kernel picks a free loopback port, and
    // getsockname reads it back. If any step fails, port_ stays 0, no thread starts, and the
    // test's ASSERT_NE on Port() stops it.
    HangingServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        // Accepted descriptors are kept open and never written to, so a client sending a request
        // waits for a reply that never comes.
        thread_ = std::thread([this] {
            while (true) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    return;
                // A connection accepted while the destructor is running is closed at once instead
                // of being stored.
                if (stopping_) {
                    ::close(fd);
                    return;
                }
                // Only this thread touches accepted_ until the destructor joins it. Other threads
                // read just the atomic connections_.
                accepted_.push_back(fd);
                ++connections_;
            }
        });
    }
    // The steps run in order: stopping_ is set, shutdown wakes the blocked accept, and the thread
    // is joined. The stored descriptors are closed only after the join, when the thread can no
    // longer add to accepted_.
    ~HangingServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable())
            thread_.join();
        for (int fd : accepted_)
            ::close(fd);
    }
    int Port() const { return port_; }
    int Connections() const { return connections_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::vector<int> accepted_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
};

std::string UrlFor(int port)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/onvif/device_service";
}

TEST(COnvifManageHttp, AbortFromAnotherThreadReturnsWithinASecond)
{
    HangingServer device;
    ASSERT_NE(device.Port(), 0);
    // The same hung call is ended once by CloseSocket and once by Close, on a fresh client each
    // time.
    for (const bool finalClose : {false, true}) {
        SCOPED_TRACE(finalClose ? "Close" : "CloseSocket");
        COnvifManage onvif(10);
        ASSERT_EQ(onvif.Open(UrlFor(device.Port()), "admin", "secret"), 0);  // sends nothing
        auto open = std::async(std::launch::async, [&] {
            const OnvifDeviceInformationResponse* information = nullptr;
            return onvif.GetDeviceInformation(information);
        });
        // Let the request reach the device and block in its receive.
        const int before = device.Connections();
        // Polls up to 200 × 5 ms, about one second, for the client's new connection. The extra 50
        // ms then gives the request time to be sent, so the abort hits a call blocked in its
        // receive.
        for (int i = 0; i < 200 && device.Connections() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        if (finalClose) {
            onvif.Close();
        } else {
            onvif.CloseSocket();
        }
        ASSERT_EQ(open.wait_for(std::chrono::seconds(1)), std::future_status::ready);
        EXPECT_EQ(open.get(), ToInt(OnvifResult::Aborted));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

// Destroying the server closes its listener, so the port it held now has nobody listening.
// Connecting there must give Unreachable, not a time-out.
TEST(COnvifManageHttp, ClosedPortIsUnreachable)
{
    int port = 0;
    {
        HangingServer gone;  // take a free port, then give it back
        port = gone.Port();
    }
    COnvifManage onvif(10);
    ASSERT_EQ(onvif.Open(UrlFor(port), "admin", "secret"), 0);  // contacts nobody
    const OnvifNetworkInterfacesResponse* interfaces = nullptr;
    EXPECT_EQ(onvif.GetNetworkInterfaces(interfaces), ToInt(OnvifResult::Unreachable));
}

}  // namespace
}  // namespace orvane
