#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The login checks of the simulated devices: HTTP Basic for the web pages, HTTP Digest
// and WS-Security UsernameToken for ONVIF.
namespace orvane::devsim {

bool CheckBasicAuth(std::string_view authorization, std::string_view user, std::string_view password);

// Issues and checks HTTP Digest challenges (RFC 7616, qop "auth", MD5 or SHA-256).
// Nonces carry their issue time and a keyed hash, so no state is kept per client.
class DigestAuthority {
public:
    enum class Result { Missing, Ok, Refused, Stale };
    static constexpr std::int64_t kNonceLifetimeMs = std::int64_t{5} * 60 * 1000;

    DigestAuthority();
    // One WWW-Authenticate value per algorithm ("MD5", "SHA-256").
    std::vector<std::string> Challenges(std::string_view realm, const std::vector<std::string>& algorithms,
                                        std::int64_t nowMs) const;
    Result Check(std::string_view authorization, std::string_view method, std::string_view realm, std::string_view user,
                 std::string_view password, const std::vector<std::string>& algorithms, std::int64_t nowMs) const;

private:
    std::string Nonce(std::int64_t issuedMs) const;
    std::string secret_;
};

struct UsernameToken {
    bool present = false;
    std::string username, password, passwordType, nonce, created;
};

enum class WsseResult { Missing, Ok, Refused };

// Checks a UsernameToken against the device's login. PasswordDigest is
// Base64(SHA-1(nonce bytes + Created + password)). A Created time further than
// `maxSkewS` from the device clock is refused, as cameras do against replays.
WsseResult CheckUsernameToken(const UsernameToken& token, std::string_view user, std::string_view password,
                              bool allowDigest, bool allowText, std::int64_t deviceNowS, int maxSkewS);

// xs:dateTime ("2018-02-27T23:09:59.437Z", offsets allowed) to seconds since the epoch.
std::optional<std::int64_t> ParseXsDateTime(std::string_view text);

}  // namespace orvane::devsim
