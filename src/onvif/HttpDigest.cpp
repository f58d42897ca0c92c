/*
 * Parses WWW-Authenticate header values into scheme-plus-parameter challenges, picks the strongest
 * Digest challenge this client can answer, and builds the Authorization header value for it. Data
 * flows from ParseAuthChallenges into ChooseDigestChallenge, whose DigestChallenge is then passed
 * with the credentials, method, URI, nonce count and client nonce to DigestAuthorization.
 * Parameter names are lower-cased while parsing, so Param lookups ignore case. Hashing is
 * delegated to Md5Hex or Sha256Hex, and no state is kept between calls.
 */
#include "onvif/HttpDigest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "onvif/OnvifCrypto.h"

namespace orvane {
namespace {

bool IsTokenChar(char c)
{
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    // Besides letters and digits, these are the HTTP token characters. '=', ',', '"' and white
    // space are absent, so a token read stops at them.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Counts bytes below 0x20 and DEL. This covers CR and LF, which would end a header line early.
// Bytes from 0x80 up are not counted, because the lambda sees them as unsigned.
bool HasControl(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Splits one header value into challenges.
void ParseHeaderValue(std::string_view s, std::vector<HttpAuthChallenge>& out)
{
    // A token followed by '=' is a parameter of the current challenge, and a token without '='
    // starts a new challenge. For example, 'Digest realm="a", nonce=x, Basic realm="b"' gives
    // Digest {realm=a, nonce=x} and then Basic {realm=b}.
    size_t i = 0;
    // Starts null for each header value, so leading parameters never attach to the last challenge
    // of an earlier value. It is re-pointed right after each push_back, which may move the
    // vector's elements.
    HttpAuthChallenge* current = nullptr;
    const auto readToken = [&] {
        const size_t start = i;
        while (i < s.size() && IsTokenChar(s[i]))
            ++i;
        return s.substr(start, i - start);
    };
    while (i < s.size()) {
        while (i < s.size() && (IsSpace(s[i]) || s[i] == ','))
            ++i;
        if (i >= s.size())
            break;
        const std::string_view token = readToken();
        if (token.empty()) {
            ++i;  // a stray character: skip it
            continue;
        }
        size_t j = i;
        while (j < s.size() && IsSpace(s[j]))
            ++j;
        // Spaces are allowed between a name and its '='.
        if (j < s.size() && s[j] == '=' && current) {
            i = j + 1;
            while (i < s.size() && IsSpace(s[i]))
                ++i;
            std::string value;
            if (i < s.size() && s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') {
                    // A backslash takes the next character literally. An unterminated quote takes
                    // the rest of the input as the value.
                    if (s[i] == '\\' && i + 1 < s.size())
                        ++i;
                    value.push_back(s[i++]);
                }
                if (i < s.size())
                    ++i;  // closing quote
            } else {
                const size_t start = i;
                // An unquoted value ends at a comma or white space.
                while (i < s.size() && s[i] != ',' && !IsSpace(s[i]))
                    ++i;
                value.assign(s.substr(start, i - start));
            }
            current->Params.emplace_back(Lower(token), std::move(value));
        } else if (j < s.size() && s[j] == '=') {
            i = j + 1;  // a parameter before any scheme: ignore it
        } else {
            out.push_back(HttpAuthChallenge{std::string(token), {}});
            current = &out.back();
        }
    }
}

// The match ignores case, and an empty or absent algorithm means MD5. Unknown names give nullopt,
// which makes the caller skip that challenge.
std::optional<DigestAlgorithm> AlgorithmOf(std::string_view name)
{
    const std::string n = Lower(name);
    if (n.empty() || n == "md5")
        return DigestAlgorithm::Md5;
    if (n == "md5-sess")
        return DigestAlgorithm::Md5Sess;
    if (n == "sha-256")
        return DigestAlgorithm::Sha256;
    if (n == "sha-256-sess")
        return DigestAlgorithm::Sha256Sess;
    return std::nullopt;
}

// Gives the canonical spelling echoed in the header. The final return only covers values outside
// the enum.
const char* AlgorithmName(DigestAlgorithm a)
{
    switch (a) {
    case DigestAlgorithm::Md5: return "MD5";
    case DigestAlgorithm::Md5Sess: return "MD5-sess";
    case DigestAlgorithm::Sha256: return "SHA-256";
    case DigestAlgorithm::Sha256Sess: return "SHA-256-sess";
    }
    return "MD5";
}

bool IsSha256(DigestAlgorithm a)
{
    return a == DigestAlgorithm::Sha256 || a == DigestAlgorithm::Sha256Sess;
}
bool IsSess(DigestAlgorithm a)
{
    return a == DigestAlgorithm::Md5Sess || a == DigestAlgorithm::Sha256Sess;
}

// Matches list entries exactly, so "auth-int, auth" gives true while "auth-int" alone and an empty
// list give false.
bool QopListHasAuth(std::string_view qop)
{
    size_t i = 0;
    while (i < qop.size()) {
        while (i < qop.size() && (IsSpace(qop[i]) || qop[i] == ','))
            ++i;
        const size_t start = i;
        while (i < qop.size() && !IsSpace(qop[i]) && qop[i] != ',')
            ++i;
        if (Lower(qop.substr(start, i - start)) == "auth")
            return true;
    }
    return false;
}

// Backslash-escapes quotes and backslashes, which the quoted-string reading in ParseHeaderValue
// undoes.
std::string Quoted(std::string_view s)
{
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            q.push_back('\\');
        q.push_back(c);
    }
    q.push_back('"');
    return q;
}

}  // namespace

// Returns the first match when a name repeats. An absent parameter and an empty one both give "".
std::string HttpAuthChallenge::Param(std::string_view name) const
{
    const std::string key = Lower(name);
    for (const auto& [n, v] : Params) {
        if (n == key)
            return v;
    }
    return {};
}

// Challenges from all values are appended in header order.
std::vector<HttpAuthChallenge> ParseAuthChallenges(const std::vector<std::string>& headerValues)
{
    std::vector<HttpAuthChallenge> challenges;
    for (const std::string& value : headerValues)
        ParseHeaderValue(value, challenges);
    return challenges;
}

// Rank is 2 for SHA-256 plus 1 for qop auth: SHA-256 with auth scores 3, SHA-256 without qop
// scores 2, and MD5 with auth scores 1. The strict '>' keeps the first challenge among equal
// ranks.
std::optional<DigestChallenge> ChooseDigestChallenge(const std::vector<HttpAuthChallenge>& challenges)
{
    std::optional<DigestChallenge> best;
    int bestRank = -1;
    for (const HttpAuthChallenge& c : challenges) {
        if (Lower(c.Scheme) != "digest")
            continue;
        const std::string algorithmName = c.Param("algorithm");
        const auto algorithm = AlgorithmOf(algorithmName);
        if (!algorithm)
            continue;
        const std::string qop = c.Param("qop");
        const bool qopAuth = QopListHasAuth(qop);
        // A challenge with no qop is still usable through the form without qop. A qop list that
        // lacks "auth" is not.
        if (!qop.empty() && !qopAuth)
            continue;  // auth-int only
        DigestChallenge d;
        d.Realm = c.Param("realm");
        d.Nonce = c.Param("nonce");
        d.Opaque = c.Param("opaque");
        d.Algorithm = *algorithm;
        d.AlgorithmGiven = !algorithmName.empty();
        d.QopAuth = qopAuth;
        d.Stale = Lower(c.Param("stale")) == "true";
        // Realm, nonce and opaque go back into the header, so control characters there rule the
        // challenge out.
        if (d.Nonce.empty() || HasControl(d.Realm) || HasControl(d.Nonce) || HasControl(d.Opaque))
            continue;
        const int rank = (IsSha256(d.Algorithm) ? 2 : 0) + (d.QopAuth ? 1 : 0);
        if (rank > bestRank) {
            best = std::move(d);
            bestRank = rank;
        }
    }
    return best;
}

std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user, std::string_view password,
                                std::string_view method, std::string_view uri, uint32_t nonceCount,
                                std::string_view clientNonce)
{
    // The password and method are only hashed, never written into the header, so they are not
    // checked. The realm, nonce and opaque were checked when the challenge was chosen.
    if (HasControl(user) || HasControl(uri) || HasControl(clientNonce))
        return {};
    const auto hash = [&](std::string_view text) {
        return IsSha256(challenge.Algorithm) ? Sha256Hex(text) : Md5Hex(text);
    };
    const auto join = [](std::initializer_list<std::string_view> parts) {
        std::string s;
        for (std::string_view p : parts) {
            if (!s.empty())
                s.push_back(':');
            s.append(p);
        }
        return s;
    };
    // Eight lower-case hex digits plus the terminator: a count of 1 gives "00000001" and 255 gives
    // "000000ff".
    char nc[9];
    std::snprintf(nc, sizeof nc, "%08x", nonceCount);

    // HA1 hashes user, realm and password. The -sess variants hash it again with the server and
    // client nonces.
    std::string ha1 = hash(join({user, challenge.Realm, password}));
    if (IsSess(challenge.Algorithm))
        ha1 = hash(join({ha1, challenge.Nonce, clientNonce}));
    const std::string ha2 = hash(join({method, uri}));
    // With qop auth, nc, cnonce and "auth" enter the response hash. Without it, only HA1, the
    // nonce and HA2 are hashed.
    const std::string response = challenge.QopAuth ? hash(join({ha1, challenge.Nonce, nc, clientNonce, "auth", ha2}))
                                                   : hash(join({ha1, challenge.Nonce, ha2}));

    std::string h = "Digest username=" + Quoted(user) + ", realm=" + Quoted(challenge.Realm) +
                    ", nonce=" + Quoted(challenge.Nonce) + ", uri=" + Quoted(uri);
    // Algorithm, qop, nc and the bare algorithm name are unquoted. Opaque is returned only when
    // the server sent one.
    if (challenge.AlgorithmGiven)
        h += std::string(", algorithm=") + AlgorithmName(challenge.Algorithm);
    if (challenge.QopAuth)
        h += ", qop=auth, nc=" + std::string(nc) + ", cnonce=" + Quoted(clientNonce);
    h += ", response=" + Quoted(response);
    if (!challenge.Opaque.empty())
        h += ", opaque=" + Quoted(challenge.Opaque);
    return h;
}

}  // namespace orvane
