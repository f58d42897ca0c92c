// Login arithmetic: WS-Security password digests, HTTP Digest challenges and answers.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"
#include "onvif/SoapMessage.h"

namespace orvane {
namespace {

// Each row pairs a Base64 nonce, a Created string and a password with the expected digest.
// Re-encoding the decoded nonce must reproduce the input text exactly.
TEST(WsSecurity, PasswordDigestMatchesPublishedVectors)
{
    struct Vector {
        const char* nonceBase64;
        const char* created;
        const char* password;
        const char* digest;
    };
    const std::vector<Vector> vectors = {
        {"NXxKK8jXaDuS6YnkAYQQ1w==", "2018-02-27T23:09:59.437Z", "root", "tgHTuOcV0ECazhLANc5qbIvFaCk="},
        {"LKcI3S/PgrHPNiW2alOIhk==", "2010-09-16T07:50:45Z", "userpassword", "tuPHnTkVsKCkmge1NLPppEcEAAD="},
        {"AQIDBAUGBwgJCgsMDQ4PEA==", "2024-01-20T21:10:00.000Z", "password", "iJRCHHYrUE4AN7I6u7u0/syU/ih="},
    };
    // SCOPED_TRACE labels any failure with the row's expected digest, so the failing vector is
    // identifiable.
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.digest);
        const auto nonce = Base64Decode(v.nonceBase64);
        ASSERT_TRUE(nonce);
        EXPECT_EQ(Base64Encode(*nonce), v.nonceBase64);
        EXPECT_EQ(PasswordDigest(*nonce, v.created, v.password), v.digest);
    }
}

TEST(WsSecurity, Base64RoundTripsEveryLengthAndRejectsGarbage)
{
    std::string bytes;
    // Covers lengths 0 through 19, so every padding remainder (0, 1 and 2 trailing bytes) occurs
    // several times. Each byte from 0xF0 upward has its high bit set, which catches sign-extension
    // of char.
    for (int i = 0; i < 20; ++i) {
        const auto back = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, bytes);
        bytes.push_back(static_cast<char>(0xF0 + i));
    }
    // A three-character input and one with a character outside the alphabet must both be rejected
    // rather than partly decoded.
    EXPECT_FALSE(Base64Decode("abc"));
    EXPECT_FALSE(Base64Decode("ab!d"));
}

TEST(WsSecurity, HeaderCarriesTokenAndEscapesUserText)
{
    // The user name and password both contain XML markup characters, and the nonce is the two
    // bytes 0x01 0x02, whose Base64 is "AQI=".
    WsUsernameToken token{"a<b", "p&q", WsPasswordType::Digest, std::string("\x01\x02", 2), "2024-01-20T21:10:00.000Z"};
    const std::string digest = SecurityHeader(token);
    EXPECT_NE(digest.find("<wsse:Username>a&lt;b</wsse:Username>"), std::string::npos);
    EXPECT_NE(digest.find("#PasswordDigest\">" + PasswordDigest(token.Nonce, token.Created, "p&q") + "<"),
              std::string::npos);
    EXPECT_NE(digest.find(">AQI=</wsse:Nonce>"), std::string::npos);
    // The digest form must never carry the plain password, escaped or not.
    EXPECT_EQ(digest.find("p&q"), std::string::npos);

    // Switching to text mode must escape the password itself and drop the Nonce element entirely.
    token.Type = WsPasswordType::Text;
    const std::string text = SecurityHeader(token);
    EXPECT_NE(text.find("#PasswordText\">p&amp;q</wsse:Password>"), std::string::npos);
    EXPECT_EQ(text.find("Nonce"), std::string::npos);
}

TEST(WsSecurity, CreatedIsUtcWithMilliseconds)
{
    using namespace std::chrono;
    // 42 ms must be written as three digits, ".042", with a trailing Z for UTC.
    const auto t = sys_days(year(2024) / 1 / 20) + hours(21) + minutes(10) + seconds(5) + milliseconds(42);
    EXPECT_EQ(FormatXsdDateTime(t), "2024-01-20T21:10:05.042Z");
}

TEST(HttpDigest, ChallengesAreSplitAndUnquoted)
{
    // The first header holds two challenges, so the parser must split at the second scheme name
    // even though a quoted realm contains a comma and escaped quotes. Two headers yield three
    // challenges in all.
    const auto challenges = ParseAuthChallenges({
        R"(Digest realm="cam, \"lobby\"", qop="auth,auth-int", nonce="abc", opaque=xyz, Basic realm="x")",
        "Digest realm=\"second\", nonce=\"n2\", algorithm=SHA-256, stale=TRUE",
    });
    ASSERT_EQ(challenges.size(), 3u);
    EXPECT_EQ(challenges[0].Scheme, "Digest");
    EXPECT_EQ(challenges[0].Param("realm"), "cam, \"lobby\"");
    // Parameter names are looked up without regard to case, and unquoted values such as opaque=xyz
    // are kept as written.
    EXPECT_EQ(challenges[0].Param("QOP"), "auth,auth-int");
    EXPECT_EQ(challenges[0].Param("opaque"), "xyz");
    EXPECT_EQ(challenges[1].Scheme, "Basic");
    EXPECT_EQ(challenges[2].Param("algorithm"), "SHA-256");
}

TEST(HttpDigest, StrongestUsableChallengeIsChosen)
{
    struct Case {
        std::vector<std::string> headers;
        bool usable;
        DigestAlgorithm algorithm;
        bool qopAuth;
        bool stale;
    };
    // Rows, in order, are: Basic alone, only auth-int, an unknown algorithm and a missing nonce,
    // all unusable; no qop, giving plain MD5; MD5-sess with stale; and SHA-256 chosen over MD5
    // whether it comes in a separate header after MD5 or before MD5 in the same header.
    const std::vector<Case> cases = {
        {{"Basic realm=\"x\""}, false, {}, false, false},
        {{"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""}, false, {}, false, false},
        {{"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-512-256"}, false, {}, false, false},
        {{"Digest realm=\"r\", qop=\"auth\""}, false, {}, false, false},  // no nonce
        {{"Digest realm=\"r\", nonce=\"n\""}, true, DigestAlgorithm::Md5, false, false},
        {{"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=MD5-sess, stale=true"},
         true,
         DigestAlgorithm::Md5Sess,
         true,
         true},
        {{"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=MD5",
          "Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256"},
         true,
         DigestAlgorithm::Sha256,
         true,
         false},
        {{"Digest realm=\"r\", nonce=\"n\", qop=\"auth\", algorithm=SHA-256, Digest realm=\"r\", nonce=\"n\", "
          "qop=\"auth\""},
         true,
         DigestAlgorithm::Sha256,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.front());
        const auto chosen = ChooseDigestChallenge(ParseAuthChallenges(c.headers));
        ASSERT_EQ(chosen.has_value(), c.usable);
        if (!chosen)
            continue;
        EXPECT_EQ(chosen->Algorithm, c.algorithm);
        EXPECT_EQ(chosen->QopAuth, c.qopAuth);
        EXPECT_EQ(chosen->Stale, c.stale);
    }
}

// The worked examples of RFC 2617 (MD5) and RFC 7616 (MD5 and SHA-256).
TEST(HttpDigest, ResponsesMatchRfcExamples)
{
    // Uses nonce count 1 and a fixed cnonce. A missing challenge fails the test and returns an
    // empty string, so the later find checks fail as well.
    const auto answer = [](const std::string& header, const char* user, const char* password, const char* method,
                           const char* uri, const char* cnonce) {
        const auto challenge = ChooseDigestChallenge(ParseAuthChallenges({header}));
        EXPECT_TRUE(challenge);
        return challenge ? DigestAuthorization(*challenge, user, password, method, uri, 1, cnonce) : std::string();
    };
    const std::string rfc2617 = answer(
        R"(Digest realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5ccc069c403ebaf9f0171e9517f40e41")",
        "Mufasa", "Circle Of Life", "GET", "/dir/index.html", "0a4f113b");
    EXPECT_NE(rfc2617.find("response=\"6629fae49393a05397450978507c4ef1\""), std::string::npos) << rfc2617;
    // From the offered "auth,auth-int" only auth is picked, and the count is written as eight hex
    // digits.
    EXPECT_NE(rfc2617.find("qop=auth, nc=00000001, cnonce=\"0a4f113b\""), std::string::npos);
    EXPECT_NE(rfc2617.find("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""), std::string::npos);
    EXPECT_EQ(rfc2617.find("algorithm"), std::string::npos);  // the server named none

    const char* nonce7616 = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    const char* cnonce7616 = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    const std::string common = std::string(R"(realm="http-auth@example.org", qop="auth, auth-int", nonce=")") +
                               nonce7616 + R"(", opaque="FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS")";
    const std::string md5 = answer("Digest " + common + ", algorithm=MD5", "Mufasa", "Circle of Life", "GET",
                                   "/dir/index.html", cnonce7616);
    EXPECT_NE(md5.find("response=\"8ca523f5e9506fed4657c9700eebdbec\""), std::string::npos) << md5;
    const std::string sha = answer("Digest " + common + ", algorithm=SHA-256", "Mufasa", "Circle of Life", "GET",
                                   "/dir/index.html", cnonce7616);
    EXPECT_NE(sha.find("response=\"753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1\""),
              std::string::npos)
        << sha;
    // When the server names an algorithm, the answer echoes it.
    EXPECT_NE(sha.find("algorithm=SHA-256"), std::string::npos);
}

TEST(HttpDigest, TextThatWouldBreakTheHeaderIsRefused)
{
    const auto challenge = ChooseDigestChallenge(ParseAuthChallenges({"Digest realm=\"r\", nonce=\"n\", qop=auth"}));
    ASSERT_TRUE(challenge);
    // A CR LF in the user name yields an empty string instead of a header that could carry
    // injected lines.
    EXPECT_EQ(DigestAuthorization(*challenge, "ad\r\nX-Evil: 1", "p", "POST", "/onvif/device_service", 1, "c"), "");
    const std::string quoted = DigestAuthorization(*challenge, "a\"b", "p", "POST", "/", 1, "c");
    // A quote in the user name is backslash-escaped inside the quoted username value.
    EXPECT_NE(quoted.find("username=\"a\\\"b\""), std::string::npos);
}

}  // namespace
}  // namespace orvane
