/*
 * Runs CHTTPRequest against one real lighttpd process over both plain HTTP and TLS. SetUpTestSuite
 * checks whether lighttpd can run and starts a single shared server. SetUp skips every test when
 * lighttpd is missing, and fails it when start-up failed. TearDownTestSuite stops the server by
 * deleting it. The tests read the ports and the expected bodies, user and password from the
 * Lighttpd class, which also writes those files.
 */
#include <gtest/gtest.h>

#include <string>

#include "Lighttpd.h"
#include "http/CHTTPRequest.h"

namespace orvane {
namespace {

using test::Lighttpd;

// Talks to a real, independent web server: lighttpd on 127.0.0.1, plain and TLS.
class LighttpdInteropTest : public ::testing::Test {
protected:
    // Runs once before the first test. When Unavailable returns a message, no process is started
    // and SetUp turns that message into a skip.
    static void SetUpTestSuite()
    {
        s_unavailable = Lighttpd::Unavailable();
        if (!s_unavailable.empty())
            return;
        s_server = new Lighttpd;
        // On a failed start the server is deleted and left null, and s_error keeps the reason for
        // the assertion in SetUp.
        if (!s_server->Start(s_error)) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        // Deleting runs the destructor, which stops lighttpd and removes its temporary directory.
        // Deleting null does nothing when start-up failed.
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // The skip is checked before the null-server assertion, so a machine without lighttpd
        // reports the test as skipped, not failed.
        if (!s_unavailable.empty())
            GTEST_SKIP() << "skipped: " << s_unavailable;
        ASSERT_NE(s_server, nullptr) << "lighttpd did not start: " << s_error;
    }

    static inline Lighttpd* s_server = nullptr;
    static inline std::string s_unavailable;
    static inline std::string s_error;
};

TEST_F(LighttpdInteropTest, PlainAndTlsRequests)
{
    // One request and its expected outcome. A null user and password send no credentials.
    struct Case {
        const char* name;
        const char* path;
        const char* user;
        const char* password;
        int status;
        std::string body;  // empty: not compared
        bool chunked;
    };
    // Built the same way the server writes /big.bin: kBigSize bytes of 'b'.
    const std::string big(Lighttpd::kBigSize, 'b');
    const Case cases[] = {
        {"static page", "/index.html", nullptr, nullptr, 200, "hello from lighttpd\n", false},
        {"protected without credentials", "/secret/s.txt", nullptr, nullptr, 401, "", false},
        {"protected with a wrong password", "/secret/s.txt", Lighttpd::kUser, "wrong", 401, "", false},
        {"protected with Basic authorization", "/secret/s.txt", Lighttpd::kUser, Lighttpd::kPassword, 200,
         Lighttpd::kSecretBody, false},
        {"streamed CGI reply is chunked", "/cgi/chunked.sh", nullptr, nullptr, 200, Lighttpd::kChunkedBody, true},
        {"large file", "/big.bin", nullptr, nullptr, 200, big, false},
        {"missing file", "/nothing-here", nullptr, nullptr, 404, "", false},
    };
    // The same cases run first over HTTP, then over HTTPS, against the two ports of the one
    // server.
    for (bool useTls : {false, true}) {
        // Reusing one object across cases checks that the status, headers and body of one reply do
        // not carry over into the next.
        CHTTPRequest request;  // one object for all, as a probe does
        for (const Case& c : cases) {
            const std::uint16_t port = useTls ? s_server->HttpsPort() : s_server->HttpPort();
            const std::string what = std::string(useTls ? "https " : "http ") + c.name;
            // No body is sent, so the body pointer is null and its length is 0. ASSERT ends the
            // test at the first request that fails outright, and LastError says why.
            ASSERT_TRUE(request.SendRequest(c.path, nullptr, "127.0.0.1", port, 0, CHTTPRequest::kGet, c.user,
                                            c.password, useTls, 10000))
                << what << ": " << to_string(request.LastError());
            EXPECT_EQ(request.StatusCode(), c.status) << what;
            if (!c.body.empty()) {
                EXPECT_EQ(request.BodyView(), c.body) << what;
            }
            // Chunking is found by a plain substring search of the raw header block, so it depends
            // on lighttpd's exact header spelling and spacing.
            const bool chunked =
                std::string(request.HeaderBlock()).find("Transfer-Encoding: chunked") != std::string::npos;
            EXPECT_EQ(chunked, c.chunked) << what << "\n" << request.HeaderBlock();
        }
    }
}

TEST_F(LighttpdInteropTest, PostIsAnswered)
{
    // lighttpd hands the body to the CGI; the script ignores it, the reply still arrives.
    const std::string body = "app=set&net_dhcp=1";
    CHTTPRequest request;
    ASSERT_TRUE(request.SendRequest("/cgi/chunked.sh", body.c_str(), "127.0.0.1", s_server->HttpPort(),
                                    static_cast<std::uint32_t>(body.size()), CHTTPRequest::kPost, nullptr, nullptr,
                                    false, 10000));
    EXPECT_EQ(request.StatusCode(), 200);
    EXPECT_EQ(request.BodyView(), Lighttpd::kChunkedBody);
}

TEST_F(LighttpdInteropTest, VerifiedTlsRejectsTheSelfSignedServer)
{
    // The certificate is freshly made and self-signed at every start, so with verification on the
    // handshake must fail, and the error must be classed as Tls.
    HttpRequestOptions options;
    options.verifyPeer = true;
    CHTTPRequest request;
    EXPECT_FALSE(request.SendRequest("/index.html", nullptr, "127.0.0.1", s_server->HttpsPort(), 0, 0, nullptr, nullptr,
                                     true, 10000, options));
    EXPECT_EQ(request.LastError(), HttpError::Tls);
}

}  // namespace
}  // namespace orvane
