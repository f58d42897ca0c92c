/*
 * Tests that AbortConnection, called from another thread, ends a CHTTPRequest quickly and leaves
 * it refusing further work. One test blocks the request in each of its waits: connecting, the TLS
 * handshake, and waiting for a reply. Each server is scripted to stall at that point, and the
 * elapsed time after the abort is measured. The other test aborts short plain and TLS requests at
 * random moments and accepts either a full reply or a clean abort.
 */
#include "http/CHTTPRequest.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "ScriptedServer.h"
#include "TestCertificate.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::FullListener;
using test::ScriptedServer;
using test::ServerConnection;
using Clock = std::chrono::steady_clock;

struct ContextDeleter {
    // Lets unique_ptr free the OpenSSL context.
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

void Silent(ServerConnection& c)
{
    // The TLS handshake completes, but no reply is ever sent, so the client blocks waiting to
    // receive.
    c.ReadRequest(10s);
    c.WaitForPeerClose();
}

// A request blocked in any of its waits returns promptly, failed, when another
// thread aborts it; the object then refuses further requests.
TEST(CHTTPRequestAbortTest, AbortEndsABlockedRequestInEveryPhase)
{
    std::unique_ptr<SSL_CTX, ContextDeleter> tls(
        test::MakeServerContext(test::MakeSelfSignedCertificate("camera", {"IP:127.0.0.1"})));
    enum class Phase { Connect, Handshake, Receive, ReceiveTls, ReceiveAfterStatus };
    struct Case {
        const char* name;
        Phase phase;
        bool useTls;
    };
    const Case cases[] = {
        {"waiting for the connection", Phase::Connect, false},
        {"waiting for the server hello", Phase::Handshake, true},
        {"waiting for the reply", Phase::Receive, false},
        {"waiting for the reply over TLS", Phase::ReceiveTls, true},
        {"waiting for the body after the status line", Phase::ReceiveAfterStatus, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FullListener> full;
        std::unique_ptr<ScriptedServer> server;
        std::uint16_t port = 0;
        switch (c.phase) {
        case Phase::Connect:
            full = std::make_unique<FullListener>();
            // The connect wait cannot be set up here, so the case is recorded as a failure and
            // skipped.
            if (!full->Ready()) {
                ADD_FAILURE() << "skipped: cannot make a connect wait here";
                continue;
            }
            port = full->Port();
            break;
        case Phase::Handshake:  // a plain server never answers the client hello
        case Phase::Receive:
            server = std::make_unique<ScriptedServer>([](ServerConnection& conn) { conn.WaitForPeerClose(); });
            break;
        case Phase::ReceiveTls: server = std::make_unique<ScriptedServer>(Silent, tls.get()); break;
        case Phase::ReceiveAfterStatus:
            server = std::make_unique<ScriptedServer>([](ServerConnection& conn) {
                conn.ReadRequest();
                // The header promises 10 body bytes but only 3 are sent, so the client blocks
                // reading the rest.
                conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
                conn.WaitForPeerClose();
            });
            break;
        }
        if (server)
            port = server->Port();

        CHTTPRequest request;
        Clock::time_point abortedAt;
        std::thread aborter([&] {
            // The 300 ms delay lets the request reach its blocked wait before the abort.
            std::this_thread::sleep_for(300ms);
            // The time is taken before the abort call, so the measured delay includes all of the
            // abort's own work.
            abortedAt = Clock::now();
            request.AbortConnection();
        });
        // The 30 s timeout is far longer than the 1 s limit checked below, so only the abort can
        // end the request in time.
        const bool ok = request.SendRequest("/", nullptr, "127.0.0.1", port, 0, 0, "admin", "x", c.useTls, 30000);
        const auto returnedAt = Clock::now();
        aborter.join();
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(request.LastError(), HttpError::Aborted) << c.name << ": " << to_string(request.LastError());
        EXPECT_EQ(request.StatusCode(), 0) << c.name;
        EXPECT_LT(std::chrono::duration<double>(returnedAt - abortedAt).count(), 1.0) << c.name;

        // Later requests on an aborted object fail at once.
        const auto start = Clock::now();
        // No login and no TLS this time, so the failure comes from the aborted state, not from
        // this server's stall.
        EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", port, 0, 0, nullptr, nullptr, false, 30000));
        EXPECT_EQ(request.LastError(), HttpError::Aborted);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    }
}

// Aborts at random moments of short requests, plain and TLS: the outcome is either a
// normal reply or a clean abort, never a crash (run under ThreadSanitizer too).
TEST(CHTTPRequestAbortTest, AbortAtAnyMomentIsSafe)
{
    std::unique_ptr<SSL_CTX, ContextDeleter> tls(
        test::MakeServerContext(test::MakeSelfSignedCertificate("camera", {"IP:127.0.0.1"})));
    const auto script = [](ServerConnection& conn) {
        // An empty read means the client was aborted before it sent anything.
        if (conn.ReadRequest(2s).empty())
            return;
        conn.Send("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
        // The pause between headers and body gives the abort a chance to land mid-reply.
        std::this_thread::sleep_for(1ms);
        conn.Send("body");
        conn.WaitForPeerClose(2s);
    };
    ScriptedServer plain(script);
    ScriptedServer secure(script, tls.get());
    std::mt19937 random(7);
    int aborted = 0, completed = 0;
    for (int i = 0; i < 40; ++i) {
        const bool useTls = i % 2 == 1;
        // Delays of 0 to 8 ms spread the aborts over connecting, handshaking and reading.
        const int delayUs = static_cast<int>(random() % 8000);
        CHTTPRequest request;
        std::thread aborter([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            request.AbortConnection();
        });
        const bool ok = request.SendRequest("/", nullptr, "127.0.0.1", useTls ? secure.Port() : plain.Port(), 0, 0,
                                            nullptr, nullptr, useTls, 5000);
        aborter.join();
        if (ok) {
            ++completed;
            // A request that completes must carry the whole body, never a partial one.
            EXPECT_EQ(request.BodyView(), "body");
        } else {
            ++aborted;
            EXPECT_EQ(request.LastError(), HttpError::Aborted);
            EXPECT_EQ(request.StatusCode(), 0);
        }
    }
    EXPECT_EQ(aborted + completed, 40);
}

}  // namespace
}  // namespace orvane
