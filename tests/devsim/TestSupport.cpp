/*
 * Supplies the shared test helpers: a UDP client on loopback, a raw TCP exchange, shell commands,
 * a node ONVIF client prepared once per process, a curl wrapper that splits status, head and body,
 * and builders and readers of search and WS-Discovery datagrams. UdpClient owns one socket, and
 * Send, Receive and Ask all go through it; Ask filters Receive by source port. RunCommand merges
 * standard error into the output that Curl and ReadWithNodeClient then parse. PrepareNodeClient
 * has to have installed the package before ReadWithNodeClient can find it through NODE_PATH.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sys/wait.h>

namespace orvane::devsim::test {

UdpClient::UdpClient()
{
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
}

UdpClient::~UdpClient()
{
    // Copying is deleted in the header, so this object is the descriptor's only owner and it is
    // closed exactly once.
    close(fd_);
}

void UdpClient::EnableBroadcast()
{
    const int on = 1;
    // Needed before any Send to a broadcast address, which the system refuses on a socket without
    // SO_BROADCAST.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

void UdpClient::Send(const std::string& address, std::uint16_t port, const std::string& data)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // `address` must be dotted IPv4 text; a host name does not convert.
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
}

std::optional<Datagram> UdpClient::Receive(int timeoutMs)
{
    pollfd waiting{fd_, POLLIN, 0};
    // poll gives 0 on time-out and a negative value on error; both come back as nullopt, so a
    // caller cannot tell them apart. A negative timeoutMs waits without limit.
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return std::nullopt;
    // 65536 bytes exceeds the largest UDP payload, so a datagram is never cut short.
    std::array<char, 65536> buffer{};
    sockaddr_in source{};
    socklen_t length = sizeof source;
    const ssize_t count = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (count < 0)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &source.sin_addr, text, sizeof text);
    // The port goes back to host order so callers can compare it with the port they sent to.
    return Datagram{std::string(buffer.data(), static_cast<std::size_t>(count)), text, ntohs(source.sin_port)};
}

std::optional<Datagram> UdpClient::Ask(const std::string& address, std::uint16_t port, const std::string& data,
                                       int timeoutMs)
{
    Send(address, port, data);
    // Only an answer from the port asked counts: a device sends its WS-Discovery answers
    // twice, and the copy of an earlier one may still arrive meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The wait left is recomputed on each pass, so stray datagrams never stretch the total
        // beyond timeoutMs: with 2000 ms and a stray copy at 1500 ms, the next Receive waits only
        // 500 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto reply = Receive(static_cast<int>(left.count()));
        // A time-out (nullopt) also ends the loop.
        if (!reply || reply->fromPort == port)
            return reply;
    }
}

RawExchange ExchangeRaw(const std::string& address, std::uint16_t port, const std::string& request, int timeoutMs)
{
    RawExchange result;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    // On a failed connect only `connected` stays false; data is empty and neither flag is set.
    if (connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        close(fd);
        return result;
    }
    result.connected = true;
    // MSG_NOSIGNAL turns a write to a peer that already closed into an error instead of a SIGPIPE
    // that would end the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::array<char, 16384> buffer{};
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        // timeoutMs bounds each wait, not the whole exchange, so a peer that keeps sending keeps
        // the loop going; timedOut is set even when data arrived before the quiet spell.
        if (poll(&waiting, 1, timeoutMs) <= 0) {
            result.timedOut = true;
            break;
        }
        const ssize_t count = recv(fd, buffer.data(), buffer.size(), 0);
        if (count < 0) {
            // Any other receive error ends the read with reset left false.
            result.reset = errno == ECONNRESET;
            break;
        }
        // 0 bytes means the peer closed in order, which sets no flag.
        if (count == 0)
            break;
        result.data.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(fd);
    return result;
}

CommandResult RunCommand(const std::string& command)
{
    // Standard error is folded into the same output, so callers parse both streams together.
    return orvane::test::RunProgram(command + " 2>&1");
}

std::string PrepareNodeClient()
{
    // call_once runs the node check and the install once per process; later calls return the same
    // `problem` text.
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        if (RunCommand("node --version").exitCode != 0) {
            problem = "node is not installed";
            return;
        }
        const std::string folder = std::string(ORVANE_BINARY_DIR) + "/node_onvif";
        // A package already in the build folder skips the install entirely.
        if (std::filesystem::exists(folder + "/node_modules/onvif/package.json"))
            return;
        std::filesystem::create_directories(folder);
        // Several test processes may get here at once; flock lets one of them install. An
        // unreachable registry gives up within a few minutes instead of npm's long retries.
        const CommandResult install = RunCommand(
            "cd '" + folder +
            "' && flock .install-lock sh -c '[ -f node_modules/onvif/package.json ] || "
            "timeout 240 npm install --no-audit --no-fund --loglevel=error --fetch-retries=1 --fetch-timeout=30000 "
            "onvif@0.8.3'");
        // The install's output is kept in the message so a skipped test shows why npm failed.
        if (install.exitCode != 0)
            problem = "skipped: npm cannot install the onvif package (registry unreachable?): " + install.output;
    });
    // Empty means ready.
    return problem;
}

nlohmann::json ReadWithNodeClient(const std::string& host, int port, const std::string& user,
                                  const std::string& password)
{
    const std::string command = "NODE_PATH='" + std::string(ORVANE_BINARY_DIR) + "/node_onvif/node_modules' node '" +
                                ORVANE_DEVSIM_TEST_DIR + "/onvif_client.js' " + host + " " + std::to_string(port) +
                                " '" + user + "' '" + password + "'";
    const CommandResult run = RunCommand(command);
    // The script's answer is taken as the last line that starts with "{"; warnings or errors
    // printed before it are ignored. Without such a line the whole output is parsed.
    const std::size_t line = run.output.rfind("\n{");
    const nlohmann::json result =
        nlohmann::json::parse(run.output.substr(line == std::string::npos ? 0 : line + 1), nullptr, false);
    // On bad JSON the raw output is returned under "error", the same key the script uses for its
    // own failures.
    return result.is_discarded() ? nlohmann::json{{"error", run.output}} : result;
}

bool HaveCurl()
{
    return RunCommand("curl --version").exitCode == 0;
}

HttpResult Curl(const std::string& arguments)
{
    // -D - puts the response head first; the last line is the status curl saw.
    const CommandResult run = RunCommand("curl -s -m 10 -D - " + arguments + " -w '\\n%{http_code}'");
    HttpResult result;
    const std::size_t lastLine = run.output.rfind('\n');
    if (lastLine == std::string::npos)
        return result;
    // The last line is curl's http_code; with no HTTP answer curl prints 000, which gives status
    // 0.
    result.status = std::atoi(run.output.c_str() + lastLine + 1);
    std::string response = run.output.substr(0, lastLine);
    // Skip interim "100 Continue" heads.
    std::size_t headEnd = response.find("\r\n\r\n");
    // For example, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n...\r\n\r\nbody" drops the
    // first head and keeps the 200 head and its body.
    while (headEnd != std::string::npos && response.rfind("HTTP/1.1 100", 0) == 0) {
        response = response.substr(headEnd + 4);
        headEnd = response.find("\r\n\r\n");
    }
    // Without a blank line after the head, headers and body stay empty while status is still set.
    if (headEnd != std::string::npos) {
        result.headers = response.substr(0, headEnd);
        result.body = response.substr(headEnd + 4);
    }
    return result;
}

std::string SearchDatagram(const std::string& seq)
{
    // `seq` is inserted as it stands, without XML escaping.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><request version=\"1\" seq=\"" + seq + "\" cmd=\"search\"/>";
}

std::optional<nlohmann::json> InfoOf(const std::string& reply)
{
    pugi::xml_document document;
    // Text that is not XML gives nullopt, as does XML without an `info` element.
    if (!document.load_buffer(reply.data(), reply.size()))
        return std::nullopt;
    // The first `info` element at any depth is used.
    const pugi::xml_node info = document.select_node("//info").node();
    if (!info)
        return std::nullopt;
    nlohmann::json out = nlohmann::json::object();
    for (const pugi::xml_attribute attribute : info.attributes())
        out[attribute.name()] = attribute.value();
    return out;
}

std::string ProbeDatagram(const std::string& types)
{
    // The MessageID is fixed, which the discovery tests rely on when they check RelatesTo and send
    // repeats; an empty `types` leaves out the Types element, so the probe asks for no particular
    // type.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
           "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
           "<s:Header><a:MessageID>uuid:0a6dc791-2be6-4991-9af1-454778a1917a</a:MessageID>"
           "<a:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
           "<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action></s:Header>"
           "<s:Body><d:Probe>" +
           (types.empty() ? std::string() : "<d:Types>" + types + "</d:Types>") + "</d:Probe></s:Body></s:Envelope>";
}

}  // namespace orvane::devsim::test
