#pragma once

// The web request a command sends to a device's own web interface.
// HttpDeviceWebClient sends it with CHTTPRequest (Basic login, TLS without
// certificate checks, as devices present self-signed certificates); tests record it.
//
// Threads: one thread at a time.

#include <cstdint>
#include <string>

#include "http/CHTTPRequest.h"

namespace orvane {

class IDeviceWebClient {
public:
    virtual ~IDeviceWebClient() = default;

    // POSTs the form `body` (UTF-8) to `path`; the reply's HTTP status, 0 when no
    // reply was read.
    virtual int Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path,
                     const std::string& body, const std::string& user, const std::string& password,
                     std::uint32_t timeoutMs) = 0;
};

// One request object serves every request of the client; a command run makes its own
// client, so the object never serves two threads.
class HttpDeviceWebClient final : public IDeviceWebClient {
public:
    int Post(const std::string& host, std::uint16_t port, bool useTls, const std::string& path, const std::string& body,
             const std::string& user, const std::string& password, std::uint32_t timeoutMs) override;

    const CHTTPRequest& Request() const { return request_; }

private:
    CHTTPRequest request_;
};

}  // namespace orvane
