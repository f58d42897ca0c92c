#include "onvif/HttpSoapTransport.h"

#include <algorithm>

#include "http/CHTTPRequest.h"

namespace orvane {

HttpSoapTransport::HttpSoapTransport() = default;
HttpSoapTransport::~HttpSoapTransport() = default;

SoapHttpReply HttpSoapTransport::Post(const SoapHttpRequest& request)
{
    SoapHttpReply reply;
    // A fresh client per request: an abort is final for the object it hits, and the
    // session must go on after CloseSocket.
    auto http = std::make_unique<CHTTPRequest>();
    {
        std::lock_guard lock(mutex_);
        if (aborted_) {
            reply.Outcome = TransportOutcome::Aborted;
            return reply;
        }
        current_ = http.get();
    }

    HttpRequestOptions options;
    options.contentType = request.ContentType;
    options.extraHeaders = request.Headers;
    const auto timeoutMs = static_cast<std::uint32_t>(std::clamp<std::chrono::milliseconds::rep>(
        request.Timeout.count(), 1, std::chrono::milliseconds::rep{24} * 3600 * 1000));
    // No user or password: the client's Basic authorization would send the password in
    // clear; ONVIF logins travel in the SOAP header or as HTTP Digest instead.
    const bool ok = http->SendRequest(request.Path, request.Body.data(), request.Host, request.Port,
                                      static_cast<std::uint32_t>(request.Body.size()), CHTTPRequest::kPost, nullptr,
                                      nullptr, request.Tls, timeoutMs, options);
    {
        std::lock_guard lock(mutex_);
        current_ = nullptr;
    }

    if (ok) {
        reply.Outcome = TransportOutcome::Replied;
        reply.Status = http->StatusCode();
        reply.WwwAuthenticate = http->HeaderValues("WWW-Authenticate");
        reply.Body.assign(http->BodyView());
        return reply;
    }
    switch (http->LastError()) {
    case HttpError::Aborted: reply.Outcome = TransportOutcome::Aborted; break;
    case HttpError::ConnectTimeout:
    case HttpError::ReceiveTimeout: reply.Outcome = TransportOutcome::TimedOut; break;
    case HttpError::BadRequest: reply.Outcome = TransportOutcome::Refused; break;
    case HttpError::TooLarge: reply.Outcome = TransportOutcome::Oversized; break;
    default: reply.Outcome = TransportOutcome::Unreachable; break;
    }
    return reply;
}

void HttpSoapTransport::Abort()
{
    // AbortConnection only flags the object and shuts its socket down; it never blocks.
    std::lock_guard lock(mutex_);
    aborted_ = true;
    if (current_)
        current_->AbortConnection();
}

void HttpSoapTransport::Rearm()
{
    std::lock_guard lock(mutex_);
    aborted_ = false;
}

std::unique_ptr<ISoapTransport> MakeHttpSoapTransport()
{
    return std::make_unique<HttpSoapTransport>();
}

}  // namespace orvane
