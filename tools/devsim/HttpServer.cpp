/*
 * Runs each accepted connection as a reference-counted session that reads, parses and answers
 * HTTP/1.1 requests over plain TCP or TLS, carrying out whatever the handler's reply asks for.
 * HttpSessions owns a shared State: the io_context, the TLS context, the handler, the limits and a
 * registry of live sessions. Each session holds that State and erases itself from the registry
 * when destroyed. Control runs through chained async handlers, from Start to Read, OnRead and
 * Process, then Execute and Write or WritePiece, and back to Read or Process or on to Finish.
 */
#include "devsim/HttpServer.h"

#include <asio/read.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <exception>
#include <type_traits>
#include <unordered_map>

namespace orvane::devsim {

namespace {

// Common base so the registry can hold plain and TLS sessions side by side and CloseAll can close
// either kind.
class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void Close() = 0;
};

}  // namespace

struct HttpSessions::State {
    State(asio::io_context& context, asio::ssl::context* tlsContext, HttpHandler handlerFunction, Limits sessionLimits)
        : io(context), tls(tlsContext), handler(std::move(handlerFunction)), limits(sessionLimits)
    {
    }
    asio::io_context& io;
    asio::ssl::context* tls;
    HttpHandler handler;
    Limits limits;
    // Keyed by raw pointer so a destructor can erase its own entry. The weak pointers let CloseAll
    // reach sessions without keeping them alive, and the map's size is what the session limit is
    // checked against.
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions;
};

namespace {

using asio::ip::tcp;
using TlsStream = asio::ssl::stream<tcp::socket>;

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

    Session(std::shared_ptr<HttpSessions::State> state, Stream stream, ConnectionInfo info)
        : state_(std::move(state)), stream_(std::move(stream)), info_(std::move(info)), timer_(state_->io)
    {
    }

    // Runs once no handler or wait holds the session any more, so Active() stops counting it only
    // then.
    ~Session() override { state_->sessions.erase(this); }

    void Start()
    {
        // Registration happens here and not in the constructor, because weak_from_this is still
        // empty while the object is being constructed.
        state_->sessions.emplace(this, this->weak_from_this());
        // Applies to both stream types. It bypasses TLS entirely, and the connection ends only
        // through a read error or the hang-limit timer.
        if (info_.stallTls) {
            // Read the client's handshake bytes and never answer them.
            hanging_ = true;
            ArmTimer(state_->limits.hangLimitMs, [](Session& self) { self.Finish(false); });
            return DrainRaw();
        }
        if constexpr (kTls) {
            // The idle timeout bounds the handshake. A client that never completes it, or fails
            // it, gets a reset.
            ArmTimer(state_->limits.idleTimeoutMs, [](Session& self) { self.Finish(true); });
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](const asio::error_code& error) {
                                        if (self->closed_)
                                            return;
                                        if (error)
                                            return self->Finish(true);
                                        self->Read();
                                    });
        } else {
            Read();
        }
    }

    // Closing the socket aborts pending reads, writes and waits. Their handlers see closed_ and
    // return, releasing their references to the session.
    void Close() override
    {
        if (closed_)
            return;
        closed_ = true;
        timer_.cancel();
        asio::error_code ignored;
        stream_.lowest_layer().close(ignored);
    }

private:
    template <class Action>
    void ArmTimer(int milliseconds, Action action)
    {
        // The generation catches a wait that already completed but whose handler has not yet run,
        // which expires_after cannot cancel. There is one timer per session, so arming it replaces
        // whatever it was guarding: idle, hang, delay or gap.
        const unsigned generation = ++timerGeneration_;
        timer_.expires_after(std::chrono::milliseconds(milliseconds));
        timer_.async_wait([self = this->shared_from_this(), generation, action](const asio::error_code& error) {
            if (error || self->closed_ || generation != self->timerGeneration_)
                return;
            action(*self);
        });
    }
    void DisarmTimer()
    {
        ++timerGeneration_;
        timer_.cancel();
    }

    tcp::socket& RawSocket()
    {
        if constexpr (kTls)
            return stream_.next_layer();
        else
            return stream_;
    }

    // Reads and discards bytes from the TCP socket beneath any TLS layer, so the handshake is
    // never answered.
    void DrainRaw()
    {
        RawSocket().async_read_some(asio::buffer(chunk_),
                                    [self = this->shared_from_this()](const asio::error_code& error, std::size_t) {
                                        if (self->closed_)
                                            return;
                                        if (error)
                                            return self->Finish(false);
                                        self->DrainRaw();
                                    });
    }

    void Read()
    {
        // Each read restarts the idle timer, so the timeout covers both the wait between requests
        // and the time a partial request takes to arrive. A hanging session keeps its hang-limit
        // timer instead.
        if (!hanging_)
            ArmTimer(state_->limits.idleTimeoutMs, [](Session& self) { self.Finish(false); });
        stream_.async_read_some(asio::buffer(chunk_),
                                [self = this->shared_from_this()](const asio::error_code& error, std::size_t count) {
                                    self->OnRead(error, count);
                                });
    }

    void OnRead(const asio::error_code& error, std::size_t count)
    {
        if (closed_)
            return;
        if (error)
            return Finish(false);
        if (hanging_)
            return Read();  // a hanging device ignores whatever else arrives
        // buffer_ collects bytes until the parser sees a whole request, and may also hold the
        // start of a pipelined request that follows.
        buffer_.append(chunk_.data(), count);
        Process();
    }

    void Process()
    {
        HttpRequest request;
        switch (parser_.Parse(buffer_, request)) {
        case HttpRequestParser::Result::NeedMore:
            // The interim 100 response goes out once per request, after the head is read and while
            // the body is still missing.
            if (parser_.WantsContinue() && !continueSent_) {
                continueSent_ = true;
                return Write("HTTP/1.1 100 Continue\r\n\r\n", Next::Read, nullptr);
            }
            return Read();
        case HttpRequestParser::Result::Error: {
            HttpResponse response;
            response.status = parser_.ErrorStatus();
            response.SetHeader("Content-Type", "text/plain");
            response.body = std::string(ReasonPhrase(response.status)) + "\n";
            return Write(response.Serialize(false), Next::Close, nullptr);
        }
        case HttpRequestParser::Result::Done: break;
        }
        // The idle timer is disarmed so that a slow handler or a delayed reply is not cut off by
        // the idle timeout.
        continueSent_ = false;
        DisarmTimer();
        HttpReply reply;
        try {
            reply = state_->handler(request, info_);
        } catch (const std::exception&) {
            reply = HttpReply{};
            reply.response.status = 500;
            reply.close = true;
        }
        // Example: a keep-alive request answered by a reply with close set gives false, so the
        // response is serialised for closing and the session finishes after the write.
        const bool keepAlive = request.KeepAlive() && !reply.close;
        if (reply.delayMs > 0) {
            // The timer action holds the reply through a shared pointer, and Execute later moves
            // callbacks out of that one instance. No read is pending during the delay, so nothing
            // more is parsed meanwhile.
            auto shared = std::make_shared<HttpReply>(std::move(reply));
            ArmTimer(shared->delayMs, [shared, keepAlive](Session& self) { self.Execute(*shared, keepAlive); });
        } else {
            Execute(reply, keepAlive);
        }
    }

    // Read waits for more bytes; Continue first answers any pipelined request already buffered;
    // Close ends the connection in an orderly way.
    enum class Next { Read, Continue, Close };

    // Takes the reply by non-const reference because it moves the after callback and the stream
    // function out of it.
    void Execute(HttpReply& reply, bool keepAlive)
    {
        switch (reply.kind) {
        case HttpReply::Kind::Respond:
            if (reply.trickleMs > 0) {
                // Serialised as for a closing connection and written one byte per piece, so the
                // session closes after the last byte.
                auto bytes = std::make_shared<std::string>(reply.response.Serialize(false));
                return StartStream(
                    [bytes](std::size_t n) { return n < bytes->size() ? bytes->substr(n, 1) : std::string(); },
                    reply.trickleMs, false);
            }
            return Write(reply.response.Serialize(keepAlive), keepAlive ? Next::Continue : Next::Close,
                         std::move(reply.after));
        case HttpReply::Kind::Hang:
            // Stops answering and ignores further bytes. The pending read still notices the client
            // leaving, and the hang limit closes the connection otherwise.
            hanging_ = true;
            ArmTimer(state_->limits.hangLimitMs, [](Session& self) { self.Finish(false); });
            return Read();
        case HttpReply::Kind::Reset: return Finish(true);
        case HttpReply::Kind::Garbage: {
            static constexpr char kGarbage[] = "\x15\x03\x01 this is not HTTP \x7f\x00\r\n\r\n";
            // Subtracting one drops only the terminating null, so the zero byte inside the literal
            // is still sent.
            return Write(std::string(kGarbage, sizeof kGarbage - 1), Next::Close, nullptr);
        }
        case HttpReply::Kind::CloseSilently: return Finish(false);
        case HttpReply::Kind::Stream:
            if (!reply.stream)
                return Finish(false);
            return StartStream(std::move(reply.stream), 0, reply.hangAfterStream);
        }
    }

    // Writes the pieces `next` gives, `gapMs` apart, for at most the hang limit.
    void StartStream(std::function<std::string(std::size_t)> next, int gapMs, bool hangAfter)
    {
        streamNext_ = std::move(next);
        streamGapMs_ = gapMs;
        streamHangAfter_ = hangAfter;
        // The deadline is fixed when the stream starts, so a stream function that never returns
        // empty text still ends once the hang limit passes.
        streamEnd_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(state_->limits.hangLimitMs);
        WritePiece(0);
    }

    void WritePiece(std::size_t n)
    {
        std::string piece = std::chrono::steady_clock::now() < streamEnd_ ? streamNext_(n) : std::string();
        if (piece.empty()) {
            if (!streamHangAfter_)
                return Finish(false);
            hanging_ = true;
            ArmTimer(state_->limits.hangLimitMs, [](Session& self) { self.Finish(false); });
            return Read();
        }
        outgoing_ = std::move(piece);
        asio::async_write(stream_, asio::buffer(outgoing_),
                          [self = this->shared_from_this(), n](const asio::error_code& error, std::size_t) {
                              if (self->closed_)
                                  return;
                              if (error)
                                  return self->Finish(true);
                              // With no gap, the next piece follows as soon as the write
                              // completes, so the client's reading speed sets the pace.
                              if (self->streamGapMs_ <= 0)
                                  return self->WritePiece(n + 1);
                              self->ArmTimer(self->streamGapMs_, [n](Session& session) { session.WritePiece(n + 1); });
                          });
    }

    void Write(std::string data, Next next, std::function<void()> after)
    {
        // Only one write is in flight at a time, and outgoing_ keeps its bytes alive until the
        // write completes.
        outgoing_ = std::move(data);
        asio::async_write(stream_, asio::buffer(outgoing_),
                          [self = this->shared_from_this(), next,
                           after = std::move(after)](const asio::error_code& error, std::size_t) {
                              if (self->closed_)
                                  return;
                              if (error)
                                  return self->Finish(true);
                              if (after)
                                  after();
                              if (next == Next::Close)
                                  return self->Finish(false);
                              // Pipelined requests already buffered are answered before the
                              // session reads again.
                              if (next == Next::Continue && !self->buffer_.empty())
                                  return self->Process();
                              self->Read();
                          });
    }

    void Finish(bool reset)
    {
        if (closed_)
            return;
        DisarmTimer();
        // A reset closes abortively and sets closed_ at once. The orderly paths leave closed_ to
        // Close.
        if (reset) {
            closed_ = true;
            ResetSocket(stream_.lowest_layer());
            return;
        }
        if constexpr (kTls) {
            // Say close_notify so clients read the end cleanly, but never wait long for it.
            ArmTimer(1000, [](Session& self) { self.Close(); });
            stream_.async_shutdown([self = this->shared_from_this()](const asio::error_code&) { self->Close(); });
        } else {
            asio::error_code ignored;
            stream_.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
            Close();
        }
    }

    std::shared_ptr<HttpSessions::State> state_;
    Stream stream_;
    ConnectionInfo info_;
    asio::steady_timer timer_;
    unsigned timerGeneration_ = 0;
    std::string buffer_;
    std::string outgoing_;
    std::array<char, 8192> chunk_{};
    HttpRequestParser parser_;
    std::function<std::string(std::size_t)> streamNext_;
    int streamGapMs_ = 0;
    bool streamHangAfter_ = false;
    std::chrono::steady_clock::time_point streamEnd_;
    bool continueSent_ = false;
    bool hanging_ = false;
    bool closed_ = false;
};

}  // namespace

// A linger of zero seconds makes close drop unsent data and send RST instead of FIN.
void ResetSocket(asio::basic_socket<asio::ip::tcp>& socket)
{
    asio::error_code ignored;
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

HttpSessions::HttpSessions(asio::io_context& io, asio::ssl::context* tls, HttpHandler handler, Limits limits)
    : state_(std::make_shared<State>(io, tls, std::move(handler), limits))
{
}

HttpSessions::~HttpSessions()
{
    CloseAll();
}

void HttpSessions::StartPlain(asio::ip::tcp::socket socket, ConnectionInfo info)
{
    // Over the limit the connection is reset, not queued. The count includes closing sessions
    // whose handlers have not all run.
    if (state_->sessions.size() >= state_->limits.maxSessions)
        return ResetSocket(socket);
    std::make_shared<Session<tcp::socket>>(state_, std::move(socket), std::move(info))->Start();
}

void HttpSessions::StartTls(asio::ip::tcp::socket socket, ConnectionInfo info)
{
    // Without a TLS context the connection is reset, just as one over the limit is.
    if (!state_->tls || state_->sessions.size() >= state_->limits.maxSessions)
        return ResetSocket(socket);
    std::make_shared<Session<TlsStream>>(state_, TlsStream(std::move(socket), *state_->tls), std::move(info))->Start();
}

void HttpSessions::CloseAll()
{
    // Iterates over a copy because releasing a locked pointer can destroy a session, and its
    // destructor erases from the live map.
    auto sessions = state_->sessions;
    for (auto& [raw, weak] : sessions)
        if (auto session = weak.lock())
            session->Close();
}

std::size_t HttpSessions::Active() const
{
    return state_->sessions.size();
}

}  // namespace orvane::devsim
