/*
 * Runs one HTTP/1.1 exchange per call. SendRequest clears the previous results and checks the
 * method and header text. Connect then resolves the host and opens the socket, with TLS through
 * security_ when asked. BuildRequest writes the request into requestText_, Send writes it out, and
 * Receive feeds the reply into parser_. Close runs after every attempt that got as far as opening
 * a socket. Another thread can stop a request through AbortConnection: socket_ is published under
 * socketLock_, and aborted_ is a one-way flag that makes Fail record Aborted whatever the real
 * cause.
 */
#include "http/CHTTPRequest.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "http/Base64Encode.h"
#include "platform/SocketHeaders.h"
#include "platform/Sockets.h"

namespace orvane {

namespace {

// Indexed directly by the method value, so the order must match kGet..kDelete (0..3);
// SendRequest's range check keeps the index valid.
constexpr const char* kMethodNames[] = {"GET", "POST", "PUT", "DELETE"};

// Room of the areas the credentials are joined and encoded into, terminating NUL included.
constexpr std::size_t kCredentialArea = 260;
// Longer Host values are cut, e.g. a 300-character name sends only its first 259 characters.
constexpr std::size_t kMaxHostHeader = 259;
// Receive reads at most one byte less than this per call.
constexpr std::size_t kReceiveScratch = 8196;
// A reply that keeps arriving, each piece within the time-out, but never ends (a device
// trickling bytes) fails once it has taken this many time-outs in all.
constexpr std::uint64_t kReplyTimeouts = 10;
// How often a connect's wait looks for an abort.
constexpr long long kAbortSliceMs = 100;

// CR or LF alone is enough to reject text that is inserted verbatim as a header line.
bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

const char* to_string(HttpError error)
{
    switch (error) {
    case HttpError::None: return "none";
    case HttpError::BadRequest: return "bad request";
    case HttpError::Resolve: return "host not resolved";
    case HttpError::Socket: return "socket error";
    case HttpError::Connect: return "connect failed";
    case HttpError::ConnectTimeout: return "connect timed out";
    case HttpError::Tls: return "TLS handshake failed";
    case HttpError::Send: return "send failed";
    case HttpError::Receive: return "receive failed";
    case HttpError::ReceiveTimeout: return "receive timed out";
    case HttpError::TooLarge: return "reply too large";
    case HttpError::Aborted: return "aborted";
    }
    // Reached only for values outside the enumerators, such as a cast integer.
    return "unknown";
}

// POSIX sockets need no library start-up; SIGPIPE is avoided per call (MSG_NOSIGNAL).
CHTTPRequest::CHTTPRequest() = default;

CHTTPRequest::~CHTTPRequest()
{
    // Ends any TLS session and closes any socket a request left published.
    Close();
}

bool CHTTPRequest::Fail(HttpError error)
{
    // Always returns false, so callers can write return Fail(...).
    lastError_ = aborted_.load() ? HttpError::Aborted : error;
    return false;
}

bool CHTTPRequest::SendRequest(std::string_view path, const char* body, std::string_view host, std::uint16_t port,
                               std::uint32_t bodyLength, int method, const char* user, const char* password,
                               bool useTls, std::uint32_t timeoutMs)
{
    // Default options mean the form content type, no extra headers and no peer verification.
    return SendRequest(path, body, host, port, bodyLength, method, user, password, useTls, timeoutMs,
                       HttpRequestOptions{});
}

bool CHTTPRequest::SendRequest(std::string_view path, const char* body, std::string_view host, std::uint16_t port,
                               std::uint32_t bodyLength, int method, const char* user, const char* password,
                               bool useTls, std::uint32_t timeoutMs, const HttpRequestOptions& options)
{
    // The replacement persists, so later calls passing 0 keep it.
    if (timeoutMs != 0)
        timeoutMs_ = timeoutMs;
    // Results of an earlier request never survive into this one, not even on failure.
    lastError_ = HttpError::None;
    statusCode_ = 0;
    parser_.Reset();
    // Emptied first so RequestText never shows the previous request after a validation failure.
    requestText_.Consume(ByteBuffer::kAll);

    // Content type and extra headers are checked here because BuildRequest copies them into the
    // request text unchanged.
    if (method < kGet || method > kDelete || HasLineBreak(options.contentType))
        return Fail(HttpError::BadRequest);
    for (const auto& [name, value] : options.extraHeaders) {
        // A colon in a name would move the name/value split, and an empty name would start a line
        // with ": ".
        if (name.empty() || HasLineBreak(name) || name.find(':') != std::string::npos || HasLineBreak(value)) {
            return Fail(HttpError::BadRequest);
        }
    }
    // aborted_ is never cleared, so an aborted object fails every later request before touching
    // the network.
    if (aborted_.load())
        return Fail(HttpError::Aborted);

    // Connect records its own error and leaves no socket behind on failure.
    if (!Connect(host, port, useTls, options.verifyPeer))
        return false;
    // Must follow Connect, since Host bracketing depends on the ipv6Connection_ set there.
    if (!BuildRequest(path, body, host, bodyLength, method, user, password, options)) {
        Close();
        return Fail(HttpError::BadRequest);
    }
    if (!Send(requestText_.Data(), requestText_.Length())) {
        Close();
        return Fail(HttpError::Send);
    }
    // The result is held so Close runs before any return.
    const bool received = Receive();
    Close();
    // Even a failed Receive keeps the status code if a status line was already parsed; an abort
    // forces 0.
    statusCode_ = aborted_.load() ? 0 : parser_.StatusCode();
    if (!received)
        return false;
    // An abort that lands after a complete reply still fails the request.
    if (aborted_.load())
        return Fail(HttpError::Aborted);
    return true;
}

bool CHTTPRequest::BuildRequest(std::string_view path, const char* body, std::string_view host,
                                std::uint32_t bodyLength, int method, const char* user, const char* password,
                                const HttpRequestOptions& options)
{
    // Cleared so a request without credentials never reuses the previous line.
    authorizationLine_.clear();
    if (user != nullptr && password != nullptr) {
        std::string joined = std::string(user) + ":" + password;
        // The last byte stays unused; e.g. "admin:secret" (12 bytes) encodes to 16 characters.
        std::array<char, kCredentialArea> encoded;
        std::size_t written = 0;
        // Credentials too long for their areas send no authorization at all.
        if (joined.size() < kCredentialArea &&
            Base64Encode(joined.data(), joined.size(), encoded.data(), encoded.size() - 1, written)) {
            authorizationLine_ = "Authorization: Basic " + std::string(encoded.data(), written) + "\r\n";
        }
    }

    std::string hostValue;
    // "fe80::1" reached over IPv6 becomes "[fe80::1]"; a host name resolved to IPv6 has no colon
    // and stays bare.
    if (ipv6Connection_ && host.find(':') != std::string_view::npos) {
        hostValue = "[" + std::string(host) + "]";
    } else {
        hostValue = std::string(host);
    }
    if (hostValue.size() > kMaxHostHeader)
        hostValue.resize(kMaxHostHeader);

    std::string text;
    // A size estimate only; 256 covers the fixed lines.
    text.reserve(256 + path.size() + (body != nullptr ? bodyLength : 0));
    text += kMethodNames[method];
    text += ' ';
    text += path;
    text += " HTTP/1.1\r\nAccept: */*\r\nUser-Agent: ";
    text += userAgent_;
    text += "\r\nHost: ";
    text += hostValue;
    text += "\r\n";
    text += authorizationLine_;
    text += "Connection: Keep-Alive\r\n";
    if (options.contentType.empty()) {
        text += contentTypeLine_;
    } else {
        text += "Content-Type: " + options.contentType + "\r\n";
    }
    for (const auto& [name, value] : options.extraHeaders) {
        text.append(name).append(": ").append(value).append("\r\n");
    }
    // A non-null body with length 0 sends neither Content-Length nor a body.
    if (body != nullptr && bodyLength > 0) {
        text += "Content-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
        text.append(body, bodyLength);
    } else {
        text += "\r\n";
    }
    // Keeps the size within the uint32 cast; Assign can still refuse.
    if (text.size() > 0xFFFFFFF0u)
        return false;
    return requestText_.Assign(text.data(), static_cast<std::uint32_t>(text.size()));
}

bool CHTTPRequest::Connect(std::string_view host, std::uint16_t port, bool useTls, bool verifyPeer)
{
    // Drops any earlier socket and TLS session before making the new ones.
    Close();
    tlsActive_ = false;
    ipv6Connection_ = false;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* results = nullptr;
    const std::string hostText(host);
    const std::string portText = std::to_string(port);
    if (getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &results) != 0 || results == nullptr) {
        return Fail(HttpError::Resolve);
    }
    // Only the first address is tried.
    const addrinfo first = *results;
    sockaddr_storage address{};
    std::memcpy(&address, first.ai_addr, std::min<std::size_t>(first.ai_addrlen, sizeof address));
    const std::size_t addressLength = first.ai_addrlen;
    freeaddrinfo(results);

    const NativeSocket fd = platform::OpenSocket(first.ai_family, first.ai_socktype, first.ai_protocol);
    if (fd == kInvalidSocket)
        return Fail(HttpError::Socket);
    ipv6Connection_ = first.ai_family == AF_INET6;
    {
        // Checking aborted_ under the same lock AbortConnection takes means an abort either finds
        // the socket to shut down or is seen here.
        std::lock_guard lock(socketLock_);
        if (aborted_.load()) {
            platform::CloseSocket(fd);
            return Fail(HttpError::Aborted);
        }
        socket_ = fd;
    }
    // Closes the published socket before recording the error.
    const auto fail = [this](HttpError error) {
        Close();
        return Fail(error);
    };

    // Closing resets the connection at once instead of lingering.
    if (!platform::SetNoLinger(fd))
        return fail(HttpError::Socket);

    if (timeoutMs_ == 0) {
        // With no time-out the connect blocks without bound.
        if (platform::Connect(fd, &address, addressLength) != platform::ConnectStart::Connected)
            return fail(HttpError::Connect);
    } else {
        if (!platform::SetBlocking(fd, false))
            return fail(HttpError::Socket);
        switch (platform::Connect(fd, &address, addressLength)) {
        case platform::ConnectStart::Failed: return fail(HttpError::Connect);
        case platform::ConnectStart::InProgress: {
            // An abort before the connect started could not shut the socket down yet.
            if (aborted_.load())
                return fail(HttpError::Aborted);
            // The wait is whole seconds; the remainder of the time-out is dropped. It goes
            // in slices: shutting a connecting socket down ends the wait on Linux but not
            // on Windows, where an abort is seen between two slices.
            const int waitMs = static_cast<int>(timeoutMs_ / 1000) * 1000;
            const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            platform::Readiness ready;
            do {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(waitEnd - std::chrono::steady_clock::now())
                        .count();
                // Each slice lasts at most 100 ms and never a negative time.
                ready = platform::WaitConnected(fd, static_cast<int>(std::clamp<long long>(left, 0, kAbortSliceMs)));
            } while (ready == platform::Readiness::TimedOut && !aborted_.load() &&
                     std::chrono::steady_clock::now() < waitEnd);
            if (ready == platform::Readiness::TimedOut && aborted_.load())
                return fail(HttpError::Aborted);
            if (ready == platform::Readiness::TimedOut)
                return fail(HttpError::ConnectTimeout);
            if (ready == platform::Readiness::Failed)
                return fail(HttpError::Connect);
            break;
        }
        case platform::ConnectStart::Connected: break;
        }
        // A socket reported ready can still hold a refused connection; the pending error decides.
        if (platform::PendingError(fd) != 0)
            return fail(HttpError::Connect);
        // Back to blocking mode, with each send and receive bounded by timeoutMs_.
        if (!platform::SetBlocking(fd, true) || !platform::SetTimeouts(fd, timeoutMs_))
            return fail(HttpError::Socket);
    }
    if (aborted_.load())
        return fail(HttpError::Aborted);

    if (useTls) {
        // The handshake gets the same overall bound as a reply.
        const auto deadline = timeoutMs_ == 0
                                  ? std::chrono::steady_clock::time_point::max()
                                  : std::chrono::steady_clock::now() +
                                        std::chrono::milliseconds(std::uint64_t{timeoutMs_} * kReplyTimeouts);
        // The host name serves for SNI and, when verifying, for the certificate name check.
        if (!security_.Handshake(fd, host, verifyPeer, deadline))
            return fail(HttpError::Tls);
        tlsActive_ = true;
    }
    return true;
}

bool CHTTPRequest::Send(const char* bytes, std::uint32_t length)
{
    if (tlsActive_) {
        if (!security_.Encrypt(bytes, length, encryptedOut_))
            return false;
        // The records stay in encryptedOut_ until the next Send replaces them.
        bytes = encryptedOut_.Data();
        length = encryptedOut_.Length();
    }
    while (length > 0) {
        // SendSome may write only part of the data; 0 or a negative result counts as failure.
        const long n = platform::SendSome(socket_, bytes, length);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<std::uint32_t>(n);
    }
    return true;
}

bool CHTTPRequest::Receive()
{
    std::array<char, kReceiveScratch> scratch;
    ByteBuffer plaintext(kReceiveScratch);
    // Ten time-outs in all, e.g. 30000 ms gives 300 s; checked only when timeoutMs_ is non-zero
    // and after a chunk has arrived.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::uint64_t{timeoutMs_} * kReplyTimeouts);
    for (;;) {
        const long n = platform::ReceiveSome(socket_, scratch.data(), scratch.size() - 1);
        // Read right after the call, before later calls can change the last error.
        const bool timedOut = n < 0 && platform::LastErrorWasTimeout();
        // Checked before n, so the error or zero read caused by AbortConnection's shutdown reports
        // Aborted.
        if (aborted_.load())
            return Fail(HttpError::Aborted);
        if (n < 0)
            return Fail(timedOut ? HttpError::ReceiveTimeout : HttpError::Receive);
        // The peer closing ends the reply, whatever has been parsed so far.
        if (n == 0)
            return true;

        bool sessionClosed = false;
        if (tlsActive_) {
            // Feeding happens whatever plaintext this produced, possibly none for a partial
            // record.
            const CSecurity::DecryptStatus status =
                security_.Decrypt(scratch.data(), static_cast<std::size_t>(n), plaintext);
            if (status == CSecurity::DecryptStatus::Error)
                return Fail(HttpError::Receive);
            sessionClosed = status == CSecurity::DecryptStatus::Closed;
            // Plaintext that arrived together with the close-notify still belongs to the reply.
            const bool fed = parser_.Feed(plaintext.Data(), plaintext.Length());
            // Emptied so the next Decrypt appends to an empty buffer.
            plaintext.Consume(ByteBuffer::kAll);
            if (!fed)
                return Fail(HttpError::TooLarge);
        } else if (!parser_.Feed(scratch.data(), static_cast<std::size_t>(n))) {
            return Fail(HttpError::TooLarge);
        }

        // Parsed after each chunk, so a reply ends as soon as it is complete even if the peer
        // keeps the connection.
        const HttpReplyParser::Result result = parser_.Parse();
        if (result == HttpReplyParser::Result::TooLarge)
            return Fail(HttpError::TooLarge);
        // A close-notify ends the reply even when the parser is not complete.
        if (result == HttpReplyParser::Result::Complete || sessionClosed)
            return true;
        if (timeoutMs_ != 0 && std::chrono::steady_clock::now() > deadline)
            return Fail(HttpError::ReceiveTimeout);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void CHTTPRequest::Close()
{
    // The TLS session ends first, while the descriptor is still open for its close-notify.
    security_.Shutdown();
    tlsActive_ = false;
    NativeSocket fd;
    {
        // Unpublished under the lock so an abort can never shut down a descriptor after it is
        // closed.
        std::lock_guard lock(socketLock_);
        fd = socket_;
        socket_ = kInvalidSocket;
    }
    platform::CloseSocket(fd);
}

void CHTTPRequest::AbortConnection()
{
    std::lock_guard lock(socketLock_);
    // Set before the shutdown so the woken requesting thread finds the flag.
    aborted_.store(true);
    if (socket_ != kInvalidSocket) {
        security_.Shutdown();
        platform::ShutdownSocket(socket_);
    }
}

std::vector<std::string> CHTTPRequest::HeaderValues(std::string_view name) const
{
    // The stored header block is searched again on every call.
    return HttpReplyParser::HeaderValues(parser_.HeaderBlock().View(), name);
}

}  // namespace orvane
