/*
 * Tests HttpReplyParser on its own. Bytes go in through Feed; Parse reports Complete, Incomplete
 * or TooLarge; StatusCode, Body, the header flags and HeaderBlock expose what was read. One table
 * of replies is checked both whole and cut in two at every position. Separate tests cover chunked
 * replies fed a byte at a time, header lookup, Reset, and the kMaxPartSize limit. The parser never
 * sees the connection close, so a reply that can only end that way stays Incomplete here.
 */
#include "http/HttpReplyParser.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

using Result = HttpReplyParser::Result;

struct Case {
    const char* name;
    std::string reply;
    Result result;  // after the whole reply arrived at once
    int status;
    std::string body;
    // Whether cutting the reply anywhere gives the same result. Not so when an
    // earlier separator kind is complete before the preferred one has arrived.
    bool anyCut = true;
};

// Content-Length completes once that many body bytes are buffered, and extra bytes stay in the
// body. Connection: close in any case, or no length at all, means waiting for the close. Only the
// exact lower-case "chunked" counts; it overrides a length and completes only when "0\r\n\r\n"
// ends the data. A chunk size line over 16 characters stays Incomplete. LF LF and LF CR LF also
// end the headers, but CRLF CRLF is preferred. The status is the digits after the first word and
// stays 0 until the headers end.
const Case kCases[] = {
    {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", Result::Complete, 200, "hello"},
    {"body still missing", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", Result::Incomplete, 200, "hel"},
    {"401 with length 0 completes at the header end",
     "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n", Result::Complete,
     401, ""},
    {"length 0 with Connection close waits for the close",
     "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: CLOSE\r\n\r\n", Result::Incomplete, 204, ""},
    {"more than announced completes", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", Result::Complete, 200,
     "hello"},
    {"more than announced with close waits", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhello",
     Result::Incomplete, 200, "hello"},
    {"no length waits for the close", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nsome body", Result::Incomplete, 200,
     "some body"},
    {"header names without case", "http/1.1 302 Found\r\nCONTENT-LENGTH: 3\r\nconnection: keep-alive\r\n\r\nabc",
     Result::Complete, 302, "abc"},
    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
     Result::Complete, 200, "hello world"},
    {"chunked, hex sizes and lower-case name",
     "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\nA\r\n0123456789\r\n1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
     Result::Complete, 200, "0123456789abcdefghijklmnopqrstuvwxyz"},
    {"chunked wins over a length",
     "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     Result::Complete, 200, "ok"},
    {"trailers never complete",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Check: 1\r\n\r\n", Result::Incomplete, 200,
     "ok"},
    {"bytes after the last chunk never complete",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\nX", Result::Incomplete, 200, "ok"},
    {"only the exact word chunked counts", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     Result::Incomplete, 200, "2\r\nok\r\n0\r\n\r\n"},
    {"size line longer than 16 characters waits",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000000000000002\r\nok\r\n0\r\n\r\n", Result::Incomplete,
     200, ""},
    {"LF LF separator", "HTTP/1.0 200 OK\nContent-Length: 2\n\nhi", Result::Complete, 200, "hi"},
    {"LF CR LF separator", "HTTP/1.0 200 OK\nContent-Length: 2\n\r\nhi", Result::Complete, 200, "hi"},
    {"CRLF CRLF is preferred wherever it is", "HTTP/1.1 200 OK\nX-A: 1\n\nContent-Length: 2\r\n\r\nhi",
     Result::Complete, 200, "hi", false},
    {"status digits after the first word", "HTTP/1.1   404 Not Found\r\nContent-Length: 0\r\n\r\n", Result::Complete,
     404, ""},
    {"headers incomplete", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", Result::Incomplete, 0, ""},
};

TEST(HttpReplyParserTest, CompletionRules)
{
    for (const Case& c : kCases) {
        HttpReplyParser parser;
        // Feed refuses input only once the size limit is passed, so every reply in the table is
        // accepted.
        ASSERT_TRUE(parser.Feed(c.reply.data(), c.reply.size()));
        EXPECT_EQ(parser.Parse(), c.result) << c.name;
        EXPECT_EQ(parser.StatusCode(), c.status) << c.name;
        EXPECT_EQ(parser.Body().View(), c.body) << c.name;
    }
}

// A reply cut in two anywhere (header separator, size line, chunk data) parses to
// the same result once all of it arrived.
TEST(HttpReplyParserTest, SplitAnywhereGivesTheSameReply)
{
    for (const Case& c : kCases) {
        // Only Complete replies are cut. Cases with anyCut false are skipped, because a cut there
        // lets an earlier LF LF separator finish the headers first.
        if (c.result != Result::Complete || !c.anyCut)
            continue;
        // The cut runs through the full size inclusive, so both an empty first feed and an empty
        // second feed are tried.
        for (std::size_t cut = 0; cut <= c.reply.size(); ++cut) {
            HttpReplyParser parser;
            parser.Feed(c.reply.data(), cut);
            const Result early = parser.Parse();
            if (early == Result::Complete)
                continue;  // a length 0 reply may end before extra bytes
            parser.Feed(c.reply.data() + cut, c.reply.size() - cut);
            ASSERT_EQ(parser.Parse(), Result::Complete) << c.name << " cut at " << cut;
            ASSERT_EQ(parser.Body().View(), c.body) << c.name << " cut at " << cut;
        }
    }
}

TEST(HttpReplyParserTest, ByteByByteChunkedReply)
{
    // The chunk size 10 is hex, so 16 bytes follow it.
    const std::string reply =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n";
    HttpReplyParser parser;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        parser.Feed(&reply[i], 1);
        // Complete must appear only on the last byte, so no earlier position is taken for the end.
        ASSERT_EQ(parser.Parse(), i + 1 == reply.size() ? Result::Complete : Result::Incomplete) << i;
    }
    EXPECT_EQ(parser.Body().View(), "abc0123456789abcdef");
}

TEST(HttpReplyParserTest, HeaderFlagsAndBlock)
{
    HttpReplyParser parser;
    const std::string reply = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"a\", nonce=\"n\"\r\n"
                              "www-authenticate:Basic realm=\"a\"  \r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    parser.Feed(reply.data(), reply.size());
    parser.Parse();
    EXPECT_TRUE(parser.HeadersComplete());
    EXPECT_TRUE(parser.ConnectionClose());
    EXPECT_TRUE(parser.ContentLengthSeen());
    EXPECT_EQ(parser.ContentLength(), 0);
    // HeaderBlock keeps the header text exactly as received, through the blank line.
    EXPECT_EQ(parser.HeaderBlock().View(), reply);
    const auto values = HttpReplyParser::HeaderValues(parser.HeaderBlock().View(), "WWW-Authenticate");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], "Digest realm=\"a\", nonce=\"n\"");
    // The space after the colon and the trailing spaces are trimmed from the value.
    EXPECT_EQ(values[1], "Basic realm=\"a\"");
    // A prefix of a header name does not match; lookup compares whole names.
    EXPECT_TRUE(HttpReplyParser::HeaderValues(parser.HeaderBlock().View(), "WWW").empty());
}

TEST(HttpReplyParserTest, ResetForgetsThePreviousReply)
{
    HttpReplyParser parser;
    // This reply sets the chunked and close flags and leaves a chunk half read, so Reset must
    // clear the flags, the body and the chunk state.
    const std::string first = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1\r\nx\r\n";
    parser.Feed(first.data(), first.size());
    parser.Parse();
    parser.Reset();
    const std::string second = "HTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\ny";
    parser.Feed(second.data(), second.size());
    EXPECT_EQ(parser.Parse(), Result::Complete);
    EXPECT_EQ(parser.StatusCode(), 404);
    EXPECT_EQ(parser.Body().View(), "y");
    EXPECT_FALSE(parser.Chunked());
    EXPECT_FALSE(parser.ConnectionClose());
}

// Replies that would exhaust memory are refused instead.
TEST(HttpReplyParserTest, OversizedRepliesFail)
{
    const std::uint32_t cap = HttpReplyParser::kMaxPartSize;
    {
        HttpReplyParser parser;
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cap + 1) + "\r\n\r\n";
        parser.Feed(reply.data(), reply.size());
        // The announced length alone triggers TooLarge, before any body byte arrives.
        EXPECT_EQ(parser.Parse(), Result::TooLarge) << "announced length";
    }
    {
        HttpReplyParser parser;
        // Twelve hex digits give a chunk size beyond any 32-bit limit, so the size line alone
        // fails.
        const std::string reply = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\n";
        parser.Feed(reply.data(), reply.size());
        EXPECT_EQ(parser.Parse(), Result::TooLarge) << "chunk size";
    }
    {
        HttpReplyParser parser;
        const std::string piece(1 << 20, 'h');
        Result result = Result::Incomplete;
        // Up to 17 MiB of header with no blank line. Feed refusing the data counts as TooLarge
        // too, so either the Feed check or the Parse check may stop it.
        for (int i = 0; i < 17 && result == Result::Incomplete; ++i) {
            result = parser.Feed(piece.data(), piece.size()) ? parser.Parse() : Result::TooLarge;
        }
        EXPECT_EQ(result, Result::TooLarge) << "endless header block";
    }
    {
        HttpReplyParser parser;
        const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
        parser.Feed(head.data(), head.size());
        const std::string piece(1 << 20, 'b');
        Result result = parser.Parse();
        for (int i = 0; i < 17 && result == Result::Incomplete; ++i) {
            // Body bytes must still be accepted by Feed; here the limit is enforced by Parse.
            ASSERT_TRUE(parser.Feed(piece.data(), piece.size()));
            result = parser.Parse();
        }
        EXPECT_EQ(result, Result::TooLarge) << "endless body";
        // The body kept on overflow never exceeds the limit.
        EXPECT_LE(parser.Body().Length(), cap);
    }
    {
        // Exactly at the limit is still accepted.
        HttpReplyParser parser;
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(cap) + "\r\n\r\n";
        parser.Feed(head.data(), head.size());
        const std::string body(cap, 'c');
        // A body of exactly cap bytes, added to the header already fed.
        parser.Feed(body.data(), body.size());
        EXPECT_EQ(parser.Parse(), Result::Complete);
        EXPECT_EQ(parser.Body().Length(), cap);
    }
}

}  // namespace
}  // namespace orvane
