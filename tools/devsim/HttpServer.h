#pragma once

#include "devsim/HttpMessage.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// HTTP/1.1 connections over plain TCP or TLS for the simulated devices and the control
// channel. Runs entirely on one io_context thread; the handler decides, per request,
// whether to answer, stall, reset or send garbage, so device faults live in one place.
namespace orvane::devsim {

struct ConnectionInfo {
    std::string deviceId;  // empty for the control channel
    std::uint32_t localAddress = 0;
    std::uint16_t localPort = 0;
    bool tls = false;
    bool stallTls = false;  // never answer the TLS handshake (a device fault)
};

struct HttpReply {
    enum class Kind {
        Respond,        // send `response` (after `delayMs`)
        Hang,           // never answer; the connection stays open until the client leaves
        Reset,          // reset the connection (RST)
        Garbage,        // send bytes that are not HTTP, then close
        CloseSilently,  // close without answering
        Stream,         // send what `stream` gives, piece by piece, until it gives ""
    };
    Kind kind = Kind::Respond;
    HttpResponse response;
    int delayMs = 0;
    bool close = false;           // close after this response even if the client keeps alive
    std::function<void()> after;  // runs on the io thread once the response is written
    // Respond: send the response one byte at a time, this many ms apart (a device fault).
    int trickleMs = 0;
    // Stream: piece number n (from 0); "" ends the stream. Pieces are written as fast as
    // the client reads them; the stream ends after the hang limit whatever it gives.
    std::function<std::string(std::size_t)> stream;
    bool hangAfterStream = false;  // after the last piece keep the connection open (else close)
};

using HttpHandler = std::function<HttpReply(const HttpRequest&, const ConnectionInfo&)>;

class HttpSessions {
public:
    struct Limits {
        int idleTimeoutMs = 30000;       // between requests, and for a request to arrive whole
        int hangLimitMs = 10 * 60000;    // how long a hanging device keeps a connection
        std::size_t maxSessions = 4096;  // beyond this new connections are closed at once
    };

    HttpSessions(asio::io_context& io, asio::ssl::context* tls, HttpHandler handler, Limits limits);
    ~HttpSessions();
    HttpSessions(const HttpSessions&) = delete;
    HttpSessions& operator=(const HttpSessions&) = delete;

    void StartPlain(asio::ip::tcp::socket socket, ConnectionInfo info);
    void StartTls(asio::ip::tcp::socket socket, ConnectionInfo info);
    void CloseAll();
    std::size_t Active() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Closes a socket so the peer sees a reset rather than an orderly end.
void ResetSocket(asio::basic_socket<asio::ip::tcp>& socket);

}  // namespace orvane::devsim
