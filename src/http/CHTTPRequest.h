#pragma once

// The system's HTTP/1.1 client for device web interfaces and the update server.
// Every request opens a fresh TCP connection (optionally TLS), sends one request,
// reads one reply and closes the connection, on every path, even though the request
// announces Keep-Alive.
//
// Request text, in this order:
//   <METHOD> <path> HTTP/1.1\r\n
//   Accept: */*\r\n
//   User-Agent: ZUL-HTTP Client\r\n
//   Host: <host, bracketed when an IPv6 literal was connected over IPv6; never a port>\r\n
//   [Authorization: Basic <base64 user:password>\r\n]   when user and password are both given
//   Connection: Keep-Alive\r\n
//   Content-Type: application/x-www-form-urlencoded\r\n   on every request, GET included
//   [extra header lines of HttpRequestOptions]
//   Content-Length: <n>\r\n\r\n<body>   or just \r\n when there is no body
//
// Threads: one thread at a time sends requests and reads the results. Any other
// thread may call AbortConnection() while a request runs; the caller must keep the
// object alive meanwhile (the checker does so under its own lock).

#include <cstdint>
#include <mutex>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/ByteBuffer.h"
#include "http/CSecurity.h"
#include "http/HttpReplyParser.h"

namespace orvane {

// Why the last request failed. Only for tests and diagnostics; callers decide by
// the return value and the status code.
enum class HttpError {
    None,
    BadRequest,      // unknown method, or an extra header that would break the request text
    Resolve,         // the host name could not be resolved
    Socket,          // no socket could be made or set up
    Connect,         // the connection was refused or failed
    ConnectTimeout,  // the connection did not complete within the time-out
    Tls,             // the TLS handshake failed (certificate rejected included)
    Send,
    Receive,
    ReceiveTimeout,  // nothing arrived within the time-out while the reply was incomplete, or the
                     // whole reply took more than ten time-outs
    TooLarge,        // the reply's header block or body exceeded HttpReplyParser::kMaxPartSize
    Aborted,         // AbortConnection() was called
};

const char* to_string(HttpError error);

// Additions for callers that need more than a form request (the ONVIF client).
// A default-built value sends exactly the request text described above.
struct HttpRequestOptions {
    // Check the server's certificate chain against the system's trusted authorities
    // and the host name against the certificate. Device connections leave it off
    // because devices present self-signed certificates.
    bool verifyPeer = false;
    // Replaces "application/x-www-form-urlencoded" in the Content-Type line when not empty.
    std::string contentType;
    // Further "Name: value" lines, sent after the Content-Type line in this order.
    // Names and values must not contain CR or LF (the request then fails with BadRequest).
    std::vector<std::pair<std::string, std::string>> extraHeaders;
};

class CHTTPRequest {
public:
    enum Method : int { kGet = 0, kPost = 1, kPut = 2, kDelete = 3 };

    static constexpr std::uint32_t kDefaultTimeoutMs = 30000;

    CHTTPRequest();
    virtual ~CHTTPRequest();
    CHTTPRequest(const CHTTPRequest&) = delete;
    CHTTPRequest& operator=(const CHTTPRequest&) = delete;

    // Sends one request and reads its reply. Returns true when a reply was read to
    // its end (or until the peer closed), whatever its status code; false on any
    // failure (resolution, connect, TLS, send, receive, time-out, oversized reply,
    // abort). body may be null; user and password null means no authorization.
    // timeoutMs 0 keeps the object's time-out, any other value replaces it for this
    // and later requests; it bounds the connect (in whole seconds) and every single
    // send and receive.
    bool SendRequest(std::string_view path, const char* body, std::string_view host, std::uint16_t port,
                     std::uint32_t bodyLength, int method, const char* user, const char* password, bool useTls,
                     std::uint32_t timeoutMs);
    bool SendRequest(std::string_view path, const char* body, std::string_view host, std::uint16_t port,
                     std::uint32_t bodyLength, int method, const char* user, const char* password, bool useTls,
                     std::uint32_t timeoutMs, const HttpRequestOptions& options);

    // From any thread: ends the TLS session of the running request (close-notify),
    // shuts its socket down so the blocked call returns at once and fails, and makes
    // this and every later request on the object fail with Aborted and status 0.
    void AbortConnection();

    // Results of the last request. The status code is 0 until a status line is read.
    int StatusCode() const { return statusCode_; }
    const char* Body() const { return parser_.Body().Data(); }  // NUL-terminated
    std::uint32_t BodyLength() const { return parser_.Body().Length(); }
    std::string_view BodyView() const { return parser_.Body().View(); }
    // The reply's header text, separator included.
    std::string_view HeaderBlock() const { return parser_.HeaderBlock().View(); }
    // Every value of the named reply header, e.g. HeaderValues("WWW-Authenticate").
    std::vector<std::string> HeaderValues(std::string_view name) const;
    HttpError LastError() const { return lastError_; }

    // The plaintext of the last request as it was sent.
    std::string_view RequestText() const { return requestText_.View(); }
    std::uint32_t Timeout() const { return timeoutMs_; }

private:
    bool Connect(std::string_view host, std::uint16_t port, bool useTls, bool verifyPeer);
    bool Send(const char* bytes, std::uint32_t length);
    bool Receive();
    void Close();
    bool Fail(HttpError error);
    bool BuildRequest(std::string_view path, const char* body, std::string_view host, std::uint32_t bodyLength,
                      int method, const char* user, const char* password, const HttpRequestOptions& options);

    ByteBuffer requestText_{4100};
    ByteBuffer encryptedOut_{516};
    HttpReplyParser parser_;
    std::string authorizationLine_;
    std::string userAgent_ = "ZUL-HTTP Client";
    std::string contentTypeLine_ = "Content-Type: application/x-www-form-urlencoded\r\n";
    CSecurity security_;
    bool tlsActive_ = false;
    bool ipv6Connection_ = false;
    std::uint32_t timeoutMs_ = kDefaultTimeoutMs;
    int statusCode_ = 0;
    HttpError lastError_ = HttpError::None;

    // The socket is created and closed only by the requesting thread. It is published
    // under socketLock_ so AbortConnection() can shut it down; it is unpublished
    // under the same lock before it is closed, so an abort never touches a closed
    // (or reused) descriptor. Lock order: socketLock_, then CSecurity's own lock.
    std::mutex socketLock_;
    NativeSocket socket_ = kInvalidSocket;
    std::atomic<bool> aborted_{false};
};

}  // namespace orvane
