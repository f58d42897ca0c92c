/*
 * Exercises CHTTPRequest end to end against a ScriptedServer, a local listener that runs a script
 * on each accepted connection and records each request it reads. The tests check the exact request
 * text the client writes and how a reply ends: by length, by chunking or by the peer closing. They
 * also check the connect and receive time-out bounds and the error reported through LastError.
 * Each test builds its own server. One CHTTPRequest may be reused across calls, and each call
 * replaces the status, body and error left by the one before.
 */
#include "http/CHTTPRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "ScriptedServer.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using test::FullListener;
using test::ScriptedServer;
using test::ServerConnection;
using Clock = std::chrono::steady_clock;

// Content-Length 2 lets the client finish by parsing the reply instead of waiting for the
// connection to close.
constexpr char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Reads the request, sends `reply` and keeps the connection open until the client closes.
ScriptedServer::Script Answer(std::string reply)
{
    // The reply is captured by value because the script runs later, after Answer has returned and
    // its argument is gone.
    return [reply](ServerConnection& c) {
        c.ReadRequest();
        c.Send(reply);
        // Holding the connection open means the client can only finish by parsing the reply, so a
        // passing test shows it did not depend on a close.
        c.WaitForPeerClose();
    };
}

double SecondsSince(Clock::time_point start)
{
    // Uses the monotonic steady clock, so the time bounds below are not affected by wall-clock
    // changes.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(CHTTPRequestTest, RequestTextIsExact)
{
    ScriptedServer server(Answer(kOk));
    // Every expected request is built from these two pieces, with any Authorization line between
    // them and any Content-Length after tail. Host carries the address but not the port.
    const std::string head = " HTTP/1.1\r\nAccept: */*\r\nUser-Agent: ZUL-HTTP Client\r\nHost: 127.0.0.1\r\n";
    const std::string tail = "Connection: Keep-Alive\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // A 200-character user name; the case that uses it expects no Authorization line because the
    // client refuses to encode credentials this long.
    const std::string longUser(200, 'u');
    struct Case {
        const char* name;
        int method;
        const char* path;
        const char* body;
        std::uint32_t length;
        const char* user;
        const char* password;
        std::string expected;
    };
    // A Basic line appears only when both user and password are non-null, and empty strings still
    // count. Only length bytes of the body are sent, so 3 of "app=get" gives "app". With length 0
    // there is no Content-Length line and no body, even for POST.
    const Case cases[] = {
        {"GET without credentials", CHTTPRequest::kGet, "/cgi-bin/info?a=1&b=2", nullptr, 0, nullptr, nullptr,
         "GET /cgi-bin/info?a=1&b=2" + head + tail + "\r\n"},
        {"GET with Basic authorization", CHTTPRequest::kGet, "/", nullptr, 0, "admin", "12345",
         "GET /" + head + "Authorization: Basic YWRtaW46MTIzNDU=\r\n" + tail + "\r\n"},
        {"empty credentials still authorize", CHTTPRequest::kGet, "/", nullptr, 0, "", "",
         "GET /" + head + "Authorization: Basic Og==\r\n" + tail + "\r\n"},
        {"one credential missing", CHTTPRequest::kGet, "/", nullptr, 0, "admin", nullptr,
         "GET /" + head + tail + "\r\n"},
        {"credentials too long to encode", CHTTPRequest::kGet, "/", nullptr, 0, longUser.c_str(), "p",
         "GET /" + head + tail + "\r\n"},
        {"POST with body", CHTTPRequest::kPost, "/system/network.php", "app=set&net_dhcp=1", 18, "a", "b",
         "POST /system/network.php" + head + "Authorization: Basic YTpi\r\n" + tail +
             "Content-Length: 18\r\n\r\napp=set&net_dhcp=1"},
        {"POST with only part of the body", CHTTPRequest::kPost, "/p", "app=get", 3, nullptr, nullptr,
         "POST /p" + head + tail + "Content-Length: 3\r\n\r\napp"},
        {"POST with length 0 is sent like a GET", CHTTPRequest::kPost, "/p", "app=get", 0, nullptr, nullptr,
         "POST /p" + head + tail + "\r\n"},
        {"PUT", CHTTPRequest::kPut, "/x", "1", 1, nullptr, nullptr,
         "PUT /x" + head + tail + "Content-Length: 1\r\n\r\n1"},
        {"DELETE", CHTTPRequest::kDelete, "/x", nullptr, 0, nullptr, nullptr, "DELETE /x" + head + tail + "\r\n"},
    };
    // One object serves every request in turn.
    CHTTPRequest request;
    // server.Requests().back() is the last request the server read. Comparing it with RequestText
    // shows the text the client built is the text that went out.
    for (const Case& c : cases) {
        ASSERT_TRUE(request.SendRequest(c.path, c.body, "127.0.0.1", server.Port(), c.length, c.method, c.user,
                                        c.password, false, 5000))
            << c.name << ": " << to_string(request.LastError());
        EXPECT_EQ(request.RequestText(), c.expected) << c.name;
        ASSERT_FALSE(server.Requests().empty());
        EXPECT_EQ(server.Requests().back(), c.expected) << c.name;
        EXPECT_EQ(request.StatusCode(), 200);
        EXPECT_STREQ(request.Body(), "ok");
    }
    // Ten cases give ten connections, so each SendRequest opened its own connection even though it
    // sends Connection: Keep-Alive.
    EXPECT_EQ(server.Connections(), static_cast<int>(std::size(cases)));  // a fresh connection each time
}

TEST(CHTTPRequestTest, HostHeaderBracketsIPv6AndNeverCarriesThePort)
{
    // The third argument asks for an IPv6 loopback listener. Listening is false where the host has
    // none, and the test then skips.
    ScriptedServer server(Answer(kOk), nullptr, /*ipv6=*/true);
    if (!server.Listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    CHTTPRequest request;
    ASSERT_TRUE(
        request.SendRequest("/", nullptr, "::1", server.Port(), 0, CHTTPRequest::kGet, nullptr, nullptr, false, 5000));
    // Even though the port is not 80, the Host line must bracket the literal address and leave the
    // port out.
    EXPECT_NE(server.Requests().back().find("\r\nHost: [::1]\r\n"), std::string::npos) << server.Requests().back();
}

TEST(CHTTPRequestTest, UnknownMethodFailsWithoutConnecting)
{
    ScriptedServer server(Answer(kOk));
    CHTTPRequest request;
    // The client rejects 4 as a method, so it fails with BadRequest before opening a socket, and
    // the server counts no connection.
    EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 4, nullptr, nullptr, false, 5000));
    EXPECT_EQ(request.LastError(), HttpError::BadRequest);
    EXPECT_EQ(server.Connections(), 0);
}

TEST(CHTTPRequestTest, TimeoutPersistsUntilReplaced)
{
    ScriptedServer server(Answer(kOk));
    CHTTPRequest request;
    // The default before any call is 30000 ms.
    EXPECT_EQ(request.Timeout(), 30000u);
    request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 7000);
    // A time-out of 0 leaves the previous call's 7000 in place instead of storing zero. Only the
    // stored value is checked; neither call's result matters here.
    request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 0);
    EXPECT_EQ(request.Timeout(), 7000u);
}

// How replies end over a real connection. The server keeps the connection open
// unless the script closes it, so a reply that should complete by parsing must not
// wait for the time-out.
TEST(CHTTPRequestTest, RepliesEndAsTheyShould)
{
    // ok is what SendRequest returns; status, body and error are read back from the object
    // afterwards.
    struct Case {
        const char* name;
        ScriptedServer::Script script;
        bool ok;
        int status;
        std::string body;
        HttpError error;
    };
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // When the peer closes early, SendRequest still returns true with no error. The status is 0 if
    // the header block never ended, and the body holds whatever arrived.
    const Case cases[] = {
        {"401 with length 0 completes at once", Answer("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"), true,
         401, "", HttpError::None},
        {"no length ends when the peer closes",
         [](ServerConnection& c) {
             c.ReadRequest();
             // HTTP/1.0 with no length means the body runs until the close. The script returns
             // after the second piece, ending the connection.
             c.Send("HTTP/1.0 200 OK\r\n\r\npart one,");
             std::this_thread::sleep_for(100ms);
             c.Send("part two");
             std::this_thread::sleep_for(100ms);
         },
         true, 200, "part one,part two", HttpError::None},
        {"split at awkward points",
         [chunked](ServerConnection& c) {
             c.ReadRequest();
             // The pieces cut the header name, the CR and LF of the separator, the hex chunk size
             // "10" (16 bytes) and the final CRLF, 20 ms apart, so parsing must resume at every
             // one of these points.
             c.SendPieces({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chun", "ked\r\n\r", "\n", "1", "0\r", "\n0123456",
                           "789abcdef\r", "\n3\r\nxyz", "\r\n0\r\n", "\r\n"},
                          20ms);
             c.WaitForPeerClose();
         },
         true, 200, "0123456789abcdefxyz", HttpError::None},
        {"slow trickle, byte by byte",
         [](ServerConnection& c) {
             c.ReadRequest();
             const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
             std::vector<std::string> bytes;
             for (char ch : reply)
                 bytes.emplace_back(1, ch);
             // A few dozen bytes at 3 ms each take far less than the 10 s time-out, so no read
             // times out. Completion must come from the Content-Length.
             c.SendPieces(bytes, 3ms);
             c.WaitForPeerClose();
         },
         true, 200, "hello", HttpError::None},
        {"chunked with trailers ends when the peer closes",
         [chunked](ServerConnection& c) {
             c.ReadRequest();
             // A trailer after the last chunk keeps the parser from completing, so the reply ends
             // only when the script returns after 200 ms.
             c.Send(chunked + "2\r\nok\r\n0\r\nX-Check: 1\r\n\r\n");
             std::this_thread::sleep_for(200ms);
         },
         true, 200, "ok", HttpError::None},
        {"chunked without trailers completes at once", Answer(chunked + "2\r\nok\r\n0\r\n\r\n"), true, 200, "ok",
         HttpError::None},
        {"closed before any byte", [](ServerConnection& c) { c.ReadRequest(); }, true, 0, "", HttpError::None},
        {"closed inside the header block",
         [](ServerConnection& c) {
             c.ReadRequest();
             // The connection closes mid-name, before the header block is complete, so no status
             // is reported and the call still succeeds.
             c.Send("HTTP/1.1 200 OK\r\nContent-Le");
         },
         true, 0, "", HttpError::None},
        {"closed inside the body",
         [](ServerConnection& c) {
             c.ReadRequest();
             // Ten bytes are announced but three arrive before the close; the partial body is kept
             // and reported as success.
             c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
         },
         true, 200, "abc", HttpError::None},
        {"announced body over the limit",
         Answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(HttpReplyParser::kMaxPartSize + 1) + "\r\n\r\n"),
         false, 200, "", HttpError::TooLarge},
    };
    for (const Case& c : cases) {
        // A fresh server and client for each case, so no state carries over between cases.
        ScriptedServer server(c.script);
        CHTTPRequest request;
        const auto start = Clock::now();
        const bool ok =
            request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 10000);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << to_string(request.LastError());
        EXPECT_EQ(request.LastError(), c.error) << c.name;
        EXPECT_EQ(request.StatusCode(), c.status) << c.name;
        EXPECT_EQ(request.BodyView(), c.body) << c.name;
        // Five seconds is half the 10 s time-out, so a case that ended only by timing out fails
        // here.
        EXPECT_LT(SecondsSince(start), 5.0) << c.name << " waited for the time-out";
    }
}

TEST(CHTTPRequestTest, ReceiveTimeoutFailsWithinBound)
{
    struct Case {
        const char* name;
        ScriptedServer::Script script;
    };
    const Case cases[] = {
        {"never answers",
         [](ServerConnection& c) {
             // The server never replies, so only the 1000 ms receive time-out can end the call.
             c.ReadRequest();
             c.WaitForPeerClose();
         }},
        {"no length and never closes",
         [](ServerConnection& c) {
             c.ReadRequest();
             // With no Content-Length on an open connection, the body can never end, so this also
             // times out even though bytes arrived.
             c.Send("HTTP/1.1 200 OK\r\n\r\npartial");
             c.WaitForPeerClose();
         }},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.script);
        CHTTPRequest request;
        const auto start = Clock::now();
        EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 1000))
            << c.name;
        const double elapsed = SecondsSince(start);
        EXPECT_EQ(request.LastError(), HttpError::ReceiveTimeout) << c.name;
        // At least 0.9 s shows the client waited about the full 1000 ms before failing. The 6 s
        // upper bound leaves room for a slow machine.
        EXPECT_GE(elapsed, 0.9) << c.name;
        EXPECT_LT(elapsed, 6.0) << c.name;
    }
}

TEST(CHTTPRequestTest, ReplyThatTricklesForeverFailsAfterTenTimeouts)
{
    // Every byte arrives well within the time-out, but the reply never ends.
    ScriptedServer server([](ServerConnection& c) {
        c.ReadRequest();
        // Send fails once the client has gone, so the script stops when the client gives up.
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n"))
            return;
        // One byte every 100 ms is five per 500 ms time-out, so no single read ever runs out of
        // time.
        while (c.Send("x"))
            std::this_thread::sleep_for(100ms);
    });
    CHTTPRequest request;
    const auto start = Clock::now();
    EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 500));
    const double elapsed = SecondsSince(start);
    EXPECT_EQ(request.LastError(), HttpError::ReceiveTimeout);
    // Ten 500 ms time-outs make 5 s. The 4.5 s lower bound leaves slack but rules out failing
    // after a single time-out.
    EXPECT_GE(elapsed, 4.5);
    EXPECT_LT(elapsed, 20.0);
}

TEST(CHTTPRequestTest, HandshakeThatTricklesForeverFailsLikeAReply)
{
    // A handshake record announced 16 KiB long, its body sent a byte at a time, each
    // well within the time-out: without an overall bound this would take half an hour.
    ScriptedServer server([](ServerConnection& c) {
        // No server context is passed, so the script writes raw bytes, and the client reads them
        // as the start of a handshake record.
        if (!c.SendRaw(std::string("\x16\x03\x03\x40\x00", 5)))
            return;
        while (c.SendRaw(std::string(1, '\0')))
            std::this_thread::sleep_for(100ms);
    });
    CHTTPRequest request;
    // Runs the call on another thread so wait_for can bound it instead of blocking the test
    // thread.
    auto sent = std::async(std::launch::async, [&] {
        return request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, true, 500);
    });
    // Ten time-outs of 500 ms; the wait only keeps a broken build from hanging the suite.
    ASSERT_EQ(sent.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(sent.get());
    // A handshake that runs past its overall bound reports Tls, not ReceiveTimeout.
    EXPECT_EQ(request.LastError(), HttpError::Tls);
}

TEST(CHTTPRequestTest, RefusedConnectionFails)
{
    std::uint16_t port;
    {
        // The server is destroyed at the end of this block, so nothing listens on the saved port
        // and the connect is refused.
        ScriptedServer closed(Answer(kOk));
        port = closed.Port();
    }
    CHTTPRequest request;
    EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", port, 0, 0, nullptr, nullptr, false, 3000));
    EXPECT_EQ(request.LastError(), HttpError::Connect);
}

TEST(CHTTPRequestTest, ConnectTimeoutFailsWithinBound)
{
    FullListener listener;
    // Ready is false where the kernel still answers connects to a full queue; the connect would
    // then not stall, so the test skips.
    if (!listener.Ready())
        GTEST_SKIP() << "this kernel answers connects to a full accept queue";
    CHTTPRequest request;
    const auto start = Clock::now();
    // The connect gets no answer, so only the time-out can end it, and it is reported as
    // ConnectTimeout rather than Connect.
    EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", listener.Port(), 0, 0, nullptr, nullptr, false, 1500));
    const double elapsed = SecondsSince(start);
    EXPECT_EQ(request.LastError(), HttpError::ConnectTimeout);
    EXPECT_GE(elapsed, 0.9);  // whole seconds of the time-out
    EXPECT_LT(elapsed, 6.0);
}

TEST(CHTTPRequestTest, OptionsForSoapRequestsAndReplyHeaders)
{
    ScriptedServer server(
        Answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"onvif\", nonce=\"abc\"\r\n"
               "WWW-Authenticate: Basic realm=\"onvif\"\r\nContent-Length: 0\r\n\r\n"));
    // contentType replaces the form-urlencoded default. extraHeaders are written in order after
    // Content-Type and before Content-Length, as the expected text shows.
    HttpRequestOptions options;
    options.contentType = "application/soap+xml; charset=utf-8";
    // This Authorization header is sent unchanged; with null user and password the client adds no
    // Basic line of its own.
    options.extraHeaders = {{"SOAPAction", "\"urn:x\""}, {"Authorization", "Digest username=\"a\""}};
    const std::string body = "<Envelope/>";
    CHTTPRequest request;
    ASSERT_TRUE(request.SendRequest("/onvif/device_service", body.c_str(), "127.0.0.1", server.Port(),
                                    static_cast<std::uint32_t>(body.size()), CHTTPRequest::kPost, nullptr, nullptr,
                                    false, 5000, options));
    EXPECT_EQ(server.Requests().back(),
              "POST /onvif/device_service HTTP/1.1\r\nAccept: */*\r\nUser-Agent: ZUL-HTTP Client\r\n"
              "Host: 127.0.0.1\r\nConnection: Keep-Alive\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
              "SOAPAction: \"urn:x\"\r\nAuthorization: Digest username=\"a\"\r\n"
              "Content-Length: 11\r\n\r\n<Envelope/>");
    EXPECT_EQ(request.StatusCode(), 401);
    // The name is looked up in lower case against mixed-case header lines, so matching ignores
    // case, and both challenges come back in reply order.
    const auto challenges = request.HeaderValues("www-authenticate");
    ASSERT_EQ(challenges.size(), 2u);
    EXPECT_EQ(challenges[0], "Digest realm=\"onvif\", nonce=\"abc\"");

    // Three bad headers are tried: a value holding CR LF, a name with a colon, and an empty name.
    // Each is refused with BadRequest.
    for (const auto& bad : std::vector<std::pair<std::string, std::string>>{
             {"X-Injected", "a\r\nHost: evil"}, {"Bad:Name", "v"}, {"", "v"}}) {
        HttpRequestOptions broken;
        broken.extraHeaders = {bad};
        EXPECT_FALSE(
            request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 5000, broken));
        EXPECT_EQ(request.LastError(), HttpError::BadRequest);
    }
    // Only the first request connected, so the bad headers were rejected before any connect.
    EXPECT_EQ(server.Connections(), 1);
}

TEST(CHTTPRequestTest, FailedRequestLeavesNoEarlierResult)
{
    ScriptedServer server(Answer(kOk));
    CHTTPRequest request;
    ASSERT_TRUE(request.SendRequest("/", nullptr, "127.0.0.1", server.Port(), 0, 0, nullptr, nullptr, false, 5000));
    const std::uint16_t port = server.Port();
    // Stop closes the listener, so the second call's connect fails.
    server.Stop();
    EXPECT_FALSE(request.SendRequest("/", nullptr, "127.0.0.1", port, 0, 0, nullptr, nullptr, false, 2000));
    // The failed call clears the earlier status 200 and the "ok" body instead of leaving them
    // readable.
    EXPECT_EQ(request.StatusCode(), 0);
    EXPECT_EQ(request.BodyLength(), 0u);
}

}  // namespace
}  // namespace orvane
