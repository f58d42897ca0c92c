#include "quickview/PictureFetcher.h"

#include "core/UrlParser.h"
#include "http/CHTTPRequest.h"
#include "onvif/HttpDigest.h"
#include "onvif/OnvifCrypto.h"

#include <cctype>

namespace orvane {

namespace {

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
    : m_url(std::move(url)),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_timeoutMs(timeoutMs),
      m_request(std::make_unique<CHTTPRequest>())
{
}

PictureFetcher::~PictureFetcher() = default;

void PictureFetcher::Abort()
{
    m_request->AbortConnection();
}

bool PictureFetcher::Fetch(std::string& bytes, std::string& error)
{
    bytes.clear();
    ParsedUrl url;
    if (!ParseUrl(m_url, url) || url.isRtsp) {
        error = "The device names no valid picture address.";
        return false;
    }
    const std::string target = url.query.empty() ? url.path : url.path + "?" + url.query;
    // A login scheme once learnt is kept; a challenge is answered once per fetch, a
    // stale Digest nonce once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HttpRequestOptions options;
        const char* user = nullptr;
        const char* password = nullptr;
        if (m_login == Login::Basic) {
            user = m_user.c_str();
            password = m_password.c_str();
        } else if (m_login == Login::Digest) {
            const std::string clientNonce = Hex(RandomBytes(16));
            std::string authorization =
                DigestAuthorization(*m_digest, m_user, m_password, "GET", target, ++m_nonceCount, clientNonce);
            if (clientNonce.empty() || authorization.empty()) {
                error = "The login cannot be sent to the device.";
                return false;
            }
            options.extraHeaders.emplace_back("Authorization", std::move(authorization));
        }
        const Login tried = m_login;
        if (!m_request->SendRequest(target, nullptr, url.host, url.port, 0, CHTTPRequest::kGet, user, password,
                                    url.isHttps, m_timeoutMs, options)) {
            error = m_request->LastError() == HttpError::Aborted ? "Stopped." : "The device does not answer.";
            return false;
        }
        const int status = m_request->StatusCode();
        if (status == 401) {
            const auto challenges = ParseAuthChallenges(m_request->HeaderValues("WWW-Authenticate"));
            const std::optional<DigestChallenge> digest = ChooseDigestChallenge(challenges);
            const bool stale = digest && digest->Stale && tried == Login::Digest;
            if (m_user.empty() || (tried != Login::Unknown && !stale)) {
                m_login = Login::Unknown;
                error = "The device refused the login.";
                return false;
            }
            if (digest) {
                m_login = Login::Digest;
                m_digest = std::make_unique<DigestChallenge>(*digest);
                m_nonceCount = 0;
            } else if (HasBasicChallenge(challenges)) {
                m_login = Login::Basic;
            } else {
                error = "The device asks for a login this program does not know.";
                return false;
            }
            continue;
        }
        if (status != 200 || m_request->BodyLength() == 0) {
            error = "The device sent no picture (HTTP " + std::to_string(status) + ").";
            return false;
        }
        bytes.assign(m_request->BodyView());
        return true;
    }
    error = "The device refused the login.";
    return false;
}

}  // namespace orvane
