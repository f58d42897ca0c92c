/*
 * Runs a loopback server on its own thread that hands each accepted connection to a test script,
 * one connection at a time. It also provides a listener whose accept queue is full.
 * ServerConnection wraps a socket and, given an SSL_CTX, an SSL object fed through two memory
 * BIOs. Bytes from the socket are written into rbio_, and whatever OpenSSL puts into wbio_ is
 * drained and sent by hand, so a script can also take TLS records as bytes and send them cut
 * anywhere. ReadRequest records each complete request under the server's mutex, and Requests
 * copies the list for the test thread. Waits poll in 20 ms steps and check Stopping, so Stop can
 * join the thread promptly.
 */
#include "ScriptedServer.h"

#include <cstring>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/SocketHeaders.h"
#include "platform/Sockets.h"

#if !defined(_WIN32)
#include <netinet/tcp.h>
#endif

namespace orvane::test {

namespace {

using platform::kInvalidSocket;
using platform::NativeSocket;

NativeSocket ListenLoopback(int backlog, std::uint16_t& port, bool ipv6 = false)
{
    const NativeSocket fd = platform::OpenSocket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd == kInvalidSocket)
        return kInvalidSocket;
    sockaddr_storage storage{};
    // Set in each branch to the size of the address family in use, then updated by getsockname.
    socklen_t length;
    if (ipv6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        platform::CloseSocket(fd);
        return kInvalidSocket;
    }
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

}  // namespace

// Only text right after a '\n' is checked, so the first line (the request or status line) is never
// taken as a header. The name is compared case-insensitively, with no space allowed before the
// colon. Up to 20 following characters go to strtol, which skips leading blanks. For example,
// "POST / HTTP/1.1\r\nContent-Length: 18\r\n" gives 18.
long ContentLengthOf(std::string_view head)
{
    for (std::size_t at = 0; (at = head.find('\n', at)) != std::string_view::npos;) {
        ++at;
        static constexpr std::string_view kName = "content-length:";
        // Too few bytes are left to hold the header name, so no later line can match either.
        if (head.size() - at < kName.size())
            break;
        bool same = true;
        for (std::size_t i = 0; i < kName.size() && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(head[at + i])) == kName[i];
        }
        if (same)
            return std::strtol(std::string(head.substr(at + kName.size(), 20)).c_str(), nullptr, 10);
    }
    return -1;
}

ServerConnection::ServerConnection(ScriptedServer& server, NativeSocket fd, SSL_CTX* tls) : server_(server), fd_(fd)
{
    const int one = 1;
    // Turns off Nagle's algorithm, so small pieces sent with pauses between them leave at once
    // instead of being held back and merged.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (tls != nullptr) {
        ssl_ = SSL_new(tls);
        rbio_ = BIO_new(BIO_s_mem());
        wbio_ = BIO_new(BIO_s_mem());
        // SSL_set_bio hands both BIOs to ssl_, so the SSL_free in the destructor frees them too.
        // The accept state makes this the server side.
        SSL_set_bio(ssl_, rbio_, wbio_);
        SSL_set_accept_state(ssl_);
    }
}

ServerConnection::~ServerConnection()
{
    Close();
    if (ssl_ != nullptr)
        SSL_free(ssl_);
}

void ServerConnection::Close()
{
    platform::CloseSocket(fd_);
    fd_ = kInvalidSocket;
}

// SendSome may send only part of the data, so the loop runs until everything is out. It returns
// false on an error or a zero-byte send.
bool ServerConnection::SendRaw(std::string_view bytes)
{
    while (!bytes.empty()) {
        const long n = platform::SendSome(fd_, bytes.data(), bytes.size());
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Sends whatever OpenSSL has written into wbio_, such as handshake messages or alerts. It returns
// true when there is nothing to send.
bool ServerConnection::FlushTls()
{
    char chunk[4096];
    int n;
    std::string out;
    while ((n = BIO_read(wbio_, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    return SendRaw(out);
}

// Appends the result of at most one successful read. It returns false on the deadline, when the
// server stops, or when the peer closes or errors.
bool ServerConnection::ReceiveSome(std::string& raw, std::chrono::steady_clock::time_point deadline)
{
    while (!server_.Stopping() && std::chrono::steady_clock::now() < deadline) {
        if (platform::WaitReadable(fd_, 20) != platform::Readiness::Ready)
            continue;
        char buffer[16384];
        const long n = platform::ReceiveSome(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        raw.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

// Drives the handshake by hand. Each round sends what OpenSSL produced and, if it wants more
// input, reads from the socket into rbio_. Any error other than WANT_READ, a failed send, or 5
// seconds without input ends it with false. ERR_clear_error makes SSL_get_error judge only the
// current call.
bool ServerConnection::TlsHandshake()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl_);
        const int error = SSL_get_error(ssl_, result);
        // Flushing before checking the result lets an alert produced by a failed handshake still
        // reach the client.
        if (!FlushTls())
            return false;
        if (result == 1)
            return true;
        if (error != SSL_ERROR_WANT_READ)
            return false;
        std::string raw;
        if (!ReceiveSome(raw, deadline))
            return false;
        BIO_write(rbio_, raw.data(), static_cast<int>(raw.size()));
    }
}

std::string ServerConnection::ReadRequest(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    for (;;) {
        // A request is complete once the header end is found and the text is at least headEnd + 4
        // + Content-Length bytes long. For example, headEnd 40 and length 18 need 62 bytes. A
        // missing length (-1) counts as no body.
        const std::size_t headEnd = text.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const long length = ContentLengthOf(std::string_view(text).substr(0, headEnd + 2));
            if (text.size() >= headEnd + 4 + static_cast<std::size_t>(length < 0 ? 0 : length))
                break;
        }
        std::string raw;
        if (!ReceiveSome(raw, deadline))
            return {};
        if (ssl_ == nullptr) {
            text += raw;
            continue;
        }
        // Feeds the received bytes to OpenSSL, drains all the plaintext SSL_read can produce, then
        // sends anything OpenSSL wrote in the meantime.
        BIO_write(rbio_, raw.data(), static_cast<int>(raw.size()));
        char plain[16384];
        int n;
        while ((n = SSL_read(ssl_, plain, sizeof plain)) > 0)
            text.append(plain, static_cast<std::size_t>(n));
        FlushTls();
    }
    // Only complete requests are recorded, in the order they arrive across connections.
    server_.Record(text);
    return text;
}

std::string ServerConnection::Records(std::string_view plaintext)
{
    // On a plain connection the plaintext is already the wire bytes, so Send works the same for
    // both kinds of connection.
    if (ssl_ == nullptr)
        return std::string(plaintext);
    SSL_write(ssl_, plaintext.data(), static_cast<int>(plaintext.size()));
    std::string out;
    char chunk[4096];
    int n;
    while ((n = BIO_read(wbio_, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    return out;
}

std::string ServerConnection::CloseNotify()
{
    if (ssl_ == nullptr)
        return {};
    // On a plain connection there is no alert and the result is empty.
    SSL_shutdown(ssl_);
    std::string out;
    char chunk[4096];
    int n;
    while ((n = BIO_read(wbio_, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
    return out;
}

bool ServerConnection::Send(std::string_view plaintext)
{
    return SendRaw(Records(plaintext));
}

// The pause comes only between pieces, and the first failed send stops the rest. Over TLS each
// piece becomes its own record or records.
bool ServerConnection::SendPieces(const std::vector<std::string>& pieces, std::chrono::milliseconds gap)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(gap);
        if (!Send(pieces[i]))
            return false;
    }
    return true;
}

// Returns true when a read reports close or error. Data the client sends in the meantime is read
// and thrown away. It returns false on the limit, when the server stops, or after Close has made
// fd_ invalid.
bool ServerConnection::WaitForPeerClose(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ != kInvalidSocket && !server_.Stopping() && std::chrono::steady_clock::now() < deadline) {
        if (platform::WaitReadable(fd_, 20) != platform::Readiness::Ready)
            continue;
        char buffer[4096];
        const long n = platform::ReceiveSome(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return true;  // closed or reset: either way the client is gone
    }
    return false;
}

ScriptedServer::ScriptedServer(Script script, SSL_CTX* tls, bool ipv6) : script_(std::move(script)), tls_(tls)
{
    // The thread is started only when the listener exists. Otherwise Listening is false and
    // nothing accepts connections.
    listener_ = ListenLoopback(16, port_, ipv6);
    if (listener_ != kInvalidSocket)
        thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer()
{
    Stop();
}

void ScriptedServer::Stop()
{
    // stopping_ is set first so Run, and any wait inside a running script, leaves within one 20 ms
    // poll. The listener is closed only after the join, so Run never touches a closed socket.
    stopping_.store(true);
    if (thread_.joinable())
        thread_.join();
    platform::CloseSocket(listener_);
    listener_ = kInvalidSocket;
}

void ScriptedServer::Run()
{
    while (!stopping_.load()) {
        if (platform::WaitReadable(listener_, 20) != platform::Readiness::Ready)
            continue;
        const NativeSocket fd = platform::AcceptConnection(listener_);
        if (fd == kInvalidSocket)
            continue;
        connections_.fetch_add(1);
        // The connection lives for one loop iteration, so the script finishes and the socket
        // closes before the next accept. A failed handshake drops the connection without running
        // the script, but it has already been counted in connections_.
        ServerConnection connection(*this, fd, tls_);
        if (tls_ != nullptr && !connection.TlsHandshake())
            continue;
        script_(connection);
    }
}

void ScriptedServer::Record(std::string request)
{
    // Called on the server thread. The lock pairs with the one in Requests, which runs on the test
    // thread.
    std::lock_guard lock(lock_);
    requests_.push_back(std::move(request));
}

std::vector<std::string> ScriptedServer::Requests() const
{
    std::lock_guard lock(lock_);
    return requests_;
}

FullListener::FullListener()
{
    // Uses a backlog of 0. The four non-blocking connects below are never accepted, so they occupy
    // the queue.
    listener_ = ListenLoopback(0, port_);
    if (listener_ == kInvalidSocket)
        return;
    // Fill the accept queue; a connect whose handshake is not answered stays pending.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    for (int i = 0; i < 4; ++i) {
        const NativeSocket fd = platform::OpenSocket(AF_INET, SOCK_STREAM, 0);
        if (fd == kInvalidSocket)
            break;
        platform::SetBlocking(fd, false);
        platform::Connect(fd, &address, sizeof address);
        fillers_.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Ready when the last filler is still pending: the queue is full.
    ready_ = !fillers_.empty() && platform::WaitConnected(fillers_.back(), 0) == platform::Readiness::TimedOut;
}

FullListener::~FullListener()
{
    // Filler sockets are closed before the listener.
    for (const NativeSocket fd : fillers_)
        platform::CloseSocket(fd);
    platform::CloseSocket(listener_);
}

}  // namespace orvane::test
