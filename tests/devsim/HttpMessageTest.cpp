/*
 * Exercises the simulator's HTTP layer without sockets. HttpRequestParser is fed strings and must
 * report Done, NeedMore or Error with a matching status. HttpResponse must serialise with its
 * length and connection headers, and the form helpers must decode URL-encoded pairs. The parser
 * consumes each finished request from the front of the caller's buffer, so one buffer can hold
 * several pipelined requests.
 */
#include "devsim/HttpMessage.h"

#include <gtest/gtest.h>

namespace orvane::devsim {
namespace {

using Result = HttpRequestParser::Result;

TEST(HttpRequestParser, ReadsRequestLineHeadersAndBody)
{
    // Content-Length 7 ends the first body at app=get, and the rest of the buffer is a second,
    // pipelined request.
    std::string buffer =
        "POST /system/network.php?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 7\r\nAuthorization: Basic eA==\r\n\r\n"
        "app=getGET / HTTP/1.1\r\n\r\n";
    HttpRequestParser parser;
    HttpRequest request;
    // Done removes the parsed request from the front of the buffer, and the path is split from the
    // query at the question mark.
    ASSERT_EQ(parser.Parse(buffer, request), Result::Done);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/system/network.php");
    EXPECT_EQ(request.query, "x=1");
    EXPECT_EQ(request.body, "app=get");
    // Header lookup ignores case, and an HTTP/1.1 request without a Connection header keeps the
    // connection alive.
    EXPECT_EQ(request.Header("authorization"), "Basic eA==");
    EXPECT_TRUE(request.KeepAlive());
    // The pipelined second request stays in the buffer and parses next.
    ASSERT_EQ(parser.Parse(buffer, request), Result::Done);
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(buffer.empty());
}

TEST(HttpRequestParser, WaitsForTheWholeMessage)
{
    HttpRequestParser parser;
    HttpRequest request;
    std::string buffer = "POST / HTTP/1.1\r\nContent-Length: 10\r\nExpect: 100-continue\r\n\r\n";
    EXPECT_EQ(parser.Parse(buffer, request), Result::NeedMore);
    // The headers ask for 100-continue while the body is still missing, which the caller learns
    // through WantsContinue.
    EXPECT_TRUE(parser.WantsContinue());
    buffer += "0123456789";
    EXPECT_EQ(parser.Parse(buffer, request), Result::Done);
    std::string partial = "GET / HTTP/1.1\r\nHost:";
    EXPECT_EQ(parser.Parse(partial, request), Result::NeedMore);
}

TEST(HttpRequestParser, RefusesBadMessagesWithTheRightStatus)
{
    struct Case {
        std::string text;
        int status;
    };
    // Bad syntax maps to 400 and an unsupported version to 505. Conflicting or negative lengths
    // give 400, a huge length 413, chunked bodies 501, and an oversized header 431, the last even
    // before the headers end.
    const Case cases[] = {
        {"GARBAGE\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\n\r\n", 505},
        {"GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a'), 431},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        // A fresh parser is used per case, since ErrorStatus is read from the parser that failed.
        HttpRequestParser parser;
        HttpRequest request;
        EXPECT_EQ(parser.Parse(buffer, request), Result::Error) << c.text.substr(0, 60);
        EXPECT_EQ(parser.ErrorStatus(), c.status) << c.text.substr(0, 60);
    }
}

TEST(HttpResponse, SerialisesWithLengthAndConnection)
{
    HttpResponse response;
    response.status = 401;
    response.SetHeader("WWW-Authenticate", "Basic realm=\"x\"");
    response.body = "no";
    const std::string text = response.Serialize(false);
    EXPECT_EQ(text.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u);
    EXPECT_NE(text.find("Content-Length: 2\r\n"), std::string::npos);
    // Serialize(false) writes Connection: close and a Content-Length taken from the body.
    EXPECT_NE(text.find("Connection: close\r\n\r\nno"), std::string::npos);
}

TEST(Form, DecodesPairs)
{
    // Both %20 and + decode to a space, and a key without = gets an empty value. An invalid or
    // truncated escape is kept as written.
    const auto form = ParseForm("app=get&user=a%20b&pwd=x+y&flag&=v&bad=%zz");
    EXPECT_EQ(FormValue(form, "app"), "get");
    EXPECT_EQ(FormValue(form, "user"), "a b");
    EXPECT_EQ(FormValue(form, "pwd"), "x y");
    EXPECT_EQ(FormValue(form, "flag"), "");
    EXPECT_EQ(FormValue(form, "bad"), "%zz");
    EXPECT_EQ(UrlDecode("%4", false), "%4");
}

}  // namespace
}  // namespace orvane::devsim
