#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

// One SOAP request as the ONVIF client hands it to HTTP: always a POST.
struct SoapHttpRequest {
    std::string Host;  // name or numeric address, IPv6 without brackets
    uint16_t Port = 80;
    std::string Path;  // request target, query included
    bool Tls = false;
    std::string ContentType;
    std::vector<std::pair<std::string, std::string>> Headers;  // extra headers (Authorization)
    std::string Body;
    std::chrono::milliseconds Timeout{10000};
};

enum class TransportOutcome {
    Replied,      // a reply was read (Status 0 when the peer closed before a status line)
    Unreachable,  // resolution, connect, TLS, send or receive failed
    TimedOut,
    Aborted,
    Refused,    // the request itself was not sendable (a header with a line break)
    Oversized,  // the reply exceeded the HTTP client's size limit
};

struct SoapHttpReply {
    TransportOutcome Outcome = TransportOutcome::Unreachable;
    int Status = 0;                            // 0 when no status line arrived
    std::vector<std::string> WwwAuthenticate;  // every WWW-Authenticate header value
    std::string Body;
};

// How the ONVIF client reaches the network, so that tests can put a scripted device
// in its place.
//
// Threads: Post, Rearm on the client's own thread, one at a time; Abort from any thread.
class ISoapTransport {
public:
    virtual ~ISoapTransport() = default;

    // Sends one request and reads its reply, blocking up to the request's time-out.
    virtual SoapHttpReply Post(const SoapHttpRequest& request) = 0;

    // Makes the Post in progress return Aborted soon (well within a second), and every
    // later Post return Aborted at once, until Rearm.
    virtual void Abort() = 0;

    // Clears an earlier Abort.
    virtual void Rearm() = 0;
};

// The transport over the system's HTTP client.
std::unique_ptr<ISoapTransport> MakeHttpSoapTransport();

}  // namespace orvane
