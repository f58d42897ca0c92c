#pragma once

// A loopback server whose every connection runs a test's script: read the request,
// send exact bytes (split anywhere, with pauses), close early or never answer.
// With a TLS context it speaks TLS through memory buffers, so a script can also
// send raw records cut at any byte.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/NativeSocket.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace orvane::test {

class ScriptedServer;

class ServerConnection {
public:
    ServerConnection(ScriptedServer& server, platform::NativeSocket fd, SSL_CTX* tls);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool TlsHandshake();
    // Reads one request (header block and a Content-Length body) as plaintext and
    // records it on the server. Empty when nothing complete arrived in time.
    std::string ReadRequest(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Sends plaintext (as TLS records when the connection is TLS).
    bool Send(std::string_view plaintext);
    // Sends each piece on its own, pausing between them.
    bool SendPieces(const std::vector<std::string>& pieces, std::chrono::milliseconds gap);
    // The TLS records for `plaintext`, not sent.
    std::string Records(std::string_view plaintext);
    // The TLS close-notify alert, not sent.
    std::string CloseNotify();
    // Sends bytes as they are.
    bool SendRaw(std::string_view bytes);
    // Waits until the client closes (or the server stops, or the limit passes).
    bool WaitForPeerClose(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Closes the connection now (the script may go on waiting).
    void Close();

private:
    bool FlushTls();
    bool ReceiveSome(std::string& raw, std::chrono::steady_clock::time_point deadline);

    ScriptedServer& server_;
    platform::NativeSocket fd_;
    SSL* ssl_ = nullptr;
    BIO* rbio_ = nullptr;
    BIO* wbio_ = nullptr;
};

class ScriptedServer {
public:
    using Script = std::function<void(ServerConnection&)>;

    // Listens on 127.0.0.1 (or ::1) on a free port; every connection runs `script` in turn.
    explicit ScriptedServer(Script script, SSL_CTX* tls = nullptr, bool ipv6 = false);
    ~ScriptedServer();

    // False when the listener could not be made (for example ::1 without IPv6).
    bool Listening() const { return listener_ != platform::kInvalidSocket; }
    std::uint16_t Port() const { return port_; }
    int Connections() const { return connections_.load(); }
    std::vector<std::string> Requests() const;
    bool Stopping() const { return stopping_.load(); }
    void Stop();

private:
    friend class ServerConnection;
    void Run();
    void Record(std::string request);

    Script script_;
    SSL_CTX* tls_;
    platform::NativeSocket listener_ = platform::kInvalidSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex lock_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A listener whose accept queue is full, so a further connect never completes.
class FullListener {
public:
    FullListener();
    ~FullListener();
    std::uint16_t Port() const { return port_; }
    bool Ready() const { return ready_; }

private:
    platform::NativeSocket listener_ = platform::kInvalidSocket;
    std::vector<platform::NativeSocket> fillers_;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

// Reads the Content-Length of a request or reply head; -1 when absent.
long ContentLengthOf(std::string_view head);

}  // namespace orvane::test
