/*
 * PictureFetcher: fetches the still picture over HTTP(S) with one CHTTPRequest that is kept for
 * the fetcher's life, so Abort can stop it from another thread. Fetch parses the URL, then sends
 * up to three requests. A 401 challenge sets login_ to Basic or Digest (the Digest challenge is
 * kept in digest_, with nonceCount_ counting its uses), and that scheme is used directly by later
 * fetches. A refused login resets login_ to Unknown, so the next fetch starts again without
 * credentials.
 */
#include "quickview/PictureFetcher.h"

#include "core/UrlParser.h"
#include "http/CHTTPRequest.h"
#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"

#include <cctype>

namespace orvane {

namespace {

// Two lowercase hex digits per byte, high nibble first. For example, 0xA7 gives "a7", and 16
// random bytes give a 32-character nonce.
std::string Hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 0x0F]);
    }
    return hex;
}

// The scheme is compared without regard to case, so "Basic" and "BASIC" both match.
bool HasBasicChallenge(const std::vector<HttpAuthChallenge>& challenges)
{
    for (const HttpAuthChallenge& challenge : challenges) {
        std::string scheme = challenge.Scheme;
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme == "basic")
            return true;
    }
    return false;
}

}  // namespace

PictureFetcher::PictureFetcher(std::string url, std::string user, std::string password, std::uint32_t timeoutMs)
    : url_(std::move(url)), user_(std::move(user)), password_(std::move(password)), timeoutMs_(timeoutMs),
      request_(std::make_unique<CHTTPRequest>())
{
}

PictureFetcher::~PictureFetcher() = default;

void PictureFetcher::Abort()
{
    request_->AbortConnection();
}

bool PictureFetcher::Fetch(std::string& bytes, std::string& error)
{
    // Cleared first, so every failure leaves the bytes empty.
    bytes.clear();
    ParsedUrl url;
    // An rtsp address is refused, since only HTTP and HTTPS pictures are fetched.
    if (!ParseUrl(url_, url) || url.isRtsp) {
        error = "The device names no valid picture address.";
        return false;
    }
    // The request target carries the query. For example, path "/snap.jpg" and query "ch=1" give
    // "/snap.jpg?ch=1". The same string is signed into the Digest response.
    const std::string target = url.query.empty() ? url.path : url.path + "?" + url.query;
    // A login scheme once learnt is kept; a challenge is answered once per fetch, a
    // stale Digest nonce once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpRequestOptions options;
        const char* user = nullptr;
        const char* password = nullptr;
        if (login_ == Login::Basic) {
            user = user_.c_str();
            password = password_.c_str();
        } else if (login_ == Login::Digest) {
            // A fresh client nonce for every request, while the count rises by one per request
            // under the same challenge, starting at 1 after each new challenge.
            const std::string clientNonce = Hex(RandomBytes(16));
            std::string authorization =
                DigestAuthorization(*digest_, user_, password_, "GET", target, ++nonceCount_, clientNonce);
            // An empty nonce or authorization ends the fetch at once rather than sending an
            // unsigned request.
            if (clientNonce.empty() || authorization.empty()) {
                error = "The login cannot be sent to the device.";
                return false;
            }
            options.extraHeaders.emplace_back("Authorization", std::move(authorization));
        }
        // Records the scheme this request used, since the 401 handling below may change login_.
        const Login tried = login_;
        // User and password are passed only for Basic; Digest travels in the extra header, and an
        // unknown scheme sends no login.
        if (!request_->SendRequest(target, nullptr, url.host, url.port, 0, CHTTPRequest::kGet, user, password,
                                   url.isHttps, timeoutMs_, options)) {
            // An abort is reported as stopped rather than as a device that does not answer.
            error = request_->LastError() == HttpError::Aborted ? "Stopped." : "The device does not answer.";
            return false;
        }
        const int status = request_->StatusCode();
        if (status == 401) {
            const auto challenges = ParseAuthChallenges(request_->HeaderValues("WWW-Authenticate"));
            const std::optional<DigestChallenge> digest = ChooseDigestChallenge(challenges);
            // A stale nonce counts only when a Digest login was actually sent, not on the first
            // challenge.
            const bool stale = digest && digest->Stale && tried == Login::Digest;
            // The login is refused at once with no user name, or when credentials were sent and
            // the nonce was not stale. For example, a fetch with Unknown gets a Digest challenge
            // and retries with Digest; a second 401 that is not stale ends here and forgets the
            // scheme.
            if (user_.empty() || (tried != Login::Unknown && !stale)) {
                login_ = Login::Unknown;
                error = "The device refused the login.";
                return false;
            }
            if (digest) {
                login_ = Login::Digest;
                // The challenge is copied so later fetches can sign without asking again, and the
                // count restarts so the next request sends 1.
                digest_ = std::make_unique<DigestChallenge>(*digest);
                nonceCount_ = 0;
            } else if (HasBasicChallenge(challenges)) {
                login_ = Login::Basic;
            } else {
                error = "The device asks for a login this program does not know.";
                return false;
            }
            continue;
        }
        // A 200 with an empty body also fails. For example, a 404 reports "(HTTP 404)".
        if (status != 200 || request_->BodyLength() == 0) {
            error = "The device sent no picture (HTTP " + std::to_string(status) + ").";
            return false;
        }
        bytes.assign(request_->BodyView());
        return true;
    }
    // Reached only after three 401s that were each answered, for example two stale nonces in a row
    // after the first challenge.
    error = "The device refused the login.";
    return false;
}

}  // namespace orvane
