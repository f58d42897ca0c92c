#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// HTTP Digest access authentication (RFC 7616) on the client side: reading the
// WWW-Authenticate challenges of a 401 reply and computing the Authorization header.

struct HttpAuthChallenge {
    std::string Scheme;                                       // as sent ("Digest", "Basic")
    std::vector<std::pair<std::string, std::string>> Params;  // names lower-cased, values unquoted

    std::string Param(std::string_view name) const;  // empty when absent
};

// Every challenge in one or more WWW-Authenticate header values (a value may hold
// several challenges separated by commas).
std::vector<HttpAuthChallenge> ParseAuthChallenges(const std::vector<std::string>& headerValues);

enum class DigestAlgorithm { Md5, Md5Sess, Sha256, Sha256Sess };

struct DigestChallenge {
    std::string Realm;
    std::string Nonce;
    std::string Opaque;
    DigestAlgorithm Algorithm = DigestAlgorithm::Md5;
    bool AlgorithmGiven = false;  // echo "algorithm=" only when the server named one
    bool QopAuth = false;         // qop "auth" offered; without it the RFC 2069 form is used
    bool Stale = false;           // the nonce expired but the credentials were right
};

// The strongest Digest challenge this client can answer (SHA-256 before MD5, qop auth
// before none), or nothing when no Digest challenge is usable (only Basic, only
// auth-int, unknown algorithm, no nonce).
std::optional<DigestChallenge> ChooseDigestChallenge(const std::vector<HttpAuthChallenge>& challenges);

// The Authorization header value for one request. nonceCount starts at 1 for each new
// nonce. Empty when a text would break the header (control characters).
std::string DigestAuthorization(const DigestChallenge& challenge, std::string_view user, std::string_view password,
                                std::string_view method, std::string_view uri, uint32_t nonceCount,
                                std::string_view clientNonce);

}  // namespace orvane
