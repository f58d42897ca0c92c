#pragma once

#include "devsim/DeviceSpec.h"
#include "devsim/Simulator.h"

#include "AddressBlock.h"
#include "Programs.h"
#include "SimulatedDevices.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Helpers for the simulator's tests: devices from JSON, a simulator on a private block of
// loopback addresses, and small independent UDP and HTTP clients.
namespace orvane::devsim::test {

// The host of the test's own address block `block` (AddressBlock.h).
inline std::string Ip(int block, int host)
{
    return orvane::test::Loopback(block, host);
}

using orvane::test::PortsAsGiven;
using orvane::test::Spec;
using orvane::test::StartSimulator;

struct Datagram {
    std::string data;
    std::string from;
    std::uint16_t fromPort = 0;
};

class UdpClient {
public:
    UdpClient();
    ~UdpClient();
    UdpClient(const UdpClient&) = delete;
    UdpClient& operator=(const UdpClient&) = delete;
    void EnableBroadcast();
    void Send(const std::string& address, std::uint16_t port, const std::string& data);
    std::optional<Datagram> Receive(int timeoutMs);
    // Sends and waits for one reply.
    std::optional<Datagram> Ask(const std::string& address, std::uint16_t port, const std::string& data,
                                int timeoutMs = 2000);

private:
    int fd_ = -1;
};

struct RawExchange {
    bool connected = false;
    bool reset = false;     // the peer reset the connection
    bool timedOut = false;  // nothing (more) arrived within the time-out
    std::string data;       // everything received
};

// Sends `request` as it stands and reads until the peer closes, resets or goes quiet.
RawExchange ExchangeRaw(const std::string& address, std::uint16_t port, const std::string& request, int timeoutMs);

struct HttpResult {
    int status = 0;  // 0: no HTTP answer
    std::string body;
    std::string headers;
};

// Runs curl (the independent client of the web side) with `arguments`.
HttpResult Curl(const std::string& arguments);
bool HaveCurl();

// `command`'s standard output and errors together.
using CommandResult = orvane::test::ProgramRun;
CommandResult RunCommand(const std::string& command);

// The npm "onvif" package (the independent client of the ONVIF side), installed once
// into the build folder; empty when ready, else why it cannot be used (no node, no
// registry), for a skip message.
std::string PrepareNodeClient();
// What onvif_client.js read from a device: "info", "hwAddress", "hostname",
// "protocols", or "error".
nlohmann::json ReadWithNodeClient(const std::string& host, int port, const std::string& user,
                                  const std::string& password);

// A search request and the `info` attributes of a search reply.
std::string SearchDatagram(const std::string& seq = "1");
std::optional<nlohmann::json> InfoOf(const std::string& reply);

std::string ProbeDatagram(const std::string& types = "dn:NetworkVideoTransmitter");

}  // namespace orvane::devsim::test
