/*
 * Tests the simulator's login checks directly. These cover WS-Security UsernameToken checking in
 * digest and text modes within a clock window, xs:dateTime parsing, HTTP Basic credentials, and
 * HTTP Digest challenges and answers from DigestAuthority. DigestToken and Answer build the client
 * side of each exchange from the same Crypto helpers, so the checkers are tested against tokens
 * built as a client would build them. Results are compared as WsseResult or
 * DigestAuthority::Result values, which tell a missing credential apart from a refused or stale
 * one.
 */
#include "devsim/Auth.h"

#include "devsim/Crypto.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane::devsim {
namespace {

constexpr const char* kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr const char* kTextType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";

// Builds a PasswordDigest token the way a client would. The token carries the nonce in Base64,
// while the digest is SHA-1 over the raw nonce, the creation time and the password, also Base64
// encoded.
UsernameToken DigestToken(const std::string& user, const std::string& password, const std::string& created)
{
    UsernameToken token;
    token.present = true;
    token.username = user;
    token.passwordType = kDigestType;
    token.nonce = Base64Encode("0123456789abcdef");
    token.created = created;
    token.password = Base64Encode(Sha1("0123456789abcdef" + created + password));
    return token;
}

TEST(UsernameToken, AcceptsThePublishedDigestExample)
{
    // The worked example of the ONVIF application programmer's guide.
    UsernameToken token;
    token.present = true;
    token.username = "user";
    token.passwordType = kDigestType;
    token.nonce = "LKqI6G/AikKCQrN0zqZFlg==";
    token.created = "2010-09-16T07:50:45Z";
    token.password = "tuPHnTkVsKCkmge1NLPppEcEAAD=";
    const std::int64_t created = *ParseXsDateTime(token.created);
    // The token's own creation time is passed as now, so its age is zero and only the digest and
    // the user name decide. The two flags allow digest and text tokens, and the last argument is
    // the allowed clock difference in seconds.
    EXPECT_EQ(CheckUsernameToken(token, "user", "userpassword", true, true, created, 300), WsseResult::Ok);
    EXPECT_EQ(CheckUsernameToken(token, "user", "other", true, true, created, 300), WsseResult::Refused);
    EXPECT_EQ(CheckUsernameToken(token, "admin", "userpassword", true, true, created, 300), WsseResult::Refused);
}

TEST(UsernameToken, ChecksModeClockAndPresence)
{
    const std::int64_t now = *ParseXsDateTime("2024-05-01T12:00:00Z");
    // fresh is 30.25 seconds ahead of now, inside a 300-second window. old is two hours behind,
    // outside 300 seconds but inside three hours.
    const UsernameToken fresh = DigestToken("admin", "qilto", "2024-05-01T12:00:30.250Z");
    const UsernameToken old = DigestToken("admin", "qilto", "2024-05-01T10:00:00Z");
    UsernameToken text;
    text.present = true;
    text.username = "admin";
    text.password = "qilto";
    text.passwordType = kTextType;

    EXPECT_EQ(CheckUsernameToken(fresh, "admin", "qilto", true, true, now, 300), WsseResult::Ok);
    EXPECT_EQ(CheckUsernameToken(old, "admin", "qilto", true, true, now, 300), WsseResult::Refused);
    EXPECT_EQ(CheckUsernameToken(old, "admin", "qilto", true, true, now, 3 * 3600), WsseResult::Ok);
    // With the first flag false, digest tokens are refused; with the second flag false, text
    // tokens are refused.
    EXPECT_EQ(CheckUsernameToken(fresh, "admin", "qilto", false, true, now, 300), WsseResult::Refused);
    EXPECT_EQ(CheckUsernameToken(text, "admin", "qilto", false, true, now, 300), WsseResult::Ok);
    EXPECT_EQ(CheckUsernameToken(text, "admin", "qilto", true, false, now, 300), WsseResult::Refused);
    // A default token has present false, which yields Missing rather than Refused.
    EXPECT_EQ(CheckUsernameToken(UsernameToken{}, "admin", "qilto", true, true, now, 300), WsseResult::Missing);
    UsernameToken badNonce = fresh;
    // A nonce that is not valid Base64 refuses the token even though everything else matches.
    badNonce.nonce = "***";
    EXPECT_EQ(CheckUsernameToken(badNonce, "admin", "qilto", true, true, now, 300), WsseResult::Refused);
}

TEST(XsDateTime, ParsesZonesAndRejectsJunk)
{
    // A zone offset is subtracted to reach UTC, a missing zone is read as UTC, fractions are
    // dropped and surrounding whitespace is ignored. A space in place of T, month 13, missing
    // seconds and an offset without a colon are all rejected.
    const std::map<std::string, std::optional<std::int64_t>> cases{
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01T01:00:00+01:00", 0},
        {"1970-01-01T00:00:10.999", 10},
        {" 2010-09-16T07:50:45Z\n ", 1284623445},
        {"2010-09-16 07:50:45Z", std::nullopt},
        {"2010-13-16T07:50:45Z", std::nullopt},
        {"2010-09-16T07:50", std::nullopt},
        {"", std::nullopt},
        {"2010-09-16T07:50:45+0100", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseXsDateTime(text), expected) << text;
}

TEST(BasicAuth, ComparesUserAndPassword)
{
    // The scheme matches without regard to case and may be followed by several spaces. The decoded
    // pair splits at its first colon, so the password may contain colons, and user names compare
    // case-sensitively.
    EXPECT_TRUE(CheckBasicAuth("Basic " + Base64Encode("admin:qilto"), "admin", "qilto"));
    EXPECT_TRUE(CheckBasicAuth("basic  " + Base64Encode("admin:a:b"), "admin", "a:b"));
    EXPECT_FALSE(CheckBasicAuth("Basic " + Base64Encode("admin:qilt"), "admin", "qilto"));
    EXPECT_FALSE(CheckBasicAuth("Basic " + Base64Encode("Admin:qilto"), "admin", "qilto"));
    EXPECT_FALSE(CheckBasicAuth("Basic !!!", "admin", "qilto"));
    EXPECT_FALSE(CheckBasicAuth("Digest x", "admin", "qilto"));
    EXPECT_FALSE(CheckBasicAuth("", "admin", "qilto"));
}

// Answers a challenge the way RFC 7616 clients do.
std::string Answer(const std::string& challenge, const std::string& user, const std::string& password,
                   const std::string& uri, bool sha256)
{
    const auto field = [&](const std::string& name) {
        // Takes the quoted value that follows name=", expecting the challenge to contain that
        // field.
        const std::size_t start = challenge.find(name + "=\"") + name.size() + 2;
        return challenge.substr(start, challenge.find('"', start) - start);
    };
    const auto hash = [&](const std::string& text) { return sha256 ? Sha256Hex(text) : Md5Hex(text); };
    const std::string realm = field("realm"), nonce = field("nonce");
    const std::string ha1 = hash(user + ":" + realm + ":" + password);
    const std::string ha2 = hash("POST:" + uri);
    // The response hashes HA1, the nonce, the fixed count 00000001, the client nonce c0ffee, qop
    // auth and HA2, joined by colons.
    const std::string response = hash(ha1 + ":" + nonce + ":00000001:c0ffee:auth:" + ha2);
    return "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" + uri +
           "\", algorithm=" + (sha256 ? "SHA-256" : "MD5") + ", qop=auth, nc=00000001, cnonce=\"c0ffee\", response=\"" +
           response + "\"";
}

TEST(HttpDigest, AcceptsCorrectAnswersOnly)
{
    DigestAuthority authority;
    const std::vector<std::string> both{"MD5", "SHA-256"};
    // One challenge is returned per algorithm in the order given, so index 0 is MD5 and index 1 is
    // SHA-256. 1000000 is the issue time.
    const auto challenges = authority.Challenges("ONVIF X", both, 1000000);
    ASSERT_EQ(challenges.size(), 2u);
    const std::string uri = "/onvif/device_service";
    const auto check = [&](const std::string& authorization, std::int64_t now,
                           const std::vector<std::string>& algorithms) {
        return authority.Check(authorization, "POST", "ONVIF X", "admin", "qilto", algorithms, now);
    };
    using R = DigestAuthority::Result;
    EXPECT_EQ(check(Answer(challenges[0], "admin", "qilto", uri, false), 1000500, both), R::Ok);
    EXPECT_EQ(check(Answer(challenges[1], "admin", "qilto", uri, true), 1000500, both), R::Ok);
    // A correct SHA-256 answer is refused once only MD5 is allowed.
    EXPECT_EQ(check(Answer(challenges[1], "admin", "qilto", uri, true), 1000500, {"MD5"}), R::Refused);
    EXPECT_EQ(check(Answer(challenges[0], "admin", "wrong", uri, false), 1000500, both), R::Refused);
    EXPECT_EQ(check(Answer(challenges[0], "root", "qilto", uri, false), 1000500, both), R::Refused);
    // The nonce is still recognised ten minutes after issue, given millisecond times, but is
    // reported Stale, whereas the same answer 500 after issue was Ok.
    EXPECT_EQ(check(Answer(challenges[0], "admin", "qilto", uri, false), 1000000 + 10 * 60 * 1000, both), R::Stale);
    // A nonce this authority never issued.
    DigestAuthority other;
    const auto foreign = other.Challenges("ONVIF X", both, 1000000);
    // Nonces are honoured only by the authority that issued them.
    EXPECT_EQ(check(Answer(foreign[0], "admin", "qilto", uri, false), 1000500, both), R::Refused);
    EXPECT_EQ(check("", 1000500, both), R::Missing);
    EXPECT_EQ(check("Digest", 1000500, both), R::Missing);
    // A Digest header with any field counts as present, so an empty nonce is Refused while a bare
    // scheme is Missing.
    EXPECT_EQ(check("Digest nonce=\"\"", 1000500, both), R::Refused);
}

}  // namespace
}  // namespace orvane::devsim
