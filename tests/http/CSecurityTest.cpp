/*
 * Tests TLS through CSecurity in two ways. First, inside CHTTPRequest, against a ScriptedServer
 * given an SSL_CTX built from a generated self-signed certificate. Second, on its own over a
 * socket pair, with a blocking OpenSSL server on the far end. The HTTPS tests cover unverified
 * device certificates, records split or merged across reads, close-notify ending a reply, a peer
 * that does not speak TLS, and chain and host checks when verifyPeer is set. The socket-pair
 * fixture calls Handshake, Decrypt, Encrypt and Shutdown directly, so raw record bytes can be cut
 * anywhere and the session state checked after each step.
 */
#include "http/CSecurity.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "ScriptedServer.h"
#include "TestCertificate.h"
#include "http/CHTTPRequest.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::ScriptedServer;
using test::ServerConnection;
using Clock = std::chrono::steady_clock;

struct ContextDeleter {
    // The context is freed when the pointer goes out of scope. Each test declares its server after
    // the context, so the server goes first.
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using ContextPtr = std::unique_ptr<SSL_CTX, ContextDeleter>;

ContextPtr DeviceServerContext(const std::vector<std::string>& sans = {"IP:127.0.0.1"})
{
    return ContextPtr(test::MakeServerContext(test::MakeSelfSignedCertificate("camera", sans)));
}

ScriptedServer::Script Answer(std::string reply)
{
    return [reply](ServerConnection& c) {
        c.ReadRequest();
        c.Send(reply);
        c.WaitForPeerClose();
    };
}

bool Get(CHTTPRequest& request, std::uint16_t port, const HttpRequestOptions& options = {},
         const char* host = "127.0.0.1")
{
    // Every call is a GET with fixed credentials, TLS on and a 10 s time-out; tests vary only the
    // port, the options and the host.
    return request.SendRequest("/index.html", nullptr, host, port, 0, CHTTPRequest::kGet, "admin", "secret", true,
                               10000, options);
}

TEST(CSecurityTest, SelfSignedDeviceCertificateIsAccepted)
{
    ContextPtr ctx = DeviceServerContext();
    ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"), ctx.get());
    CHTTPRequest request;
    ASSERT_TRUE(Get(request, server.Port())) << to_string(request.LastError());
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_STREQ(request.Body(), "hello");
    ASSERT_EQ(server.Requests().size(), 1u);
    // Requests()[0] is what the server read after decrypting, so equality shows that encryption
    // carried the exact request text.
    EXPECT_EQ(server.Requests()[0], request.RequestText());  // the server read our plaintext
    EXPECT_NE(server.Requests()[0].find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
}

// Records cut anywhere by TCP, several records in one read, a record spread over many.
TEST(CSecurityTest, RecordsSplitAcrossReadsAreDecryptedCompletely)
{
    ContextPtr ctx = DeviceServerContext();
    const std::string big(100000, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> plaintextRecords;
        std::vector<std::size_t> cuts;  // raw byte counts sent separately
        std::string body;
    };
    // In the first case the cuts of 1, 2 and 3 bytes split the 5-byte TLS record header. The
    // plaintext records are also split, cutting the CR LF of the header separator apart.
    const Case cases[] = {
        {"header cut inside the record header and the separator",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r", "\n0123", "456789"},
         {1, 2, 3, 30, 5},
         "0123456789"},
        {"large body in many records, cut into small pieces",
         {"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + big},
         std::vector<std::size_t>(120, 997),
         big},
    };
    for (const Case& c : cases) {
        ScriptedServer server(
            [&c](ServerConnection& conn) {
                conn.ReadRequest();
                std::string raw;
                // raw collects the encrypted bytes of every record, so they can be sent in cuts
                // that ignore record boundaries.
                for (const std::string& record : c.plaintextRecords)
                    raw += conn.Records(record);
                std::size_t at = 0;
                for (std::size_t cut : c.cuts) {
                    // Stops once everything is sent, even if cuts remain.
                    if (at >= raw.size())
                        break;
                    // substr clamps at the end, so the last cut may be shorter than asked.
                    conn.SendRaw(std::string_view(raw).substr(at, cut));
                    at += cut;
                    // The pause makes each piece more likely to arrive in its own read on the
                    // client.
                    std::this_thread::sleep_for(5ms);
                }
                // Sends whatever the cuts did not cover in one final piece.
                if (at < raw.size())
                    conn.SendRaw(std::string_view(raw).substr(at));
                conn.WaitForPeerClose();
            },
            ctx.get());
        CHTTPRequest request;
        ASSERT_TRUE(Get(request, server.Port())) << c.name << ": " << to_string(request.LastError());
        EXPECT_EQ(request.BodyView(), c.body) << c.name;
    }
}

// The last data and the close-notify arriving in one read: the data is kept and
// the reply ends at once, without waiting for the TCP close or the time-out.
TEST(CSecurityTest, CloseNotifyEndsTheReplyWithItsLastData)
{
    ContextPtr ctx = DeviceServerContext();
    ScriptedServer server(
        [](ServerConnection& c) {
            c.ReadRequest();
            // No length is given, so this HTTP/1.0 body can only end by close-notify or by the
            // connection closing.
            c.Send("HTTP/1.0 200 OK\r\n\r\nfirst,");
            std::this_thread::sleep_for(50ms);
            std::string raw = c.Records("last");
            // The close-notify is appended to the last data record, so both go out in a single
            // send.
            raw += c.CloseNotify();
            c.SendRaw(raw);
            // The TCP connection stays open, so only the close-notify can end the reply within the
            // 5 s bound.
            c.WaitForPeerClose();
        },
        ctx.get());
    CHTTPRequest request;
    const auto start = Clock::now();
    ASSERT_TRUE(Get(request, server.Port())) << to_string(request.LastError());
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
    EXPECT_EQ(request.BodyView(), "first,last");
}

TEST(CSecurityTest, HandshakeWithAServerThatIsNotTlsFails)
{
    // The server sends plain HTTP without reading the client hello, so the handshake receives
    // bytes that are not TLS records.
    ScriptedServer server([](ServerConnection& c) { c.Send("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"); });
    CHTTPRequest request;
    EXPECT_FALSE(Get(request, server.Port()));
    EXPECT_EQ(request.LastError(), HttpError::Tls);
}

// Full verification, as the update server asks for, against the system trust store
// (made to trust the test certificate through SSL_CERT_FILE) and the host name.
TEST(CSecurityTest, VerificationChecksChainAndHostWhenAsked)
{
    // mkdtemp fills in the XXXXXX, creates the directory and returns null on failure.
    char dir[] = "/tmp/orvane-trust-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const test::TestCertificate trusted = test::MakeSelfSignedCertificate("update", {"IP:127.0.0.1"});
    const test::TestCertificate otherHost = test::MakeSelfSignedCertificate("update", {"IP:127.0.0.2"});
    const std::string bundle = std::string(dir) + "/trusted.pem";
    // The bundle trusts both certificates, so the other-host case can fail only on the name, not
    // the chain.
    ASSERT_TRUE(test::WriteFile(bundle, trusted.certificatePem + otherHost.certificatePem));
    // The old value is copied into saved before setenv, because setenv may invalidate the pointer
    // getenv returned.
    const char* previous = std::getenv("SSL_CERT_FILE");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("SSL_CERT_FILE", bundle.c_str(), 1);

    struct Case {
        const char* name;
        const test::TestCertificate* certificate;  // null: an untrusted one
        bool verify;
        bool ok;
    };
    // The first two cases use a fresh device certificate that is not in the bundle, so it passes
    // only when verifyPeer is false.
    const Case cases[] = {
        {"untrusted, not verified (devices)", nullptr, false, true},
        {"untrusted, verified", nullptr, true, false},
        {"trusted and naming the host", &trusted, true, true},
        {"trusted but naming another host", &otherHost, true, false},
    };
    for (const Case& c : cases) {
        ContextPtr ctx(c.certificate != nullptr ? test::MakeServerContext(*c.certificate)
                                                : DeviceServerContext().release());
        ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), ctx.get());
        HttpRequestOptions options;
        options.verifyPeer = c.verify;
        CHTTPRequest request;
        EXPECT_EQ(Get(request, server.Port(), options), c.ok) << c.name;
        EXPECT_EQ(request.LastError(), c.ok ? HttpError::None : HttpError::Tls) << c.name;
    }

    // Restores the variable so later tests in the process see the original trust store.
    if (previous != nullptr)
        setenv("SSL_CERT_FILE", saved.c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
    // The file must go first, because rmdir removes only empty directories.
    std::remove(bundle.c_str());
    rmdir(dir);
}

// CSecurity on its own over a socket pair, with a blocking OpenSSL server on the
// other end, so the raw records can be handed to Decrypt in any pieces.
class CSecurityPairTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // fds_[0] is the client end and fds_[1] the server end.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        // A 5 s receive time-out on both ends makes a stuck read fail the test instead of hanging
        // it.
        timeval tv{5, 0};
        setsockopt(fds_[0], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fds_[1], SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ctx_ = DeviceServerContext();
    }
    void TearDown() override
    {
        // The server thread may still be using ssl_, so it is joined before SSL_free.
        if (server_.joinable())
            server_.join();
        if (ssl_ != nullptr)
            SSL_free(ssl_);
        close(fds_[0]);
        close(fds_[1]);
    }
    // Runs the server handshake on the peer end while the client handshakes.
    bool Handshake(CSecurity& security)
    {
        // ssl_ is kept in the fixture so tests can write and read as the server after the
        // handshake; TearDown frees it.
        ssl_ = SSL_new(ctx_.get());
        SSL_set_fd(ssl_, fds_[1]);
        // SSL_accept blocks on the server end, so it runs on its own thread while this thread runs
        // the client handshake.
        server_ = std::thread([this] { serverOk_ = SSL_accept(ssl_) == 1; });
        const bool ok = security.Handshake(fds_[0], "camera.local");
        // Joining before reading serverOk_ makes the thread's write visible here.
        server_.join();
        return ok && serverOk_;
    }
    std::string ReadRaw()
    {
        std::string raw;
        char buffer[65536];
        for (;;) {
            // MSG_DONTWAIT makes recv return -1 at once when nothing is queued, so the loop
            // collects everything waiting and then stops.
            const ssize_t n = recv(fds_[0], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            raw.append(buffer, static_cast<std::size_t>(n));
        }
        return raw;
    }

    int fds_[2] = {-1, -1};
    ContextPtr ctx_;
    SSL* ssl_ = nullptr;
    std::thread server_;
    bool serverOk_ = false;
};

TEST_F(CSecurityPairTest, DecryptReportsIncompleteDoneAndClosed)
{
    CSecurity security;
    ASSERT_TRUE(Handshake(security));
    EXPECT_TRUE(security.Established());
    ASSERT_EQ(SSL_write(ssl_, "hello world", 11), 11);
    std::this_thread::sleep_for(50ms);
    const std::string raw = ReadRaw();  // session tickets and the data record
    ASSERT_GT(raw.size(), 3u);

    ByteBuffer reply(516);
    // Holding back the last 3 bytes leaves the data record incomplete, so Decrypt reports
    // Incomplete and adds nothing to the reply. Feeding those 3 bytes yields Done and the full
    // plaintext.
    EXPECT_EQ(security.Decrypt(raw.data(), raw.size() - 3, reply), CSecurity::DecryptStatus::Incomplete);
    EXPECT_EQ(reply.View(), "");
    EXPECT_EQ(security.Decrypt(raw.data() + raw.size() - 3, 3, reply), CSecurity::DecryptStatus::Done);
    EXPECT_EQ(reply.View(), "hello world");

    // Our encryption reaches the server as plaintext.
    ByteBuffer records(516);
    // The test sends the encrypted bytes itself, and the server's SSL_read must return the 18
    // plaintext bytes.
    ASSERT_TRUE(security.Encrypt("GET / HTTP/1.1\r\n\r\n", 18, records));
    ASSERT_EQ(send(fds_[0], records.Data(), records.Length(), 0), static_cast<ssize_t>(records.Length()));
    char plain[64];
    ASSERT_EQ(SSL_read(ssl_, plain, sizeof plain), 18);

    // The server's close-notify must make Decrypt report Closed.
    SSL_shutdown(ssl_);
    std::this_thread::sleep_for(50ms);
    const std::string alert = ReadRaw();
    EXPECT_EQ(security.Decrypt(alert.data(), alert.size(), reply), CSecurity::DecryptStatus::Closed);
}

TEST_F(CSecurityPairTest, TamperedRecordIsAnError)
{
    CSecurity security;
    ASSERT_TRUE(Handshake(security));
    ASSERT_EQ(SSL_write(ssl_, "hello", 5), 5);
    std::this_thread::sleep_for(50ms);
    std::string raw = ReadRaw();
    // Flipping bits near the end of the last record makes its integrity check fail.
    raw[raw.size() - 2] ^= 0x55;
    ByteBuffer reply(516);
    EXPECT_EQ(security.Decrypt(raw.data(), raw.size(), reply), CSecurity::DecryptStatus::Error);
    EXPECT_FALSE(security.Encrypt("x", 1, reply));  // a broken session stays broken
}

TEST_F(CSecurityPairTest, ShutdownSendsCloseNotifyOnce)
{
    CSecurity security;
    ASSERT_TRUE(Handshake(security));
    security.Shutdown();
    EXPECT_FALSE(security.Established());
    char buffer[16];
    // Clearing the OpenSSL error queue means SSL_get_error reflects only this read.
    ERR_clear_error();
    // A read of 0 with ZERO_RETURN means the server received a proper close-notify.
    EXPECT_EQ(SSL_read(ssl_, buffer, sizeof buffer), 0);
    EXPECT_EQ(SSL_get_error(ssl_, 0), SSL_ERROR_ZERO_RETURN);
    security.Shutdown();  // nothing more to send
    // recv with MSG_DONTWAIT returns -1 on an empty socket, so the second Shutdown wrote nothing.
    EXPECT_EQ(recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT), -1);
}

TEST_F(CSecurityPairTest, FailedHandshakeLeavesNothingToClose)
{
    CSecurity security;
    std::thread peer([this] {
        char hello[4096];
        // The client hello is read first, so the garbage arrives where the client expects a server
        // hello.
        recv(fds_[1], hello, sizeof hello, 0);  // the client hello
        const char garbage[] = "HTTP/1.1 400 Bad Request\r\n\r\n";
        send(fds_[1], garbage, sizeof garbage - 1, 0);
    });
    EXPECT_FALSE(security.Handshake(fds_[0], "camera.local"));
    peer.join();
    EXPECT_FALSE(security.Established());
    char buffer[4096];
    // Drains whatever the failed handshake sent, so the next recv sees only what Shutdown writes.
    while (recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }  // the handshake's own alert, if any
    security.Shutdown();
    EXPECT_EQ(recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT), -1);  // no close-notify
    ByteBuffer out(516);
    // After a failed handshake there is no session, so Encrypt fails.
    EXPECT_FALSE(security.Encrypt("x", 1, out));
}

// Shutdown from another thread while the owner waits inside the handshake: the
// handshake fails once its read returns, and nothing is used after release.
TEST_F(CSecurityPairTest, ShutdownFromAnotherThreadDuringHandshake)
{
    CSecurity security;
    std::thread other([&] {
        // The delay lets the handshake start and block in its read before Shutdown runs on this
        // thread.
        std::this_thread::sleep_for(100ms);
        security.Shutdown();
        std::this_thread::sleep_for(50ms);
        shutdown(fds_[1], SHUT_RDWR);  // the connection goes away, as at exit
    });
    EXPECT_FALSE(security.Handshake(fds_[0], "camera.local"));
    other.join();
    EXPECT_FALSE(security.Established());
}

}  // namespace
}  // namespace orvane
