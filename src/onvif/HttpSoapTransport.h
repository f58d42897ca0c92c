#pragma once

#include <memory>
#include <mutex>

#include "onvif/SoapTransport.h"

namespace orvane {

class CHTTPRequest;

// SOAP over the system's HTTP client. Each Post uses its own CHTTPRequest, so that an
// abort of one request does not end the session; Abort reaches the request in
// progress through AbortConnection.
class HttpSoapTransport final : public ISoapTransport {
public:
    HttpSoapTransport();
    ~HttpSoapTransport() override;

    SoapHttpReply Post(const SoapHttpRequest& request) override;
    void Abort() override;
    void Rearm() override;

private:
    // Guards aborted_ and current_: an abort either finds the request's client or is
    // seen by the next Post before it starts.
    std::mutex mutex_;
    bool aborted_ = false;
    CHTTPRequest* current_ = nullptr;
};

}  // namespace orvane
