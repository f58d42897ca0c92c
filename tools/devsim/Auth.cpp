/*
 * Verifies credentials for simulated devices in three schemes: HTTP Basic by decoding the header
 * and comparing both halves, HTTP Digest through DigestAuthority, and WS-Security UsernameToken
 * with an xs:dateTime parser for its Created stamp. DigestAuthority keeps only a random
 * per-instance secret. Each nonce is the issue time in hex followed by 24 hex characters of an
 * HMAC of that time, so Check can rebuild and verify any nonce that Challenges produced without
 * storing it. Check parses the client's parameters, verifies nonce, user and response, and only
 * then judges freshness.
 */
#include "devsim/Auth.h"

#include "devsim/Crypto.h"
#include "devsim/HttpMessage.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <map>

namespace orvane::devsim {
namespace {

// Strips leading and trailing white space as isspace judges it; the unsigned char cast keeps bytes
// above 0x7F out of undefined behaviour.
std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The size check comes first so substr stays in range; a text shorter than the prefix is simply
// false.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Parameters of a Digest Authorization value: key=value or key="quoted value", comma-separated.
std::map<std::string, std::string> DigestParameters(std::string_view text)
{
    // Keys are lower-cased, and the first occurrence of a key wins because emplace leaves an
    // existing entry alone. For 'username="a", qop=auth' the map holds username -> a and qop ->
    // auth.
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        // Skips separators between pairs, so leading commas, tabs and repeated commas are
        // tolerated.
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
            ++i;
        const std::size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && text[i] != ',')
            ++i;
        std::string key(TrimSpaces(text.substr(keyStart, i - keyStart)));
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A bare token with no '=' is recorded with an empty value; continue then restarts at the
        // comma or the end.
        if (i >= text.size() || text[i] != '=') {
            if (!key.empty())
                out.emplace(key, "");
            continue;
        }
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::string value;
        // Quoted value: a backslash makes the next character literal, and the closing quote is
        // stepped over. An unterminated quote takes the rest of the text.
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                value += text[i++];
            }
            ++i;
        } else {
            // An unquoted value runs to the next comma and is trimmed.
            const std::size_t valueStart = i;
            while (i < text.size() && text[i] != ',')
                ++i;
            value = std::string(TrimSpaces(text.substr(valueStart, i - valueStart)));
        }
        out.emplace(std::move(key), std::move(value));
    }
    return out;
}

// Any algorithm name other than SHA-256 (any case) falls back to MD5, so callers must restrict
// algorithm names before hashing.
std::string Hash(std::string_view algorithm, std::string_view data)
{
    return EqualsIgnoreCase(algorithm, "SHA-256") ? Sha256Hex(data) : Md5Hex(data);
}

// Reads exactly count decimal digits starting at index at. It returns -1 if the text is too short
// or any character is not a digit, so callers can treat a negative result as missing.
int Digits(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    if (at + count > text.size())
        return -1;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

// The header must begin 'Basic ' in any case. The rest is base64 of 'user:password', split at the
// first colon so a password may itself contain colons.
bool CheckBasicAuth(std::string_view authorization, std::string_view user, std::string_view password)
{
    authorization = TrimSpaces(authorization);
    if (!StartsWithIgnoreCase(authorization, "Basic "))
        return false;
    const auto decoded = Base64Decode(TrimSpaces(authorization.substr(6)));
    if (!decoded)
        return false;
    const std::size_t colon = decoded->find(':');
    if (colon == std::string::npos)
        return false;
    // Both halves are compared in full so a wrong user costs as much as a wrong password.
    const bool userOk = SecureEquals(std::string_view(*decoded).substr(0, colon), user);
    const bool passwordOk = SecureEquals(std::string_view(*decoded).substr(colon + 1), password);
    return userOk && passwordOk;
}

// Each instance draws 32 fresh random bytes, so nonces from one authority fail on another one or
// after a new one is made.
DigestAuthority::DigestAuthority() : secret_(RandomBytes(32)) {}

// Example: issuedMs 0x18d2 gives '18d2' followed by the first 24 hex digits of HMAC-SHA256(secret,
// '18d2'). The stamp is lower-case hex without a prefix, and Check relies on the last 24
// characters being the tag.
std::string DigestAuthority::Nonce(std::int64_t issuedMs) const
{
    char stamp[32] = {};
    const auto end = std::to_chars(stamp, stamp + sizeof stamp, issuedMs, 16).ptr;
    const std::string time(stamp, end);
    return time + HexEncode(HmacSha256(secret_, time)).substr(0, 24);
}

std::vector<std::string> DigestAuthority::Challenges(std::string_view realm, const std::vector<std::string>& algorithms,
                                                     std::int64_t nowMs) const
{
    std::vector<std::string> out;
    out.reserve(algorithms.size());
    // All challenges of one round share a single nonce, so the client may pick any offered
    // algorithm with it.
    const std::string nonce = Nonce(nowMs);
    for (const std::string& algorithm : algorithms) {
        std::string challenge = "Digest realm=\"";
        challenge.append(realm).append("\", qop=\"auth\", nonce=\"").append(nonce).append("\", algorithm=");
        challenge.append(algorithm).append(", stale=FALSE");
        out.push_back(std::move(challenge));
    }
    return out;
}

DigestAuthority::Result DigestAuthority::Check(std::string_view authorization, std::string_view method,
                                               std::string_view realm, std::string_view user, std::string_view password,
                                               const std::vector<std::string>& algorithms, std::int64_t nowMs) const
{
    authorization = TrimSpaces(authorization);
    if (!StartsWithIgnoreCase(authorization, "Digest "))
        return Result::Missing;
    // operator[] below inserts empty strings for absent parameters, so a missing username, uri or
    // response simply fails the comparisons. References into the map stay valid across those
    // inserts.
    auto parameters = DigestParameters(authorization.substr(7));
    const std::string& nonce = parameters["nonce"];
    std::string algorithm = parameters["algorithm"];
    // A client that names no algorithm is taken as MD5, which must still be in the offered list.
    if (algorithm.empty())
        algorithm = "MD5";
    bool offered = false;
    for (const std::string& candidate : algorithms)
        if (EqualsIgnoreCase(candidate, algorithm))
            offered = true;
    if (!offered || parameters["realm"] != realm)
        return Result::Refused;

    // The nonce must be one of ours and still fresh.
    const std::size_t stampLength = nonce.size() > 24 ? nonce.size() - 24 : 0;
    std::int64_t issued = 0;
    const auto parsed = std::from_chars(nonce.data(), nonce.data() + stampLength, issued, 16);
    if (stampLength == 0 || parsed.ec != std::errc() || parsed.ptr != nonce.data() + stampLength ||
        !SecureEquals(nonce, Nonce(issued)))
        return Result::Refused;

    // HA1 = H(user:realm:password) and HA2 = H(method:uri), using the server's own user and realm
    // rather than the client's.
    const std::string ha1 = Hash(algorithm, std::string(user) + ":" + std::string(realm) + ":" + std::string(password));
    const std::string ha2 = Hash(algorithm, std::string(method) + ":" + parameters["uri"]);
    const std::string& qop = parameters["qop"];
    // Without qop the response is H(HA1:nonce:HA2); with qop it also covers nc, cnonce and qop as
    // the client sent them.
    const std::string expected = qop.empty() ? Hash(algorithm, ha1 + ":" + nonce + ":" + ha2)
                                             : Hash(algorithm, ha1 + ":" + nonce + ":" + parameters["nc"] + ":" +
                                                                   parameters["cnonce"] + ":" + qop + ":" + ha2);
    const bool userOk = SecureEquals(parameters["username"], user);
    if (!userOk || !SecureEquals(expected, parameters["response"]))
        return Result::Refused;
    // Freshness is judged only after the response matched, so Stale tells a correct client to
    // retry with a new nonce. Example: issued 1000 and now 301001 differ by 300001 ms, over the
    // 300000 ms lifetime; a stamp that far in the future counts as stale too.
    if (nowMs - issued > kNonceLifetimeMs || issued - nowMs > kNonceLifetimeMs)
        return Result::Stale;
    return Result::Ok;
}

// Fields sit at fixed positions, YYYY-MM-DDThh:mm:ss, followed by an optional fraction and zone.
// Digits returns -1 when the text is shorter than 19 characters, so the range test also keeps the
// separator indexes below in bounds.
std::optional<std::int64_t> ParseXsDateTime(std::string_view text)
{
    text = TrimSpaces(text);
    std::tm parts{};
    const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC; the zone offset is applied afterwards.
    std::int64_t seconds = timegm(&parts);
    std::size_t i = 19;
    // Fraction digits are skipped, so the result has whole-second precision.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
    }
    if (i == text.size())
        return seconds;  // no zone: taken as UTC
    if ((text[i] == 'Z' || text[i] == 'z') && i + 1 == text.size())
        return seconds;
    // The offset must be exactly +hh:mm or -hh:mm at the end. A '+' zone is ahead of UTC, so it is
    // subtracted: '2018-02-27T23:09:59+01:00' yields the instant of 22:09:59 UTC.
    if ((text[i] == '+' || text[i] == '-') && i + 6 == text.size() && text[i + 3] == ':') {
        const int offsetHours = Digits(text, i + 1, 2), offsetMinutes = Digits(text, i + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0)
            return std::nullopt;
        const int offset = offsetHours * 3600 + offsetMinutes * 60;
        return text[i] == '+' ? seconds - offset : seconds + offset;
    }
    return std::nullopt;
}

// passwordType is matched only on its '#' suffix, so any namespace prefix passes, and an empty
// type counts as text. A type that is neither is refused, and so is a kind the caller does not
// allow.
WsseResult CheckUsernameToken(const UsernameToken& token, std::string_view user, std::string_view password,
                              bool allowDigest, bool allowText, std::int64_t deviceNowS, int maxSkewS)
{
    if (!token.present)
        return WsseResult::Missing;
    const std::string_view type = token.passwordType;
    const bool isDigest = type.size() >= 15 && type.substr(type.size() - 15) == "#PasswordDigest";
    const bool isText = type.empty() || (type.size() >= 13 && type.substr(type.size() - 13) == "#PasswordText");
    if ((isDigest && !allowDigest) || (isText && !allowText) || (!isDigest && !isText))
        return WsseResult::Refused;
    // Created is optional. When present it must parse and lie within maxSkewS seconds either side
    // of the device clock.
    if (!token.created.empty()) {
        const auto created = ParseXsDateTime(token.created);
        if (!created || std::llabs(*created - deviceNowS) > maxSkewS)
            return WsseResult::Refused;
    }
    const bool userOk = SecureEquals(TrimSpaces(token.username), user);
    bool passwordOk = false;
    // The digest recomputes Base64(SHA-1(nonce + Created + password)) from the decoded nonce bytes
    // and the trimmed Created, then compares it with the trimmed password field. A nonce that is
    // not base64 is refused.
    if (isDigest) {
        const auto nonce = Base64Decode(token.nonce);
        if (!nonce)
            return WsseResult::Refused;
        const std::string expected =
            Base64Encode(Sha1(*nonce + std::string(TrimSpaces(token.created)) + std::string(password)));
        passwordOk = SecureEquals(TrimSpaces(token.password), expected);
    } else {
        // The plain-text password is compared untrimmed.
        passwordOk = SecureEquals(token.password, password);
    }
    return userOk && passwordOk ? WsseResult::Ok : WsseResult::Refused;
}

}  // namespace orvane::devsim
